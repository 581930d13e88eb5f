// korvane-cli's failure sentences over the Linux backend: errno values in the
// system's words, and the advice for a refused vendor command.
#include "failure_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(LinuxFailureText, SystemCallFailuresBySort)
{
    const struct {
        uint32_t error;
        kvcli::ExitStatus status;
        const char* sentence;
    } cases[] = {
        {EPERM, kvcli::kPermission,
         "logging in was denied (errno 1: Operation not permitted): vendor commands need root (or the "
         "CAP_SYS_RAWIO capability); run korvane-cli as root."},
        {EACCES, kvcli::kPermission,
         "logging in was denied (errno 13: Permission denied): vendor commands need root (or the "
         "CAP_SYS_RAWIO capability); run korvane-cli as root."},
        {ENODEV, kvcli::kDeviceError,
         "logging in failed because the recorder is no longer there (errno 19: No such device); plug it "
         "in again and retry."},
        {ENOENT, kvcli::kDeviceError,
         "logging in failed because the recorder is no longer there (errno 2: No such file or directory); "
         "plug it in again and retry."},
        // A time-out, a busy device and the rest: the same advice.
        {ETIMEDOUT, kvcli::kDeviceError,
         "logging in failed: the pass-through call failed (errno 110: Connection timed out); unplug the "
         "recorder, plug it in again and retry."},
        {EBUSY, kvcli::kDeviceError,
         "logging in failed: the pass-through call failed (errno 16: Device or resource busy); unplug the "
         "recorder, plug it in again and retry."},
        {EIO, kvcli::kDeviceError,
         "logging in failed: the pass-through call failed (errno 5: Input/output error); unplug the "
         "recorder, plug it in again and retry."},
    };
    for (const auto& c : cases) {
        TransferFailure f{};
        f.reason = TransferFailure::Reason::SystemCall;
        f.osError = c.error;
        const kvcli::FailureReport r = kvcli::describeTransferFailure(f, "logging in");
        EXPECT_EQ(r.status, c.status) << c.sentence;
        EXPECT_EQ(r.sentence, c.sentence);
        EXPECT_EQ(kvcli::isPermissionError(c.error), c.status == kvcli::kPermission) << c.sentence;
    }
}

TEST(LinuxFailureText, DiscoveryRefusedSaysWhatItNeeds)
{
    const kvcli::FailureReport r = kvcli::describeNoRecorder(false, true, EPERM);
    EXPECT_EQ(r.status, kvcli::kPermission);
    EXPECT_EQ(r.sentence,
              "no recorder could be reached: access was denied (errno 1: Operation not permitted); vendor "
              "commands need root (or the CAP_SYS_RAWIO capability); run korvane-cli as root.");
}

}  // namespace
