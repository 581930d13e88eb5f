// Windows error codes as the simulated stack (and kernel32) report them: what
// each means and its words, and the codes the platform reports on its own when
// no storage stack stands behind it.
#include "platform_backend.h"

#include <gtest/gtest.h>

namespace {

using K = plat::ErrorKind;

TEST(WindowsErrors, SortedAndNamed)
{
    const struct {
        DWORD error;
        K kind;
        const char* text;
    } cases[] = {
        {5, K::Denied, "error 5: access denied"},
        {2, K::Gone, "error 2: file not found"},
        {3, K::Gone, "error 3: path not found"},
        {21, K::Gone, "error 21: device not ready"},
        {1167, K::Gone, "error 1167: device not connected"},
        {121, K::TimedOut, "error 121: timed out"},
        {1460, K::TimedOut, "error 1460"},
        {170, K::Busy, "error 170"},
        {32, K::Busy, "error 32"},
        {1, K::Other, "error 1: incorrect function"},
        {6, K::Other, "error 6: invalid handle"},
        {31, K::Other, "error 31: device not functioning"},
        {55, K::Other, "error 55: network resource no longer available"},
        {87, K::Other, "error 87: invalid parameter"},
        {1117, K::Other, "error 1117: I/O device error"},
        {0, K::Other, "error 0"},
        {0xFFFFFFFFu, K::Other, "error 4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ClassifyError(c.error), c.kind) << c.text;
        EXPECT_STREQ(plat::DescribeError(c.error).text, c.text);
        EXPECT_EQ(plat::IsAccessDenied(c.error), c.kind == K::Denied) << c.text;
    }
}

TEST(WindowsErrors, WithoutAStorageStackTheVolumeIsNotThere)
{
    ASSERT_EQ(plat::backend(), nullptr);
    EXPECT_EQ(plat::CreateFileA("\\\\.\\G:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(plat::ClassifyError(plat::GetLastError()), K::Gone);
    uint8_t record[64] = {};
    DWORD returned = 0;
    EXPECT_EQ(plat::DeviceIoControl(INVALID_HANDLE_VALUE, 0x4D004, record, sizeof record, record, sizeof record,
                                    &returned, nullptr),
              0);
    EXPECT_STREQ(plat::DescribeError(plat::GetLastError()).text, "error 6: invalid handle");
}

}  // namespace
