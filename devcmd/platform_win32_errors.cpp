// Windows error codes in the device library's terms: what kernel32 reports
// behind the Windows backend, and what the simulated stack reports in its place.
#include "platform.h"

#include <cstdio>

namespace plat {
namespace {

constexpr DWORD kErrorInvalidFunction = 1;
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorPathNotFound = 3;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorNotReady = 21;
constexpr DWORD kErrorGenFailure = 31;
constexpr DWORD kErrorSharingViolation = 32;
constexpr DWORD kErrorDevNotExist = 55;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorSemTimeout = 121;
constexpr DWORD kErrorBusy = 170;
constexpr DWORD kErrorIoDevice = 1117;
constexpr DWORD kErrorDeviceNotConnected = 1167;
constexpr DWORD kErrorTimeout = 1460;

#ifdef _WIN32
static_assert(kErrorInvalidFunction == ERROR_INVALID_FUNCTION && kErrorFileNotFound == ERROR_FILE_NOT_FOUND &&
                  kErrorPathNotFound == ERROR_PATH_NOT_FOUND && kErrorAccessDenied == ERROR_ACCESS_DENIED &&
                  kErrorInvalidHandle == ERROR_INVALID_HANDLE && kErrorNotReady == ERROR_NOT_READY &&
                  kErrorGenFailure == ERROR_GEN_FAILURE && kErrorSharingViolation == ERROR_SHARING_VIOLATION &&
                  kErrorDevNotExist == ERROR_DEV_NOT_EXIST && kErrorInvalidParameter == ERROR_INVALID_PARAMETER &&
                  kErrorSemTimeout == ERROR_SEM_TIMEOUT && kErrorBusy == ERROR_BUSY &&
                  kErrorIoDevice == ERROR_IO_DEVICE && kErrorDeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED &&
                  kErrorTimeout == ERROR_TIMEOUT,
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
    {kErrorInvalidFunction, ErrorKind::Other, "incorrect function"},
    {kErrorFileNotFound, ErrorKind::Gone, "file not found"},
    {kErrorPathNotFound, ErrorKind::Gone, "path not found"},
    {kErrorAccessDenied, ErrorKind::Denied, "access denied"},
    {kErrorInvalidHandle, ErrorKind::Other, "invalid handle"},
    {kErrorNotReady, ErrorKind::Gone, "device not ready"},
    {kErrorGenFailure, ErrorKind::Other, "device not functioning"},
    {kErrorSharingViolation, ErrorKind::Busy, nullptr},
    {kErrorDevNotExist, ErrorKind::Other, "network resource no longer available"},
    {kErrorInvalidParameter, ErrorKind::Other, "invalid parameter"},
    {kErrorSemTimeout, ErrorKind::TimedOut, "timed out"},
    {kErrorBusy, ErrorKind::Busy, nullptr},
    {kErrorIoDevice, ErrorKind::Other, "I/O device error"},
    {kErrorDeviceNotConnected, ErrorKind::Gone, "device not connected"},
    {kErrorTimeout, ErrorKind::TimedOut, nullptr},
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
