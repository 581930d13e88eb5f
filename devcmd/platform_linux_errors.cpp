// errno values in the device library's terms: what the Linux backend's calls
// (open, the SG_IO ioctl, close) and its reading of an SG_IO header report.
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {
namespace {

// strerror_r comes in two forms: the XSI one fills the buffer and returns 0,
// the GNU one returns the text (the buffer or a string of its own).
[[maybe_unused]] const char* strerrorResult(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* strerrorResult(const char* result, const char*) { return result; }

}  // namespace

ErrorKind ClassifyError(DWORD error)
{
    switch (error) {
    case EPERM:   // a command the caller may not send (vendor commands need CAP_SYS_RAWIO)
    case EACCES:  // a device node the caller may not open
        return ErrorKind::Denied;
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case ENOMEDIUM:
        return ErrorKind::Gone;
    case ETIMEDOUT:
        return ErrorKind::TimedOut;
    case EBUSY:
        return ErrorKind::Busy;
    default:
        return ErrorKind::Other;
    }
}

ErrorText DescribeError(DWORD error)
{
    ErrorText t{};
    char words[sizeof t.text] = "";
    const char* text = strerrorResult(strerror_r(static_cast<int>(error), words, sizeof words), words);
    std::snprintf(t.text, sizeof t.text, "errno %u: %s", static_cast<unsigned>(error),
                  text != nullptr ? text : "unknown error");
    return t;
}

VendorCommandAccess AccessForVendorCommands() { return {"root (or the CAP_SYS_RAWIO capability)", "root"}; }

}  // namespace plat
