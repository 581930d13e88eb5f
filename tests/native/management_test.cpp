// Management commands: the blocks that go out and how answers become results.
#include "management.h"
#include "sim_fixture.h"

#include <map>

using sim::Call;

namespace {

class Management : public SimTest {
protected:
    void SetUp() override { recorder = &connectRecorder(device); }

    // The management commands (sub-operations) that went out, in order.
    std::vector<int> subOperations() const
    {
        std::vector<int> out;
        for (const Call& c : stack.vendorCalls())
            out.push_back(c.request.cdb[4]);
        return out;
    }

    UsbScsiCmd device;
    sim::Recorder* recorder = nullptr;
};

// A command the recorder answered: done or refused, with the status it gave.
void expectAnswered(const CommandResult& r, Outcome outcome, int status)
{
    EXPECT_EQ(outcomeName(r.outcome), std::string(outcomeName(outcome)));
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.failure.reason, TransferFailure::Reason::None);
}

// A command whose transfer the platform failed, with this error.
void expectFailed(const CommandResult& r, uint32_t osError = sim::kErrorIoDevice)
{
    EXPECT_EQ(outcomeName(r.outcome), std::string("failed"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.failure.reason, TransferFailure::Reason::SystemCall);
    EXPECT_EQ(r.failure.osError, osError);
}

TEST_F(Management, EveryCommandIsADataInManagementBlock)
{
    char pw[7] = "ABC123";
    const DeviceTime t{2013, 12, 31, 23, 59, 58};
    DeviceTime got{};
    char number[14] = "1234567890123";
    char out[14];
    CmdLogin(device, pw);
    CmdSetPassword(device, pw);
    CmdSetTime(device, &t);
    CmdGetTime(device, &got);
    CmdSetID(device, number);
    CmdGetID(device, out);
    CmdIntoUDiskMode(device);
    EXPECT_EQ(subOperations(), (std::vector<int>{0x07, 0x01, 0x03, 0x08, 0x02, 0x09, 0x0A, 0x0B, 0x04}));
    const std::map<int, uint32_t> lengths = {{0x07, 1}, {0x01, 1}, {0x03, 1}, {0x08, 8}, {0x02, 1},
                                             {0x09, 1}, {0x0A, 7}, {0x0B, 8}, {0x04, 1}};
    for (const Call& c : stack.vendorCalls()) {
        const int sub = c.request.cdb[4];
        EXPECT_EQ(cdbBytes(c, 0, 3), bytes({0xFA, 0x55, 0x66, 0xFE})) << sub;
        EXPECT_EQ(cdbBytes(c, 12, 15), bytes({0, 0, 0, 0})) << sub;
        SCOPED_TRACE(sub);
        expectDataInRequest(c, lengths.at(sub));
        EXPECT_EQ(c.handle, device.handle()) << sub;
    }
}

TEST_F(Management, PasswordBytesTravelAsTheyStand)
{
    const char pw[6] = {'a', 'B', '1', '\0', char(0xC4), 'z'};
    recorder->password = {'a', 'B', '1', 0, 0xC4, 'z'};
    EXPECT_TRUE(CmdLogin(device, pw).isDone());
    EXPECT_TRUE(CmdSetPassword(device, pw).isDone());
    for (const Call& c : stack.vendorCalls())
        EXPECT_EQ(cdbBytes(c, 5, 11), bytes({'a', 'B', '1', 0, 0xC4, 'z', 0}));
}

TEST(CommandOutcome, EachOutcomeHasAStableName)
{
    EXPECT_STREQ(outcomeName(Outcome::Done), "done");
    EXPECT_STREQ(outcomeName(Outcome::Refused), "refused");
    EXPECT_STREQ(outcomeName(Outcome::Failed), "failed");
}

TEST_F(Management, LoginResult)
{
    expectAnswered(CmdLogin(device, "000000"), Outcome::Done, 1);
    expectAnswered(CmdLogin(device, "000001"), Outcome::Refused, 0);
    stack.scriptStatus(0x07, 0x80);
    expectAnswered(CmdLogin(device, "999999"), Outcome::Done, 0x80);  // any nonzero status is accepted
    stack.failIoctl(1);
    expectFailed(CmdLogin(device, "000000"));
}

TEST_F(Management, SetPasswordLooksOnlyAtTheTransfer)
{
    stack.scriptStatus(0x01, 0);
    expectAnswered(CmdSetPassword(device, "NEWPW1"), Outcome::Done, 0);
    stack.failIoctl(1);
    expectFailed(CmdSetPassword(device, "NEWPW2"));
}

// The failure travels in the result: a command that fails after one that
// failed differently reports its own failure, and a good one after a failure
// reports none.
TEST_F(Management, EachResultCarriesItsOwnFailure)
{
    stack.answerCheckCondition(sim::CommandSelector::management(0x07), sim::kIllegalRequest, 1);
    const CommandResult refusedByTheStack = CmdLogin(device, "000000");
    EXPECT_EQ(refusedByTheStack.outcome, Outcome::Failed);
    EXPECT_EQ(refusedByTheStack.failure.reason, TransferFailure::Reason::ScsiStatus);
    EXPECT_EQ(refusedByTheStack.failure.senseKey, 5);
    EXPECT_EQ(refusedByTheStack.failure.asc, 0x24);

    expectAnswered(CmdLogin(device, "000000"), Outcome::Done, 1);
    stack.answerShort(sim::CommandSelector::management(0x08), 7, 1);
    DeviceTime t{};
    const CommandResult shortAnswer = CmdGetTime(device, &t);
    EXPECT_EQ(shortAnswer.outcome, Outcome::Failed);
    EXPECT_EQ(shortAnswer.failure.reason, TransferFailure::Reason::ShortAnswer);
    EXPECT_EQ(shortAnswer.failure.expected, 8u);
    EXPECT_EQ(shortAnswer.failure.delivered, 7u);
    EXPECT_EQ(shortAnswer.failure.senseKey, 0);
}

TEST_F(Management, SetTimeBlockAndRoundTrip)
{
    const DeviceTime t{2013, 12, 31, 23, 59, 58};
    ASSERT_TRUE(CmdSetTime(device, &t).isDone());
    EXPECT_EQ(cdbBytes(stack.vendorCalls().at(0), 4, 11), bytes({0x03, 20, 13, 12, 31, 23, 59, 58}));
    DeviceTime got{};
    ASSERT_TRUE(CmdGetTime(device, &got).isDone());
    // The recorder's clock runs on; the read-back lands within a few seconds.
    EXPECT_EQ(got.year, 2013);
    EXPECT_EQ(got.month, 12);
    EXPECT_EQ(got.day, 31);
    EXPECT_EQ(got.hour, 23);
    EXPECT_EQ(got.minute, 59);
    EXPECT_GE(got.second, 58);
}

TEST_F(Management, SetTimeSendsTheLowBytesOfEachField)
{
    const DeviceTime t{1999, 0x105, 0x203, 0x10A, 0x13B, 0x100};
    CmdSetTime(device, &t);
    EXPECT_EQ(cdbBytes(stack.vendorCalls().at(0), 5, 11), bytes({19, 99, 5, 3, 10, 0x3B, 0}));
}

TEST_F(Management, SetTimeResult)
{
    const DeviceTime t{2020, 2, 29, 12, 0, 0};
    expectAnswered(CmdSetTime(device, &t), Outcome::Done, 1);
    stack.scriptStatus(0x03, 0);
    expectAnswered(CmdSetTime(device, &t), Outcome::Refused, 0);
    stack.scriptStatus(0x03, 7);
    expectAnswered(CmdSetTime(device, &t), Outcome::Done, 7);
    // A transfer that fails has not set the clock: no refusal, a failure.
    stack.failIoctl(1);
    expectFailed(CmdSetTime(device, &t));
}

TEST_F(Management, GetTimeReadsTheResponseOnlyForStatusOne)
{
    for (int status : {0, 2, 255}) {
        DeviceTime got{1, 2, 3, 4, 5, 6};
        stack.scriptStatus(0x08, static_cast<uint8_t>(status));
        SCOPED_TRACE(status);
        // Status 0 is the recorder's answer too, not a failed transfer.
        expectAnswered(CmdGetTime(device, &got), Outcome::Refused, status);
        EXPECT_EQ(got.year, 1);
        EXPECT_EQ(got.second, 6);
    }
    DeviceTime got{1, 2, 3, 4, 5, 6};
    stack.failIoctl(1);
    expectFailed(CmdGetTime(device, &got));
    EXPECT_EQ(got.year, 1);
}

TEST_F(Management, SetIdSendsSixThenSevenBytes)
{
    ASSERT_TRUE(CmdSetID(device, "ABCDEFGHIJKLM").isDone());
    const auto calls = stack.vendorCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(cdbBytes(calls[0], 4, 11), bytes({0x02, 'A', 'B', 'C', 'D', 'E', 'F', 0}));
    EXPECT_EQ(cdbBytes(calls[1], 4, 11), bytes({0x09, 'G', 'H', 'I', 'J', 'K', 'L', 'M'}));
    EXPECT_EQ(std::string(recorder->policeNumber.begin(), recorder->policeNumber.end()), "ABCDEFGHIJKLM");
}

// How the two parts of set-police-number end.
struct SetIdCase {
    const char* name;
    int firstFails;     // 1: the first transfer fails
    int firstStatus;    // -1: recorder's own answer
    int secondFails;
    int secondStatus;
    Outcome outcome;
    int status;  // the status byte the result carries
    size_t commandsSent;
};

class SetIdResults : public Management, public ::testing::WithParamInterface<SetIdCase> {};

TEST_P(SetIdResults, ReportWhatTheRecorderTook)
{
    const SetIdCase& c = GetParam();
    if (c.firstStatus >= 0)
        stack.scriptStatus(0x02, static_cast<uint8_t>(c.firstStatus));
    if (c.secondStatus >= 0)
        stack.scriptStatus(0x09, static_cast<uint8_t>(c.secondStatus));
    if (c.firstFails)
        stack.failIoctl(1);
    if (c.secondFails)
        stack.failIoctl(2);
    const CommandResult r = CmdSetID(device, "1234567890123");
    EXPECT_EQ(outcomeName(r.outcome), std::string(outcomeName(c.outcome)));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.failure.reason, c.outcome == Outcome::Failed ? TransferFailure::Reason::SystemCall
                                                              : TransferFailure::Reason::None);
    EXPECT_EQ(ioctls().size(), c.commandsSent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetIdResults,
    ::testing::Values(SetIdCase{"BothTaken", 0, -1, 0, -1, Outcome::Done, 1, 2},
                      SetIdCase{"FirstRefused", 0, 0, 0, -1, Outcome::Refused, 0, 1},
                      SetIdCase{"SecondRefused", 0, -1, 0, 0, Outcome::Refused, 0, 2},
                      SetIdCase{"OddStatusesCountAsTaken", 0, 5, 0, 9, Outcome::Done, 9, 2},
                      SetIdCase{"FirstTransferFails", 1, -1, 0, -1, Outcome::Failed, 0, 1},
                      SetIdCase{"SecondTransferFails", 0, -1, 1, -1, Outcome::Failed, 0, 2}),
    [](const ::testing::TestParamInfo<SetIdCase>& i) { return std::string(i.param.name); });

TEST_F(Management, GetIdReadsBothParts)
{
    std::memcpy(recorder->policeNumber.data(), "ABCDEFGHIJKLM", 13);
    char out[14];
    std::memset(out, '#', sizeof out);
    ASSERT_TRUE(CmdGetID(device, out).isDone());
    EXPECT_EQ(std::string(out, 14), std::string("ABCDEFGHIJKLM") + '\0');
    const auto calls = stack.vendorCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(cdbBytes(calls[1], 4, 11), bytes({0x0B, 0, 0, 0, 0, 0, 0, 0}));
}

// A read-back that does not deliver both parts leaves the caller's bytes alone.
struct GetIdCase {
    const char* name;
    int failAt;        // 0 none, 1 or 2: that transfer fails
    int firstStatus;   // -1: the recorder's own (1)
    int secondStatus;
    Outcome outcome;
    int status;  // the status byte the result carries
    size_t commandsSent;
};

class GetIdFailures : public Management, public ::testing::WithParamInterface<GetIdCase> {};

TEST_P(GetIdFailures, LeaveTheOutputUntouched)
{
    const GetIdCase& c = GetParam();
    std::memcpy(recorder->policeNumber.data(), "ABCDEFGHIJKLM", 13);
    if (c.firstStatus >= 0)
        stack.scriptStatus(0x0A, static_cast<uint8_t>(c.firstStatus));
    if (c.secondStatus >= 0)
        stack.scriptStatus(0x0B, static_cast<uint8_t>(c.secondStatus));
    if (c.failAt)
        stack.failIoctl(c.failAt);
    char out[14];
    std::memset(out, '#', sizeof out);
    const CommandResult r = CmdGetID(device, out);
    EXPECT_EQ(outcomeName(r.outcome), std::string(outcomeName(c.outcome)));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(std::string(out, 14), std::string(14, '#'));
    EXPECT_EQ(ioctls().size(), c.commandsSent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetIdFailures,
    ::testing::Values(GetIdCase{"FirstTransferFails", 1, -1, -1, Outcome::Failed, 0, 1},
                      GetIdCase{"SecondTransferFails", 2, -1, -1, Outcome::Failed, 0, 2},
                      GetIdCase{"FirstStatusZero", 0, 0, -1, Outcome::Refused, 0, 1},
                      GetIdCase{"FirstStatusTwo", 0, 2, -1, Outcome::Refused, 2, 1},
                      GetIdCase{"SecondStatusZero", 0, -1, 0, Outcome::Refused, 0, 2},
                      GetIdCase{"SecondStatusThree", 0, -1, 3, Outcome::Refused, 3, 2}),
    [](const ::testing::TestParamInfo<GetIdCase>& i) { return std::string(i.param.name); });

TEST_F(Management, IntoUDiskModeLooksOnlyAtTheTransfer)
{
    stack.scriptStatus(0x04, 0);
    expectAnswered(CmdIntoUDiskMode(device), Outcome::Done, 0);
    EXPECT_TRUE(recorder->uDiskMode);
    stack.failIoctl(1);
    expectFailed(CmdIntoUDiskMode(device));
}

TEST_F(Management, RecorderPulledOutAfterDiscovery)
{
    stack.pullOut('G');
    char pw[7] = "000000";
    const DeviceTime t{2013, 1, 1, 0, 0, 0};
    DeviceTime got{9, 9, 9, 9, 9, 9};
    char out[14] = "untouched";
    expectFailed(CmdLogin(device, pw), sim::kErrorDeviceNotConnected);
    expectFailed(CmdSetPassword(device, pw), sim::kErrorDeviceNotConnected);
    expectFailed(CmdSetTime(device, &t), sim::kErrorDeviceNotConnected);
    expectFailed(CmdGetTime(device, &got), sim::kErrorDeviceNotConnected);
    EXPECT_EQ(got.year, 9);
    expectFailed(CmdSetID(device, "1234567890123"), sim::kErrorDeviceNotConnected);
    expectFailed(CmdGetID(device, out), sim::kErrorDeviceNotConnected);
    EXPECT_STREQ(out, "untouched");
    expectFailed(CmdIntoUDiskMode(device), sim::kErrorDeviceNotConnected);
    // One transfer each: the second parts never follow a failed first part.
    EXPECT_EQ(ioctls().size(), 7u);
}

TEST_F(Management, WithoutAConnectionEveryTransferFails)
{
    UsbScsiCmd fresh;
    const DeviceTime t{2013, 1, 1, 0, 0, 0};
    expectFailed(CmdLogin(fresh, "000000"), sim::kErrorInvalidHandle);
    expectFailed(CmdSetTime(fresh, &t), sim::kErrorInvalidHandle);
    expectFailed(CmdSetID(fresh, "1234567890123"), sim::kErrorInvalidHandle);
    for (const Call& c : ioctls())
        EXPECT_EQ(c.handle, nullptr);
}

TEST(UppercasePassword, ChangesOnlyTheBytesAToZ)
{
    char buf[8] = {'a', 'z', '`', '{', '5', '\0', 'q', 'q'};
    EXPECT_EQ(UppercasePassword(buf), buf);
    EXPECT_EQ(std::string(buf, 8), std::string({'A', 'Z', '`', '{', '5', '\0', 'q', 'q'}));

    // Bytes of 0x80 and above stay; a trail byte of a double-byte character
    // that falls in 'a'..'z' is raised like any other: bytes, not characters.
    char dbcs[6] = {char(0xB0), char(0x61), char(0xFF), 'm', char(0x80), 'A'};
    UppercasePassword(dbcs);
    EXPECT_EQ(std::string(dbcs, 6), std::string({char(0xB0), 'A', char(0xFF), 'M', char(0x80), 'A'}));
}

}  // namespace
