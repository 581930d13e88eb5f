// The flows behind korvane's buttons, over the simulated recorder: what goes to
// the recorder, how outcomes are told apart, and that the volume handle is
// always given back.
#include "VendorCdb.h"
#include "bytes.h"
#include "device_flows.h"
#include "fake_clock.h"
#include "pc_clock.h"
#include "request_checks.h"
#include "sim_machine.h"
#include "storage_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using sim::Call;

using kvtest::cdbBytes;
using kvtest::textField;
using namespace vendor;  // the sub-operations

// Two ordinary disks and the recorder at G (password ABC123) on the simulated
// machine.
struct Machine : kvtest::SimMachine {
    enum Setup { Recorder, NoRecorder, PulledAfterDiscovery, RefusesEveryCommand };

    explicit Machine(Setup setup = Recorder)
    {
        stack.attachDisk('D');
        stack.attachDisk('E');
        if (setup != NoRecorder) {
            sim::Recorder& r = stack.attachRecorder('G');
            std::memcpy(r.password.data(), "ABC123", 6);
        }
        stack.pullOutAfterDiscovery(setup == PulledAfterDiscovery);
        if (setup == RefusesEveryCommand)
            stack.answerCheckCondition(sim::CommandSelector::vendorOperation(vendor::kOpManagement),
                                       sim::kIllegalRequest);
    }

    sim::Recorder& recorder() { return *stack.recorder('G'); }
    int deviceIoControls() const { return static_cast<int>(ioctls().size()); }
    bool recorderOpened() const { return kvtest::wasOpened(stack, 'G'); }
    bool recorderClosed() const { return kvtest::wasClosed(stack, 'G'); }
};

