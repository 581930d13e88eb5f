// The simulated stack's drive letters: A to Z in either case name the same
// drive; anything else names none.
#include "sim_fixture.h"

namespace {

TEST(SimDrives, LettersInEitherCaseAreTheSameDrive)
{
    sim::StorageStack stack;
    sim::Recorder& r = stack.attachRecorder('g', 2);
    EXPECT_EQ(&r, stack.recorder('G'));
    EXPECT_EQ(stack.kind('G'), sim::DriveKind::Recorder);
    EXPECT_EQ(stack.kind('M'), sim::DriveKind::Absent) << "'g' is G, not M";
    EXPECT_TRUE(r.probe.ait);

    EXPECT_TRUE(stack.attachDisk('z'));
    EXPECT_EQ(stack.kind('Z'), sim::DriveKind::Disk);
    EXPECT_TRUE(stack.setAbsent('Z'));
    EXPECT_EQ(stack.kind('z'), sim::DriveKind::Absent);

    // The volume path opens the same drive in either case, as on Windows.
    for (const char* path : {"\\\\.\\G:", "\\\\.\\g:"}) {
        HANDLE h = stack.createFile(path, GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(stack.log().back().letter, 'G') << path;
        EXPECT_EQ(stack.closeHandle(h), 1);
    }
    EXPECT_TRUE(stack.pullOut('g'));
    EXPECT_EQ(stack.createFile("\\\\.\\G:", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST(SimDrives, OtherLettersAreRefused)
{
    sim::StorageStack stack;
    stack.attachRecorder('A');
    stack.attachRecorder('Z');
    for (const char letter : {'@', '[', '`', '{', '0', ' ', '\0', '\xC0', '\x7F'}) {
        SCOPED_TRACE(static_cast<int>(letter));
        EXPECT_FALSE(stack.attachDisk(letter));
        EXPECT_FALSE(stack.setAbsent(letter));
        EXPECT_FALSE(stack.pullOut(letter));
        EXPECT_EQ(stack.recorder(letter), nullptr);
        EXPECT_EQ(stack.kind(letter), sim::DriveKind::Absent);
        // A recorder asked for there sits behind no letter.
        sim::Recorder& stray = stack.attachRecorder(letter);
        EXPECT_NE(&stray, stack.recorder('A'));
        EXPECT_NE(&stray, stack.recorder('Z'));
        const std::string path = std::string("\\\\.\\") + letter + ":";
        EXPECT_EQ(stack.createFile(path.c_str(), GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(stack.log().back().error, sim::kErrorFileNotFound);
    }
    // The drives at the ends of the range were not touched by any of it.
    EXPECT_EQ(stack.kind('A'), sim::DriveKind::Recorder);
    EXPECT_EQ(stack.kind('Z'), sim::DriveKind::Recorder);
    int found = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        found += stack.kind(letter) != sim::DriveKind::Absent;
    EXPECT_EQ(found, 2);
}

}  // namespace
