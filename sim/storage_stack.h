// A simulated Windows storage stack with drives behind the letters A to Z: some
// absent, some ordinary disks, some recorders. It stands behind the four
// platform calls (plat::Backend), parses the request records exactly as they
// arrive (32-bit or 64-bit layout), answers as the hardware would, records every
// call, and can be told to fail.
#pragma once

#include "call_log.h"
#include "fault_plan.h"
#include "platform_backend.h"
#include "recorder.h"
#include "recursive_lock.h"
#include "windows_errors.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

enum class DriveKind { Absent, Disk, Recorder };

// Windows error codes the stack reports.
constexpr DWORD kErrorFileNotFound = winerr::kFileNotFound;
constexpr DWORD kErrorInvalidFunction = winerr::kInvalidFunction;
constexpr DWORD kErrorInvalidHandle = winerr::kInvalidHandle;
constexpr DWORD kErrorGenFailure = winerr::kGenFailure;
constexpr DWORD kErrorInvalidParameter = winerr::kInvalidParameter;
constexpr DWORD kErrorIoDevice = winerr::kIoDevice;
constexpr DWORD kErrorDeviceNotConnected = winerr::kDeviceNotConnected;

// The index (0 to 25) of a drive letter, 'A'..'Z' in either case; -1 for
// anything else.
int driveIndex(char letter);

class StorageStack : public plat::Backend {
public:
    StorageStack();
    ~StorageStack();

    // Drives. Letters are 'A'..'Z', upper or lower case the same; everything
    // starts absent. Any other letter is refused: nothing changes (false), no
    // recorder is found there, its kind is Absent, and attachRecorder hands
    // back a recorder that sits behind no letter.
    bool setAbsent(char letter);
    bool attachDisk(char letter);
    Recorder& attachRecorder(char letter, int variant = 1);
    Recorder* recorder(char letter);
    DriveKind kind(char letter) const;
    // Pulls the drive out: its handles stay valid but every request fails.
    bool pullOut(char letter);

    // Fault injection.
    // The n-th DeviceIoControl from now (1: the next one) fails with `error`.
    // With `afterTransfer` the request is carried out (data-in bytes arrive)
    // before the call reports the failure, as after a data overrun.
    void failIoctl(int n, DWORD error = kErrorIoDevice, bool afterTransfer = false);
    // Every DeviceIoControl from the n-th from now on fails.
    void failIoctlsFrom(int n, DWORD error = kErrorIoDevice);
    // A recorder that answers its probe is pulled out right after the answer.
    void pullOutAfterDiscovery(bool on) { m_pullAfterProbe = on; }
    // Matching commands that reach a recorder are not carried out: they complete
    // with CHECK CONDITION and the sense data, no data (DataTransferLength 0),
    // the call itself succeeding. `times`: for the next so many matching
    // commands, or kEveryTime. UNIT ATTENTION is never given to INQUIRY, as on
    // a real device: the condition waits for the next matching command.
    void answerCheckCondition(CommandSelector which, SenseCode sense, int times = kEveryTime);
    // Any fault of the plan the stack can show (not the USB device's own kinds:
    // false for those).
    bool addFault(const Fault& fault);
    // Matching data-in commands that reach a recorder are carried out, but
    // their answer holds at most `bytes` bytes (DataTransferLength reduced,
    // the data area beyond untouched), with status GOOD.
    void answerShort(CommandSelector which, uint32_t bytes, int times = kEveryTime);
    // Sense data in descriptor format (0x72) rather than fixed format (0x70).
    void useDescriptorSense(bool on);
    // The next management command with this sub-operation gets this status
    // byte instead of the recorder's own (queued in order per sub-operation).
    void scriptStatus(uint8_t subOperation, uint8_t status);

    // The record of every call since construction or the last clearLog().
    std::vector<Call> log() const;
    void clearLog();
    // Management (0xFE) and other vendor commands that reached a recorder.
    std::vector<Call> vendorCalls() const;
    // The recorded calls of one kind, in order.
    std::vector<Call> callsOf(Call::Kind kind) const;
    int openHandleCount() const;

    // Installs this stack behind the platform calls; uninstalls on destruction.
    void install();
    void uninstall();

    // plat::Backend
    HANDLE createFile(const char* path, DWORD access, DWORD share, void* security,
                      DWORD disposition, DWORD flags, HANDLE templateFile) override;
    BOOL deviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                         DWORD outSize, DWORD* returned, void* overlapped) override;
    BOOL closeHandle(HANDLE handle) override;
    DWORD lastError() override;

    // Called with every recorded call (the demo build writes them to a file).
    using Observer = void (*)(const Call&, void* context);
    void setObserver(Observer observer, void* context);

private:
    struct Drive {
        DriveKind kind = DriveKind::Absent;
        bool pulled = false;
        Recorder recorder;
    };
    struct OpenHandle {
        uintptr_t value;
        char letter;
    };

    // The drive behind `letter`; null for a letter outside A..Z.
    Drive* drive(char letter);
    std::vector<OpenHandle>::iterator findHandle(HANDLE handle);
    BOOL fail(Call& call, DWORD error);
    void record(Call&& call);
    struct InjectedFailure {
        int at;
        DWORD error;
        bool afterTransfer;
    };
    bool takeInjectedFailure(InjectedFailure* failure);
    void carryOut(Call& call, Drive& d, uint8_t* buffer, DWORD inSize, DWORD outSize,
                  DWORD* returned);

    mutable RecursiveLock m_mutex;
    std::array<Drive, 26> m_drives;
    std::vector<OpenHandle> m_handles;
    uintptr_t m_nextHandle = 0x100;
    std::vector<Call> m_log;
    int m_ioctlCounter = 0;
    std::vector<InjectedFailure> m_failAt;
    int m_failFrom = 0;
    DWORD m_failFromError = 0;
    bool m_pullAfterProbe = false;
    FaultPlan m_plan;
    Recorder m_detached;  // what attachRecorder hands back for a bad letter
    Observer m_observer = nullptr;
    void* m_observerContext = nullptr;
    bool m_installed = false;
};

// Decodes a request record of either layout. False when the bytes are not a
// request record Windows would accept (wrong Length, sizes or offsets).
bool decodeRequest(const uint8_t* record, DWORD inSize, DWORD outSize, bool direct,
                   DecodedRequest* out, DWORD* error);
// Writes the fields a port driver returns (SCSI status, bytes transferred,
// sense bytes) into a record's header.
void completeHeader(uint8_t* record, uint8_t scsiStatus, uint32_t transferred, uint8_t senseLength);

}  // namespace sim
