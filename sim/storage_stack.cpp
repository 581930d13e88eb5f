// The drives behind the letters, their handles and the four platform calls.
#include "storage_stack.h"

#include "pass_through_codes.h"

#include <algorithm>

namespace sim {
namespace {

thread_local DWORD t_lastError = 0;

}  // namespace

int driveIndex(char letter)
{
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    return -1;
}

StorageStack::StorageStack() = default;

StorageStack::~StorageStack() { uninstall(); }

StorageStack::Drive* StorageStack::drive(char letter)
{
    const int index = driveIndex(letter);
    return index < 0 ? nullptr : &m_drives[static_cast<size_t>(index)];
}

bool StorageStack::setAbsent(char letter)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Drive* d = drive(letter);
    if (d)
        d->kind = DriveKind::Absent;
    return d != nullptr;
}

bool StorageStack::attachDisk(char letter)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Drive* d = drive(letter);
    if (!d)
        return false;
    *d = Drive();
    d->kind = DriveKind::Disk;
    return true;
}

Recorder& StorageStack::attachRecorder(char letter, int variant)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Drive* d = drive(letter);
    if (!d) {
        m_detached = Recorder();
        m_detached.setVariant(variant);
        return m_detached;
    }
    *d = Drive();
    d->kind = DriveKind::Recorder;
    d->recorder.setVariant(variant);
    return d->recorder;
}

Recorder* StorageStack::recorder(char letter)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Drive* d = drive(letter);
    return d && d->kind == DriveKind::Recorder ? &d->recorder : nullptr;
}

DriveKind StorageStack::kind(char letter) const
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    const int index = driveIndex(letter);
    return index < 0 ? DriveKind::Absent : m_drives[static_cast<size_t>(index)].kind;
}

bool StorageStack::pullOut(char letter)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Drive* d = drive(letter);
    if (d)
        d->pulled = true;
    return d != nullptr;
}

int StorageStack::openHandleCount() const
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    return static_cast<int>(m_handles.size());
}

void StorageStack::install()
{
    plat::setBackend(this);
    m_installed = true;
}

void StorageStack::uninstall()
{
    if (m_installed && plat::backend() == this)
        plat::setBackend(nullptr);
    m_installed = false;
}

std::vector<StorageStack::OpenHandle>::iterator StorageStack::findHandle(HANDLE handle)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    return std::find_if(m_handles.begin(), m_handles.end(),
                        [value](const OpenHandle& h) { return h.value == value; });
}

BOOL StorageStack::fail(Call& call, DWORD error)
{
    t_lastError = error;
    call.result = 0;
    call.error = error;
    record(std::move(call));
    return 0;
}

HANDLE StorageStack::createFile(const char* path, DWORD access, DWORD share, void* security,
                                DWORD disposition, DWORD flags, HANDLE templateFile)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Call call(Call::Kind::CreateFile);
    call.path = path ? path : "";
    call.access = access;
    call.share = share;
    call.disposition = disposition;
    call.flags = flags;
    call.securityNull = security == nullptr;
    call.templateNull = templateFile == nullptr;

    // A volume path: \\.\X: (the letter in either case, as Windows takes it)
    const std::string& p = call.path;
    if (p.size() != 6 || p.compare(0, 4, "\\\\.\\") != 0 || p[5] != ':' || driveIndex(p[4]) < 0) {
        fail(call, kErrorFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    const char letter = static_cast<char>('A' + driveIndex(p[4]));
    Drive& d = *drive(letter);
    if (d.kind == DriveKind::Absent || d.pulled) {
        fail(call, kErrorFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    const uintptr_t value = m_nextHandle;
    m_nextHandle += 4;
    m_handles.push_back({value, letter});
    call.handle = reinterpret_cast<HANDLE>(value);
    call.letter = letter;
    call.result = value;
    t_lastError = 0;
    record(std::move(call));
    return reinterpret_cast<HANDLE>(value);
}

BOOL StorageStack::closeHandle(HANDLE handle)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Call call(Call::Kind::CloseHandle);
    call.handle = handle;
    auto it = findHandle(handle);
    if (it == m_handles.end())
        return fail(call, kErrorInvalidHandle);
    call.letter = it->letter;
    m_handles.erase(it);
    call.result = 1;
    record(std::move(call));
    return 1;
}

DWORD StorageStack::lastError()
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    Call call(Call::Kind::GetLastError);
    call.result = t_lastError;
    record(std::move(call));
    return t_lastError;
}

BOOL StorageStack::deviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                                   DWORD outSize, DWORD* returned, void* overlapped)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    ++m_ioctlCounter;
    Call call(Call::Kind::DeviceIoControl);
    call.handle = device;
    call.code = code;
    call.inSize = inSize;
    call.outSize = outSize;
    call.inEqualsOut = in == out;
    call.overlappedNull = overlapped == nullptr;
    call.returnedNull = returned == nullptr;

    auto it = findHandle(device);
    const bool direct = code == scsi::kIoctlPassThroughDirect;
    uint8_t* buffer = static_cast<uint8_t*>(out ? out : in);
    DWORD error = 0;
    const bool decoded = (code == scsi::kIoctlPassThrough || direct) &&
                         decodeRequest(static_cast<const uint8_t*>(in), inSize,
                                       std::max(inSize, outSize), direct, &call.request, &error);
    if (decoded && direct && call.request.dataIn != scsi::kDataIn && call.request.dataTransferLength > 0) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(uintptr_t(call.request.dataBufferOffset));
        call.dataOut.assign(data, data + call.request.dataTransferLength);
    }

    if (it == m_handles.end())
        return fail(call, kErrorInvalidHandle);
    call.letter = it->letter;
    // Synchronous handles: no overlapped structure, and the byte count is required.
    if (!call.overlappedNull || call.returnedNull)
        return fail(call, kErrorInvalidParameter);
    if (code != scsi::kIoctlPassThrough && !direct)
        return fail(call, kErrorInvalidFunction);
    if (!decoded)
        return fail(call, error);
    Drive& d = *drive(it->letter);
    if (d.pulled)
        return fail(call, kErrorDeviceNotConnected);
    InjectedFailure injected{};
    if (takeInjectedFailure(&injected)) {
        if (injected.afterTransfer)
            carryOut(call, d, buffer, inSize, outSize, returned);
        return fail(call, injected.error);
    }
    carryOut(call, d, buffer, inSize, outSize, returned);
    t_lastError = 0;
    call.result = 1;
    record(std::move(call));
    return 1;
}

}  // namespace sim
