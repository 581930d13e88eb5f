// setClocks and measureOffsets over simulated recorders whose clocks run by the
// same fake PC clock as the code under test: exact instants, exact offsets,
// exact set-time bytes.
#include "device_clock.h"
#include "fake_clock.h"
#include "storage_stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testclock::FakeClock;

constexpr int64_t kSecond = 1000000;
// 2026-12-10 12:00:00 UTC, a whole second of the PC clock.
constexpr int64_t kNoon = testclock::kSomeNoonMicros;

class DeviceClock : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The recorders keep local time; in UTC the bytes below are plain to read.
        setenv("TZ", "UTC0", 1);
        tzset();
    }

    ~DeviceClock() override
    {
        for (auto& d : devices)
            d->Close();
        stack.uninstall();
    }

    // Recorders at the given letters, their clocks this many microseconds
    // ahead of the PC's, each opened on its own device object.
    void recorders(const std::map<char, int64_t>& offsets)
    {
        for (const auto& o : offsets)
            stack.attachRecorder(o.first).setClockOffsetMicros(o.second);
        stack.setObserver(onCall, this);
        stack.install();
        for (const auto& o : offsets) {
            devices.push_back(std::make_unique<UsbScsiCmd>());
            const std::string path = std::string("\\\\.\\") + o.first + ":";
            ASSERT_EQ(devices.back()->OpenPath(path.c_str()), 1);
            pointers.push_back(devices.back().get());
        }
        stack.clearLog();
    }

    std::vector<devclock::SetResult> setClocks(bool aligned)
    {
        std::vector<devclock::SetResult> results(pointers.size());
        devclock::setClocks(pointers.data(), static_cast<int>(pointers.size()), aligned, results.data());
        return results;
    }

    std::vector<devclock::OffsetResult> measure()
    {
        std::vector<devclock::OffsetResult> results(pointers.size());
        devclock::measureOffsets(pointers.data(), static_cast<int>(pointers.size()), results.data());
        return results;
    }

    // The set-time commands as they reached the recorders: letter, PC clock
    // at arrival, command bytes 4 to 11.
    struct SetTime {
        char letter;
        int64_t at;
        std::vector<uint8_t> bytes;
    };
    std::vector<SetTime> setTimes;
    // Microseconds that each set-time's answer takes to come back, by letter,
    // in turn (as when the system holds the process up right after the
    // boundary); none: at once.
    std::map<char, std::vector<int64_t>> setTimeAnswerDelays;
    // And for every get-time answer.
    int64_t getTimeAnswerDelay = 0;

    FakeClock clock{kNoon + 300000};
    sim::StorageStack stack;
    std::vector<std::unique_ptr<UsbScsiCmd>> devices;
    std::vector<UsbScsiCmd*> pointers;

private:
    static void onCall(const sim::Call& call, void* context)
    {
        auto* self = static_cast<DeviceClock*>(context);
        if (call.kind != sim::Call::Kind::DeviceIoControl || call.request.cdb[3] != 0xFE)
            return;
        if (call.request.cdb[4] == 0x03) {
            self->setTimes.push_back(SetTime{call.letter, self->clock.nowMicros(),
                                             std::vector<uint8_t>(call.request.cdb.begin() + 4,
                                                                  call.request.cdb.begin() + 12)});
            std::vector<int64_t>& delays = self->setTimeAnswerDelays[call.letter];
            if (!delays.empty()) {
                self->clock.advance(delays.front());
                delays.erase(delays.begin());
            }
        }
        if (call.request.cdb[4] == 0x08)
            self->clock.advance(self->getTimeAnswerDelay);
    }
};

// The set-time bytes (sub-operation, year / 100, year % 100, month, day, hour,
// minute, second) of 2026-12-10 12:00:SS.
std::vector<uint8_t> noonAnd(int second) { return {0x03, 20, 26, 12, 10, 12, 0, static_cast<uint8_t>(second)}; }

TEST_F(DeviceClock, AlignedSetGoesOutAtTheNextBoundaryWithThatSecond)
{
    recorders({{'E', -5000000}, {'F', 800000}, {'H', -90000}});
    const std::vector<devclock::SetResult> results = setClocks(true);
    ASSERT_EQ(setTimes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(setTimes[i].letter);
        EXPECT_EQ(setTimes[i].letter, "EFH"[i]);
        EXPECT_EQ(setTimes[i].at, kNoon + kSecond);
        EXPECT_EQ(setTimes[i].bytes, noonAnd(1));
        EXPECT_EQ(results[i].result.outcome, Outcome::Done);
        EXPECT_EQ(results[i].sentAtMicros, kNoon + kSecond);
        EXPECT_EQ(results[i].sent.second, 1);
        // The recorder started its second with the PC.
        EXPECT_EQ(stack.recorder("EFH"[i])->clockOffsetMicros(), 0);
    }
}

TEST_F(DeviceClock, UnalignedSetLosesThePartOfTheSecondThatHadPassed)
{
    clock.advance(300000);  // 0.6 s into the second
    recorders({{'G', 2500000}});
    const std::vector<devclock::SetResult> results = setClocks(false);
    ASSERT_EQ(setTimes.size(), 1u);
    EXPECT_EQ(setTimes[0].at, kNoon + 600000);
    EXPECT_EQ(setTimes[0].bytes, noonAnd(0));
    EXPECT_EQ(results[0].sentAtMicros, kNoon + 600000);
    EXPECT_EQ(stack.recorder('G')->clockOffsetMicros(), -600000);
}

