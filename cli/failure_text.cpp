#include "failure_text.h"

#include "platform.h"

#include <cstdio>

namespace kvcli {
namespace {

std::string hex2(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02Xh", v & 0xFFu);
    return b;
}

std::string errorName(uint32_t e) { return plat::DescribeError(e).text; }

// What to do when the platform refused access.
std::string permissionAdvice()
{
    const plat::VendorCommandAccess access = plat::AccessForVendorCommands();
    return std::string("vendor commands need ") + access.rights + "; run korvane-cli as " + access.account;
}

std::string senseKeyName(uint8_t key)
{
    static const char* const names[16] = {
        "NO SENSE",        "RECOVERED ERROR", "NOT READY",      "MEDIUM ERROR",
        "HARDWARE ERROR",  "ILLEGAL REQUEST", "UNIT ATTENTION", "DATA PROTECT",
        "BLANK CHECK",     "VENDOR SPECIFIC", "COPY ABORTED",   "ABORTED COMMAND",
        "sense key 0Ch",   "VOLUME OVERFLOW", "MISCOMPARE",     "sense key 0Fh",
    };
    return names[key & 0x0F];
}

std::string statusName(uint8_t status)
{
    switch (status) {
    case 0x02: return "CHECK CONDITION";
    case 0x08: return "BUSY";
    case 0x18: return "RESERVATION CONFLICT";
    case 0x28: return "TASK SET FULL";
    default: return "status " + hex2(status);
    }
}

}  // namespace

bool isPermissionError(uint32_t osError) { return plat::IsAccessDenied(osError); }

FailureReport describeTransferFailure(const TransferFailure& f, const std::string& action)
{
    using R = TransferFailure::Reason;
    switch (f.reason) {
    case R::SystemCall:
        switch (plat::ClassifyError(f.osError)) {
        case plat::ErrorKind::Denied:
            return {kPermission, action + " was denied (" + errorName(f.osError) + "): " +
                                     permissionAdvice() + "."};
        case plat::ErrorKind::Gone:
            return {kDeviceError, action + " failed because the recorder is no longer there (" +
                                      errorName(f.osError) + "); plug it in again and retry."};
        case plat::ErrorKind::TimedOut:
        case plat::ErrorKind::Busy:
        case plat::ErrorKind::Other:
            // A recorder that did not answer in time or was busy gets the
            // same advice as any other failed call.
            break;
        }
        return {kDeviceError, action + " failed: the pass-through call failed (" +
                                  errorName(f.osError) +
                                  "); unplug the recorder, plug it in again and retry."};
    case R::ScsiStatus: {
        std::string what = "the recorder answered " + statusName(f.scsiStatus);
        std::string advice = "try again";
        if (f.scsiStatus == 0x02) {
            what += ", " + senseKeyName(f.senseKey) + " (ASC " + hex2(f.asc) + ", ASCQ " + hex2(f.ascq) + ")";
            switch (f.senseKey) {
            case 0x02: advice = "the recorder is not ready: wait a few seconds and try again"; break;
            case 0x05: advice = "the device does not take this command: check that it is a supported recorder"; break;
            case 0x06: advice = "the recorder was reset or its medium changed: try again"; break;
            case 0x03:
            case 0x04: advice = "the recorder reports a fault: restart it and try again"; break;
            default: break;
            }
        } else if (f.scsiStatus == 0x08 || f.scsiStatus == 0x28) {
            advice = "the recorder is busy: wait a moment and try again";
        }
        return {kDeviceError, action + " failed: " + what + "; " + advice + "."};
    }
    case R::ShortAnswer:
        return {kDeviceError, action + " failed: the recorder answered " + std::to_string(f.delivered) +
                                  " of " + std::to_string(f.expected) +
                                  " bytes; try again, and if it persists the recorder's firmware may not support this command."};
    case R::Refused:
        return {kDeviceError, action + " failed: the request was larger than the library sends."};
    case R::None:
        break;
    }
    return {kDeviceError, action + " failed: the recorder did not answer as expected; try again."};
}

FailureReport describeNoRecorder(bool named, bool denied, uint32_t deniedError)
{
    if (denied)
        return {kPermission, "no recorder could be reached: access was denied (" + errorName(deniedError) +
                                 "); " + permissionAdvice() + "."};
    if (named)
        return {kNoRecorder, "no recorder answers there; `korvane-cli list` shows where recorders are."};
    return {kNoRecorder, "no recorder found: plug one in (it shows up as a removable disk) and try again."};
}

}  // namespace kvcli
