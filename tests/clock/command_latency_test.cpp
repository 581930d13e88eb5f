// The simulated recorder's command latency (scenario latency=MEAN:SPREAD): each
// command takes effect that long after it was sent, by the installed PC clock,
// so that under the fake clock every delay and every set clock is exact.
#include "fake_clock.h"
#include "management.h"
#include "pc_clock.h"
#include "scenario.h"
#include "storage_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testclock::FakeClock;

constexpr int64_t kSecond = 1000000;
constexpr int64_t kNoon = testclock::kSomeNoonMicros;

// The default machine of a scenario, installed, with its recorder at G opened.
struct ScenarioMachine {
    explicit ScenarioMachine(const std::string& scenario)
    {
        std::string error;
        applied = sim::applyScenario(stack, scenario, &error);
        EXPECT_TRUE(applied) << error;
        stack.install();
        opened = applied && device.OpenPath("\\\\.\\G:") == 1;
        EXPECT_TRUE(opened);
    }
    ~ScenarioMachine()
    {
        device.Close();
        stack.uninstall();
    }

    sim::Recorder& recorder() { return *stack.recorder('G'); }

    sim::StorageStack stack;
    UsbScsiCmd device;
    bool applied = false;
    bool opened = false;
};

// How long each of `n` get-time commands took on the fake clock.
std::vector<int64_t> getTimeDelays(FakeClock& clock, UsbScsiCmd& device, int n)
{
    std::vector<int64_t> delays;
    for (int i = 0; i < n; ++i) {
        const int64_t before = clock.nowMicros();
        DeviceTime t{};
        EXPECT_TRUE(CmdGetTime(device, &t).isDone());
        delays.push_back(clock.nowMicros() - before);
    }
    return delays;
}

TEST(CommandLatency, EachCommandTakesTheMeanGiveOrTakeTheSpreadTheSameEveryRun)
{
    std::vector<int64_t> firstRun;
    for (int run = 0; run < 2; ++run) {
        FakeClock clock(kNoon);
        ScenarioMachine m("latency=3000:1000");
        ASSERT_TRUE(m.opened);
        const std::vector<int64_t> delays = getTimeDelays(clock, m.device, 400);
        int64_t sum = 0, lowest = delays[0], highest = delays[0];
        for (int64_t d : delays) {
            sum += d;
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
        }
        EXPECT_GE(lowest, 2000);
        EXPECT_LE(highest, 4000);
        // Spread over the whole range, centred on the mean.
        EXPECT_LT(lowest, 2100);
        EXPECT_GT(highest, 3900);
        EXPECT_NEAR(static_cast<double>(sum) / delays.size(), 3000.0, 100.0);
        if (run == 0)
            firstRun = delays;
        else
            EXPECT_EQ(delays, firstRun);
    }
}

TEST(CommandLatency, WithoutSpreadEveryCommandTakesTheMeanAndWithoutLatencyNoTime)
{
    const struct {
        const char* scenario;
        int64_t delay;
    } cases[] = {{"latency=2500", 2500}, {"latency=2500:0", 2500}, {"", 0}, {"latency=0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        FakeClock clock(kNoon);
        ScenarioMachine m(c.scenario);
        ASSERT_TRUE(m.opened);
        EXPECT_EQ(getTimeDelays(clock, m.device, 5), std::vector<int64_t>(5, c.delay));
    }
}

TEST(CommandLatency, ACommandTakesEffectOnlyOnceItHasArrived)
{
    // A get-time sent 1 ms before the PC's boundary arrives 2 ms after it:
    // the recorder (no offset) already counts the new second.
    {
        FakeClock clock(kNoon);
        ScenarioMachine m("latency=2000");
        ASSERT_TRUE(m.opened);
        ASSERT_EQ(clock.waitUntil(kNoon + kSecond - 1000), kNoon + kSecond - 1000);
        DeviceTime t{};
        ASSERT_TRUE(CmdGetTime(m.device, &t).isDone());
        const DeviceTime expected = pcclock::localTime(kNoon + kSecond);
        EXPECT_EQ(t.second, expected.second);
        EXPECT_EQ(t.minute, expected.minute);
    }
    // A set-time sent at the boundary starts its second when it arrives,
    // 2 ms later: the recorder is 2 ms behind.
    {
        FakeClock clock(kNoon + 300000);
        ScenarioMachine m("latency=2000");
        ASSERT_TRUE(m.opened);
        ASSERT_EQ(clock.waitUntil(kNoon + kSecond), kNoon + kSecond);
        const DeviceTime sent = pcclock::localTime(kNoon + kSecond);
        ASSERT_TRUE(CmdSetTime(m.device, &sent).isDone());
        EXPECT_EQ(clock.nowMicros(), kNoon + kSecond + 2000);
        EXPECT_EQ(m.recorder().clockOffsetMicros(), -2000);
    }
}

TEST(CommandLatency, BadLatencyTokensAreRefused)
{
    for (const char* bad : {"latency=", "latency=x", "latency=-5", "latency=3000:", "latency=1000:2000",
                            "latency=3000:1000:5", "latency=3ms"}) {
        SCOPED_TRACE(bad);
        sim::StorageStack stack;
        std::string error;
        EXPECT_FALSE(sim::applyScenario(stack, bad, &error));
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

}  // namespace