// Copies like a window-text read: at most size - 1 bytes, then a zero.
void readLikeAField(const char* text, char* buffer, int size)
{
    const size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void fill(PasswordText& buffer, const char* text)
{
    std::memset(buffer, 0, sizeof buffer);
    readLikeAField(text, buffer, sizeof buffer);
}

// ---------------------------------------------------------------------------
// Every flow, every outcome: the handle goes back.

TEST(DeviceFlows, EveryFlowGivesTheRecordersHandleBackWhateverTheOutcome)
{
    const std::vector<std::pair<const char*, std::function<void(UsbScsiCmd&)>>> flows = {
        {"login", [](UsbScsiCmd& d) { RunLogin(d, [](char* b, int n) { readLikeAField("abc123", b, n); }); }},
        {"wrong login", [](UsbScsiCmd& d) { RunLogin(d, [](char* b, int n) { readLikeAField("x", b, n); }); }},
        {"time sync", [](UsbScsiCmd& d) { RunTimeSync(d); }},
        {"usb disk", [](UsbScsiCmd& d) { RunIntoUDiskMode(d); }},
        {"change password", [](UsbScsiCmd& d) {
             PasswordText o, n, a;
             fill(o, "ABC123"), fill(n, "NEW111"), fill(a, "NEW111");
             RunChangePassword(d, o, n, a);
         }},
        {"change password, entries differ", [](UsbScsiCmd& d) {
             PasswordText o, n, a;
             fill(o, "ABC123"), fill(n, "NEW111"), fill(a, "NEW112");
             RunChangePassword(d, o, n, a);
         }},
        {"police number", [](UsbScsiCmd& d) {
             PoliceNumberText number = "1234567";
             RunSetNumber(d, number);
         }},
    };
    const std::pair<const char*, Machine::Setup> setups[] = {
        {"recorder", Machine::Recorder},
        {"no recorder", Machine::NoRecorder},
        {"pulled out after discovery", Machine::PulledAfterDiscovery},
        {"every command refused", Machine::RefusesEveryCommand},
    };
    for (const auto& [setupName, setup] : setups) {
        for (const auto& [flowName, flow] : flows) {
            SCOPED_TRACE(std::string(flowName) + " / " + setupName);
            Machine m(setup);
            UsbScsiCmd device;
            flow(device);
            EXPECT_EQ(m.stack.openHandleCount(), 0);
            EXPECT_EQ(device.handle(), nullptr);
            if (setup != Machine::NoRecorder) {
                EXPECT_TRUE(m.recorderOpened());
                EXPECT_TRUE(m.recorderClosed());
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A command refused with CHECK CONDITION or answered short fails its flow; one
// answered with UNIT ATTENTION once goes through on its resend.

TEST(DeviceFlows, RefusedAndShortAnswersAreFailures)
{
    enum Fault { Refused, Short, UnitAttentionOnce };
    auto login = [](UsbScsiCmd& d) {
        return int(RunLogin(d, [](char* b, int n) { readLikeAField("abc123", b, n); }));
    };
    auto timeSync = [](UsbScsiCmd& d) { return int(RunTimeSync(d)); };
    auto changePassword = [](UsbScsiCmd& d) {
        PasswordText o, n, a;
        fill(o, "ABC123"), fill(n, "NEW111"), fill(a, "NEW111");
        return int(RunChangePassword(d, o, n, a));
    };
    auto setNumber = [](UsbScsiCmd& d) { return int(RunSetNumber(d, "1234567890123")); };
    const struct {
        const char* name;
        std::function<int(UsbScsiCmd&)> flow;
        uint8_t subOperation;
        Fault fault;
        int result;
        std::vector<int> sent;
        const char* passwordAfter;  // the recorder's password afterwards
    } cases[] = {
        {"login refused", login, kSubLogin, Refused, int(LoginResult::Refused), {kSubLogin}, "ABC123"},
        {"login short", login, kSubLogin, Short, int(LoginResult::Refused), {kSubLogin}, "ABC123"},
        {"login after unit attention", login, kSubLogin, UnitAttentionOnce, int(LoginResult::Accepted),
         {kSubLogin, kSubLogin}, "ABC123"},
        {"time sync refused", timeSync, kSubSetTime, Refused, int(TimeSyncResult::Refused), {kSubSetTime}, "ABC123"},
        {"time sync short", timeSync, kSubSetTime, Short, int(TimeSyncResult::Refused), {kSubSetTime}, "ABC123"},
        {"time sync after unit attention", timeSync, kSubSetTime, UnitAttentionOnce, int(TimeSyncResult::Done),
         {kSubSetTime, kSubSetTime}, "ABC123"},
        {"usb disk refused", RunIntoUDiskMode, kSubIntoUDiskMode, Refused, 0, {kSubIntoUDiskMode}, "ABC123"},
        {"usb disk short", RunIntoUDiskMode, kSubIntoUDiskMode, Short, 0, {kSubIntoUDiskMode}, "ABC123"},
        {"change password, old password check refused", changePassword, kSubLogin, Refused,
         int(ChangePasswordResult::OldPasswordRefused), {kSubLogin}, "ABC123"},
        {"change password, set refused", changePassword, kSubSetPassword, Refused,
         int(ChangePasswordResult::SetFailed), {kSubLogin, kSubSetPassword}, "ABC123"},
        {"change password, set answered short", changePassword, kSubSetPassword, Short,
         int(ChangePasswordResult::SetFailed), {kSubLogin, kSubSetPassword}, "NEW111"},
        {"change password after unit attention", changePassword, kSubSetPassword, UnitAttentionOnce,
         int(ChangePasswordResult::Done), {kSubLogin, kSubSetPassword, kSubSetPassword}, "NEW111"},
        {"police number, first part refused", setNumber, kSubSetIdFirst, Refused, int(SetNumberResult::Refused),
         {kSubSetIdFirst}, "ABC123"},
        {"police number, second part short", setNumber, kSubSetIdSecond, Short, int(SetNumberResult::Refused),
         {kSubSetIdFirst, kSubSetIdSecond}, "ABC123"},
        {"police number after unit attention", setNumber, kSubSetIdFirst, UnitAttentionOnce,
         int(SetNumberResult::Done), {kSubSetIdFirst, kSubSetIdFirst, kSubSetIdSecond}, "ABC123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const sim::CommandSelector which = sim::CommandSelector::management(c.subOperation);
        if (c.fault == Refused)
            m.stack.answerCheckCondition(which, sim::kIllegalRequest);
        else if (c.fault == Short)
            m.stack.answerShort(which, 0);
        else
            m.stack.answerCheckCondition(which, sim::kUnitAttention, 1);
        UsbScsiCmd device;
        EXPECT_EQ(c.flow(device), c.result);
        EXPECT_EQ(m.subOperations(), c.sent);
        EXPECT_EQ(std::vector<uint8_t>(m.recorder().password.begin(), m.recorder().password.end()),
                  textField(c.passwordAfter, 6));
        EXPECT_EQ(m.stack.openHandleCount(), 0);
    }
}

// ---------------------------------------------------------------------------
// Login

TEST(LoginFlow, TypedTextGoesOutUpperCasedAndZeroFilled)
{
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"abc123", textField("ABC123", 6)},
        {"aB", textField("AB", 6)},
        {"", std::vector<uint8_t>(6, 0)},
        {"a\xC4\xE3z", {'A', 0xC4, 0xE3, 'Z', 0, 0}},
        {"{az}`~", textField("{AZ}`~", 6)},
    };
    for (const auto& [typed, sent] : cases) {
        SCOPED_TRACE(typed);
        Machine m;
        UsbScsiCmd device;
        int bufferSize = 0;
        RunLogin(device, [&, t = typed](char* b, int n) {
            bufferSize = n;
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(b[i], 0);
            readLikeAField(t, b, n);
        });
        EXPECT_EQ(bufferSize, 7);
        ASSERT_EQ(m.subOperations(), std::vector<int>{kSubLogin});
        EXPECT_EQ(cdbBytes(m.management()[0], 5, 10), sent);
    }
}

TEST(LoginFlow, OutcomesAndWhenThePasswordIsRead)
{
    {
        Machine m;
        UsbScsiCmd device;
        EXPECT_EQ(RunLogin(device, [](char* b, int n) { readLikeAField("abc123", b, n); }),
                  LoginResult::Accepted);
    }
    {
        Machine m;
        UsbScsiCmd device;
        EXPECT_EQ(RunLogin(device, [](char* b, int n) { readLikeAField("abc124", b, n); }),
                  LoginResult::Refused);
    }
    {
        // A failed transfer cannot be told from a refusal.
        Machine m(Machine::PulledAfterDiscovery);
        UsbScsiCmd device;
        EXPECT_EQ(RunLogin(device, [](char* b, int n) { readLikeAField("abc123", b, n); }),
                  LoginResult::Refused);
    }
    {
        Machine m(Machine::NoRecorder);
        UsbScsiCmd device;
        bool read = false;
        EXPECT_EQ(RunLogin(device, [&](char*, int) { read = true; }), LoginResult::NoRecorder);
        EXPECT_FALSE(read);
        EXPECT_TRUE(m.management().empty());
    }
}

// ---------------------------------------------------------------------------
// Time sync

// The set-time bytes 5 to 11 (year / 100, year % 100, month, day, hour,
// minute, second) of the local time of the second that `micros` falls in.
std::vector<uint8_t> setTimeBytesOf(int64_t micros)
{
    const DeviceTime t = pcclock::localTime(micros);
    return {static_cast<uint8_t>(t.year / 100), static_cast<uint8_t>(t.year % 100),
            static_cast<uint8_t>(t.month), static_cast<uint8_t>(t.day), static_cast<uint8_t>(t.hour),
            static_cast<uint8_t>(t.minute), static_cast<uint8_t>(t.second)};
}

// Moves the fake clock on while the recorder answers its probe.
void slowProbe(const sim::Call& call, void* context)
{
    if (call.kind == sim::Call::Kind::DeviceIoControl && call.letter == 'G' && call.request.cdb[3] == kOpProbe)
        static_cast<testclock::FakeClock*>(context)->advance(2);
}

TEST(TimeSyncFlow, WaitsForTheBoundaryAfterTheRecorderHasAnswered)
{
    // The boundary passes while discovery runs: the one after it counts.
    testclock::FakeClock clock(testclock::kSomeNoonMicros + 999999);
    Machine m;
    m.stack.setObserver(&slowProbe, &clock);
    UsbScsiCmd device;
    EXPECT_EQ(RunTimeSync(device), TimeSyncResult::Done);
    ASSERT_EQ(m.subOperations(), std::vector<int>{kSubSetTime});
    EXPECT_EQ(cdbBytes(m.management()[0], 5, 11), setTimeBytesOf(testclock::kSomeNoonMicros + 2000000));
    EXPECT_EQ(m.recorder().clockOffsetMicros(), 0);
}

TEST(TimeSyncFlow, SetsTheSecondItWaitedForWhenTheSystemTimerLags)
{
    // Sent at the next boundary, not at once (half a second behind) nor a
    // later one. On Windows the local time by the system timer may still show
    // the old second for up to a tick after the precise clock's boundary: the
    // second sent is the one the precise clock has begun.
    const struct {
        int64_t startInSecond;
        int64_t coarseLag;
    } cases[] = {
        {500000, 0}, {500000, 1000}, {500000, 10000}, {500000, 15600}, {999000, 15600}, {1, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("started at +" + std::to_string(c.startInSecond) + " us, timer " +
                     std::to_string(c.coarseLag) + " us behind");
        testclock::FakeClock clock(testclock::kSomeNoonMicros + c.startInSecond);
        clock.setCoarseLag(c.coarseLag);
        Machine m;
        UsbScsiCmd device;
        EXPECT_EQ(RunTimeSync(device), TimeSyncResult::Done);
        const int64_t boundary = testclock::kSomeNoonMicros + 1000000;
        ASSERT_EQ(m.subOperations(), std::vector<int>{kSubSetTime});
        EXPECT_EQ(cdbBytes(m.management()[0], 5, 11), setTimeBytesOf(boundary));
        // It arrived at the boundary with the boundary's second: exactly on time.
        EXPECT_EQ(m.recorder().clockOffsetMicros(), 0);
    }
}

// Holds the first set-time up for 20 ms after it reached the recorder, as a
// system that leaves the process waiting right after the boundary.
void holdUpFirstSetTime(const sim::Call& call, void* context)
{
    auto* clock = static_cast<testclock::FakeClock*>(context);
    if (call.kind == sim::Call::Kind::DeviceIoControl && call.request.cdb[3] == kOpManagement &&
        call.request.cdb[4] == kSubSetTime && clock->nowMicros() == testclock::kSomeNoonMicros + 1000000)
        clock->advance(20000);
}

TEST(TimeSyncFlow, SendsAHeldUpSetTimeAgainAtTheNextBoundary)
{
    testclock::FakeClock clock(testclock::kSomeNoonMicros + 400000);
    clock.setCoarseLag(15600);
    Machine m;
    m.stack.setObserver(&holdUpFirstSetTime, &clock);
    UsbScsiCmd device;
    EXPECT_EQ(RunTimeSync(device), TimeSyncResult::Done);
    ASSERT_EQ(m.subOperations(), (std::vector<int>{kSubSetTime, kSubSetTime}));
    EXPECT_EQ(cdbBytes(m.management()[0], 5, 11), setTimeBytesOf(testclock::kSomeNoonMicros + 1000000));
    EXPECT_EQ(cdbBytes(m.management()[1], 5, 11), setTimeBytesOf(testclock::kSomeNoonMicros + 2000000));
    EXPECT_EQ(m.recorder().clockOffsetMicros(), 0);
}

TEST(TimeSyncFlow, RefusalsAndFailedTransfersAreFailures)
{
    {
        Machine m;
        m.stack.scriptStatus(kSubSetTime, 0);
        UsbScsiCmd device;
        EXPECT_EQ(RunTimeSync(device), TimeSyncResult::Refused);
    }
    {
        Machine m(Machine::PulledAfterDiscovery);
        UsbScsiCmd device;
        EXPECT_EQ(RunTimeSync(device), TimeSyncResult::Refused);
    }
    {
        testclock::FakeClock clock(testclock::kSomeNoonMicros + 500000);
        Machine m(Machine::NoRecorder);
        UsbScsiCmd device;
        EXPECT_EQ(RunTimeSync(device), TimeSyncResult::NoRecorder);
        EXPECT_TRUE(m.management().empty());
        // No wait for a boundary without a recorder.
        EXPECT_EQ(clock.nowMicros(), testclock::kSomeNoonMicros + 500000);
    }
}

// ---------------------------------------------------------------------------
// USB-disk mode

TEST(IntoUDiskFlow, SendsTheCommandOnlyToAFoundRecorder)
{
    {
        Machine m;
        UsbScsiCmd device;
        EXPECT_EQ(RunIntoUDiskMode(device), 1);
        EXPECT_EQ(m.subOperations(), std::vector<int>{kSubIntoUDiskMode});
        EXPECT_TRUE(m.recorder().uDiskMode);
    }
    {
        Machine m(Machine::NoRecorder);
        UsbScsiCmd device;
        EXPECT_EQ(RunIntoUDiskMode(device), 0);
        EXPECT_TRUE(m.management().empty());
    }
}

// ---------------------------------------------------------------------------
// Change password

TEST(ChangePasswordFlow, OldPasswordIsCheckedUpperCasedAsTheLoginSendsIt)
{
    Machine m;
    UsbScsiCmd device;
    PasswordText oldPw, newPw, again;
    fill(oldPw, "abc123"), fill(newPw, "new1a"), fill(again, "new1a");
    EXPECT_EQ(RunChangePassword(device, oldPw, newPw, again), ChangePasswordResult::Done);
    ASSERT_EQ(m.subOperations(), (std::vector<int>{kSubLogin, kSubSetPassword}));
    EXPECT_EQ(cdbBytes(m.management()[0], 5, 10), textField("ABC123", 6));
    EXPECT_EQ(cdbBytes(m.management()[1], 5, 10), textField("NEW1A", 6));
    EXPECT_EQ(std::vector<uint8_t>(m.recorder().password.begin(), m.recorder().password.end()),
              textField("NEW1A", 6));
}

TEST(ChangePasswordFlow, Outcomes)
{
    struct Case {
        const char* name;
        Machine::Setup setup;
        const char *oldPw, *newPw, *again;
        ChangePasswordResult result;
        std::vector<int> sent;
        std::vector<uint8_t> oldPasswordSent;  // checked when given
        std::vector<uint8_t> newPasswordSent;  // checked when given
    };
    const Case cases[] = {
        {"no recorder comes first", Machine::NoRecorder, "x", "a", "b",
         ChangePasswordResult::NoRecorder, {}, {}, {}},
        {"wrong old password and differing entries", Machine::Recorder, "abc12", "new111", "new112",
         ChangePasswordResult::OldPasswordRefused, {kSubLogin}, textField("ABC12", 6), {}},
        {"empty old password", Machine::Recorder, "", "new111", "new111",
         ChangePasswordResult::OldPasswordRefused, {kSubLogin}, std::vector<uint8_t>(6, 0), {}},
        {"entries differ only in letter case", Machine::Recorder, "ABC123", "new111", "NEW111",
         ChangePasswordResult::NewPasswordsDiffer, {kSubLogin}, {}, {}},
        {"both new entries empty", Machine::Recorder, "ABC123", "", "",
         ChangePasswordResult::Done, {kSubLogin, kSubSetPassword}, {}, std::vector<uint8_t>(6, 0)},
        {"short new password", Machine::Recorder, "ABC123", "q1", "q1",
         ChangePasswordResult::Done, {kSubLogin, kSubSetPassword}, {}, textField("Q1", 6)},
        {"pulled out after discovery", Machine::PulledAfterDiscovery, "ABC123", "a", "a",
         ChangePasswordResult::OldPasswordRefused, {kSubLogin}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(c.setup);
        UsbScsiCmd device;
        PasswordText oldPw, newPw, again;
        fill(oldPw, c.oldPw), fill(newPw, c.newPw), fill(again, c.again);
        EXPECT_EQ(RunChangePassword(device, oldPw, newPw, again), c.result);
        EXPECT_EQ(m.subOperations(), c.sent);
        if (!c.oldPasswordSent.empty()) {
            EXPECT_EQ(cdbBytes(m.management()[0], 5, 10), c.oldPasswordSent);
        }
        if (!c.newPasswordSent.empty()) {
            EXPECT_EQ(cdbBytes(m.management()[1], 5, 10), c.newPasswordSent);
        }
    }
}

TEST(ChangePasswordFlow, AFailedSetPasswordTransferIsReported)
{
    // Count the calls of a good run, then fail its last one: the set-password transfer.
    int calls = 0;
    {
        Machine m;
        UsbScsiCmd device;
        PasswordText o, n, a;
        fill(o, "ABC123"), fill(n, "NEW111"), fill(a, "NEW111");
        ASSERT_EQ(RunChangePassword(device, o, n, a), ChangePasswordResult::Done);
        calls = m.deviceIoControls();
    }
    Machine m;
    m.stack.failIoctl(calls);
    UsbScsiCmd device;
    PasswordText o, n, a;
    fill(o, "ABC123"), fill(n, "NEW111"), fill(a, "NEW111");
    EXPECT_EQ(RunChangePassword(device, o, n, a), ChangePasswordResult::SetFailed);
    EXPECT_EQ(std::vector<uint8_t>(m.recorder().password.begin(), m.recorder().password.end()),
              textField("ABC123", 6));
    EXPECT_EQ(m.stack.openHandleCount(), 0);
}

// ---------------------------------------------------------------------------
// Police number

TEST(SetNumberFlow, TheNumberGoesOutAsTypedInTwoPartsZeroFilled)
{
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"1234567890123", textField("1234567890123", 13)},
        {"Ab12", textField("Ab12", 13)},
        {"", std::vector<uint8_t>(13, 0)},
        {"\xBE\xAF\xBA\xC5" "7", textField("\xBE\xAF\xBA\xC5" "7", 13)},
    };
    for (const auto& [typed, sent] : cases) {
        SCOPED_TRACE(typed);
        Machine m;
        UsbScsiCmd device;
        PoliceNumberText number = {0};
        readLikeAField(typed, number, sizeof number);
        EXPECT_EQ(RunSetNumber(device, number), SetNumberResult::Done);
        ASSERT_EQ(m.subOperations(), (std::vector<int>{kSubSetIdFirst, kSubSetIdSecond}));
        std::vector<uint8_t> both = cdbBytes(m.management()[0], 5, 10);
        const std::vector<uint8_t> second = cdbBytes(m.management()[1], 5, 11);
        both.insert(both.end(), second.begin(), second.end());
        EXPECT_EQ(both, sent);
        EXPECT_EQ(std::vector<uint8_t>(m.recorder().policeNumber.begin(), m.recorder().policeNumber.end()),
                  sent);
    }
}

TEST(SetNumberFlow, RefusalsAndFailedTransfersAreFailures)
{
    struct Case {
        const char* name;
        Machine::Setup setup;
        int refusedSubOperation;  // 0: none
        SetNumberResult result;
        std::vector<int> sent;
    };
    const Case cases[] = {
        {"first part refused", Machine::Recorder, kSubSetIdFirst, SetNumberResult::Refused,
         {kSubSetIdFirst}},
        {"second part refused", Machine::Recorder, kSubSetIdSecond, SetNumberResult::Refused,
         {kSubSetIdFirst, kSubSetIdSecond}},
        {"pulled out after discovery", Machine::PulledAfterDiscovery, 0, SetNumberResult::Refused,
         {kSubSetIdFirst}},
        {"no recorder", Machine::NoRecorder, 0, SetNumberResult::NoRecorder, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m(c.setup);
        if (c.refusedSubOperation != 0)
            m.stack.scriptStatus(static_cast<uint8_t>(c.refusedSubOperation), 0);
        UsbScsiCmd device;
        EXPECT_EQ(RunSetNumber(device, "1234567890123"), c.result);
        EXPECT_EQ(m.subOperations(), c.sent);
    }
}

}  // namespace
