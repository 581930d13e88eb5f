// Windows error codes in the device library's terms: what kernel32 reports
// behind the Windows backend, and what the simulated stack reports in its place.
#include "platform.h"
#include "windows_errors.h"

#include <cstdio>

namespace plat {
namespace {

#ifdef _WIN32
static_assert(winerr::kInvalidFunction == ERROR_INVALID_FUNCTION && winerr::kFileNotFound == ERROR_FILE_NOT_FOUND &&
                  winerr::kPathNotFound == ERROR_PATH_NOT_FOUND && winerr::kAccessDenied == ERROR_ACCESS_DENIED &&
                  winerr::kInvalidHandle == ERROR_INVALID_HANDLE && winerr::kNotReady == ERROR_NOT_READY &&
                  winerr::kGenFailure == ERROR_GEN_FAILURE && winerr::kSharingViolation == ERROR_SHARING_VIOLATION &&
                  winerr::kDevNotExist == ERROR_DEV_NOT_EXIST && winerr::kInvalidParameter == ERROR_INVALID_PARAMETER &&
                  winerr::kSemTimeout == ERROR_SEM_TIMEOUT && winerr::kBusy == ERROR_BUSY &&
                  winerr::kIoDevice == ERROR_IO_DEVICE && winerr::kDeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED &&
                  winerr::kTimeout == ERROR_TIMEOUT,
              "the Windows error codes as <winerror.h> has them");
#endif

// The codes the storage stack reports for a volume and its pass-through
// requests: what each means, and a short name (none: the number alone).
struct Code {
    DWORD code;
    ErrorKind kind;
    const char* name;
};
constexpr Code kCodes[] = {
    {winerr::kInvalidFunction, ErrorKind::Other, "incorrect function"},
    {winerr::kFileNotFound, ErrorKind::Gone, "file not found"},
    {winerr::kPathNotFound, ErrorKind::Gone, "path not found"},
    {winerr::kAccessDenied, ErrorKind::Denied, "access denied"},
    {winerr::kInvalidHandle, ErrorKind::Other, "invalid handle"},
    {winerr::kNotReady, ErrorKind::Gone, "device not ready"},
    {winerr::kGenFailure, ErrorKind::Other, "device not functioning"},
    {winerr::kSharingViolation, ErrorKind::Busy, nullptr},
    {winerr::kDevNotExist, ErrorKind::Other, "network resource no longer available"},
    {winerr::kInvalidParameter, ErrorKind::Other, "invalid parameter"},
    {winerr::kSemTimeout, ErrorKind::TimedOut, "timed out"},
    {winerr::kBusy, ErrorKind::Busy, nullptr},
    {winerr::kIoDevice, ErrorKind::Other, "I/O device error"},
    {winerr::kDeviceNotConnected, ErrorKind::Gone, "device not connected"},
    {winerr::kTimeout, ErrorKind::TimedOut, nullptr},
};

const Code* find(DWORD error)
{
    for (const Code& c : kCodes)
        if (c.code == error)
            return &c;
    return nullptr;
}

}  // namespace

ErrorKind ClassifyError(DWORD error)
{
    const Code* c = find(error);
    return c != nullptr ? c->kind : ErrorKind::Other;
}

ErrorText DescribeError(DWORD error)
{
    ErrorText t{};
    const Code* c = find(error);
    const unsigned long number = error;
    if (c != nullptr && c->name != nullptr)
        std::snprintf(t.text, sizeof t.text, "error %lu: %s", number, c->name);
    else
        std::snprintf(t.text, sizeof t.text, "error %lu", number);
    return t;
}

VendorCommandAccess AccessForVendorCommands() { return {"administrator rights", "administrator"}; }

}  // namespace plat