// An answer that comes back more than 8 ms after the boundary, beyond what the
// commands before it took, is sent again at the next boundary, twice at most;
// the command behind it, not itself held up, is not.
struct LateCase {
    const char* name;
    std::vector<int64_t> eDelays, gDelays;  // answer delays of E's and G's set-times, in turn
    std::vector<std::pair<char, int64_t>> arrivals;  // letter, microseconds after noon
    int64_t gOffset;  // G's clock against the PC's afterwards
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateSetTime : public DeviceClock, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateSetTime, IsSentAgainAtTheNextBoundary)
{
    const LateCase& c = GetParam();
    setTimeAnswerDelays['E'] = c.eDelays;
    setTimeAnswerDelays['G'] = c.gDelays;
    recorders({{'E', 700000}, {'G', -700000}});
    const std::vector<devclock::SetResult> results = setClocks(true);
    std::vector<std::pair<char, int64_t>> arrivals;
    for (const SetTime& s : setTimes) {
        arrivals.emplace_back(s.letter, s.at - kNoon);
        // Each carries the second of the boundary it went out at.
        EXPECT_EQ(s.bytes, noonAnd(static_cast<int>((s.at - kNoon) / kSecond))) << s.letter;
    }
    EXPECT_EQ(arrivals, c.arrivals);
    EXPECT_TRUE(results[0].result.isDone());
    EXPECT_TRUE(results[1].result.isDone());
    // E's last command arrived on a boundary.
    EXPECT_EQ(stack.recorder('E')->clockOffsetMicros(), 0);
    EXPECT_EQ(stack.recorder('G')->clockOffsetMicros(), c.gOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateSetTime,
    ::testing::Values(
        LateCase{"EightMillisecondsIsInTime", {8000}, {}, {{'E', 1000000}, {'G', 1008000}}, -8000},
        LateCase{"AMicrosecondMoreIsLate", {8001}, {}, {{'E', 1000000}, {'G', 1008001}, {'E', 2000000}}, -8001},
        LateCase{"ThreeAttemptsAtMost",
                 {30000, 30000, 30000},
                 {},
                 {{'E', 1000000}, {'G', 1030000}, {'E', 2000000}, {'E', 3000000}},
                 -30000},
        LateCase{"TheSecondOneLateOnItsOwn", {}, {9000}, {{'E', 1000000}, {'G', 1000000}, {'G', 2000000}}, 0}),
    [](const ::testing::TestParamInfo<LateCase>& i) { return std::string(i.param.name); });

TEST_F(DeviceClock, ARefusedSetTimeIsNotSentAgain)
{
    setTimeAnswerDelays['G'] = {30000};
    recorders({{'G', 0}});
    stack.scriptStatus(0x03, 0);
    const std::vector<devclock::SetResult> results = setClocks(true);
    EXPECT_EQ(setTimes.size(), 1u);
    EXPECT_EQ(results[0].result.outcome, Outcome::Refused);
    EXPECT_EQ(results[0].result.status, 0);
}

// With readings as quick as these, a change of the recorder's second is put
// halfway between the last reading before it and the first after it (500 us
// apart): 250 us later than the truth when a reading falls on the change.
TEST_F(DeviceClock, MeasuresEveryOffsetToTheResolutionOfItsReadings)
{
    recorders({{'E', 250000}, {'F', -1300000}, {'G', 0}, {'H', 3600000000LL}, {'J', 250100}});
    const std::vector<devclock::OffsetResult> results = measure();
    const int64_t expected[] = {250250, -1299750, 250, 3600000250LL, 250250};
    const char letters[] = "EFGHJ";
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(letters[i]);
        EXPECT_EQ(results[i].status, devclock::OffsetResult::Status::Measured);
        EXPECT_EQ(results[i].offsetMicros, expected[i]);
        EXPECT_EQ(results[i].getTime.outcome, Outcome::Done);
    }
    // Nothing was set.
    EXPECT_TRUE(setTimes.empty());
    // All were measured together, within about two seconds.
    EXPECT_LE(clock.nowMicros() - (kNoon + 300000), 2 * kSecond);
}

TEST_F(DeviceClock, ASlowRecorderIsMeasuredWithinHalfItsAnswerTime)
{
    getTimeAnswerDelay = 4000;
    recorders({{'G', 420000}});
    const std::vector<devclock::OffsetResult> results = measure();
    EXPECT_EQ(results[0].status, devclock::OffsetResult::Status::Measured);
    EXPECT_NEAR(static_cast<double>(results[0].offsetMicros), 420000, 2500);
    // Not held to closer readings than it can give (which would run to the five-second limit).
    EXPECT_LT(clock.nowMicros() - (kNoon + 300000), 3 * kSecond);
}

// A recorder that answers without a valid time is told apart from a failed
// transfer, which carries why it failed.
TEST_F(DeviceClock, NoValidTimeAndAFailedTransferAreReportedApart)
{
    recorders({{'E', 0}, {'G', 0}});
    stack.scriptStatus(0x08, 0);  // E's first reading
    stack.failIoctl(2);           // G's first reading
    const std::vector<devclock::OffsetResult> results = measure();
    EXPECT_EQ(results[0].status, devclock::OffsetResult::Status::NotValid);
    EXPECT_EQ(results[0].getTime.outcome, Outcome::Refused);
    EXPECT_EQ(results[0].getTime.status, 0);
    EXPECT_EQ(results[1].status, devclock::OffsetResult::Status::TransferFailed);
    EXPECT_EQ(results[1].getTime.outcome, Outcome::Failed);
    EXPECT_EQ(results[1].getTime.failure.reason, TransferFailure::Reason::SystemCall);
    EXPECT_EQ(results[1].getTime.failure.osError, sim::kErrorIoDevice);
}

}  // namespace
