// time sync and time check against recorders whose clocks the scenario puts
// ahead or behind: the measured offsets, and where the recorders' clocks end up.
#include "cli_fixture.h"

#include "pc_clock.h"

#include <ostream>


namespace clitest {
namespace {

class Clock : public CliTest {
protected:
    void SetUp() override { env.variables["KORVANE_PASSWORD"] = "000000"; }
};

TEST_F(Clock, TimeCheckMeasuresTheScenarioOffset)
{
    machine("recorder=E:1:000000:250,recorder=G:1:000000:-1300,recorder=K:2:000000:0,recorder=M:1:000000:3600000");
    EXPECT_EQ(run({"--all", "--json", "time", "check"}), 0) << env.errText;
    const nlohmann::json doc = json();
    ASSERT_EQ(doc.size(), 4u);
    const int expected[] = {250, -1300, 0, 3600000};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(doc[i]["offset_ms"], expected[i]) << doc[i]["where"];
    // Nothing was set.
    EXPECT_TRUE(managementCalls(kSubSetTime).empty());
}

TEST_F(Clock, TimeCheckOfASlowRecorder)
{
    machine("clock=420");
    holdGetTimeMs = 4;  // every answer takes 4 ms
    const int64_t start = pcclock::nowMicros();
    EXPECT_EQ(run({"--json", "time", "check"}), 0) << env.errText;
    // Within half an answer's time.
    EXPECT_NEAR(json()[0]["offset_ms"].get<double>(), 420, 2);
    // Not held to closer readings than it can give (which would run to the five-second limit).
    EXPECT_LT(pcclock::nowMicros() - start, 4900000);
}

TEST_F(Clock, AlignedSyncPutsTheRecorderOnThePcsSecond)
{
    machine("clock=-700");
    EXPECT_EQ(run({"--json", "time", "sync"}), 0) << env.errText;
    const nlohmann::json r = json()[0];
    EXPECT_EQ(r["aligned"], true);
    EXPECT_EQ(stack.recorder('G')->clockOffsetMicros(), 0);
    // The command arrived on the PC clock's next second boundary.
    ASSERT_EQ(setTimeArrivals.size(), 1u);
    EXPECT_EQ(setTimeArrivals[0], testclock::kSomeNoonMicros + 1000000);
    // What it reports is what the recorder's clock is.
    EXPECT_EQ(r["offset_ms"], 0);
    // The time sent is the PC's second that began at the boundary.
    const std::vector<sim::Call> set = managementCalls(kSubSetTime);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(cdbBytes(set[0], 0, 4), (std::vector<uint8_t>{0xFA, 0x55, 0x66, 0xFE, 0x03}));
    const DeviceTime next = pcclock::localTime(testclock::kSomeNoonMicros + 1000000);
    EXPECT_EQ(cdbBytes(set[0], 9, 11), (std::vector<uint8_t>{static_cast<uint8_t>(next.hour),
                                                             static_cast<uint8_t>(next.minute),
                                                             static_cast<uint8_t>(next.second)}));
    EXPECT_EQ(r["time"].get<std::string>().size(), 19u);
}

TEST_F(Clock, AnAlignedSetTimeHeldUpIsSentAgainAtTheNextBoundary)
{
    machine("recorder=E,recorder=G");
    holdFirstSetTimeMs = 30;
    EXPECT_EQ(run({"--all", "--json", "time", "sync"}), 0) << env.errText;
    // E's answer came 30 ms late, G's command waited behind it but was not itself
    // held up: E alone is sent again, a second later.
    ASSERT_EQ(setTimeArrivals.size(), 3u);
    EXPECT_EQ((std::vector<char>{'E', 'G', 'E'}),
              [&] {
                  std::vector<char> letters;
                  for (const sim::Call& c : managementCalls(kSubSetTime))
                      letters.push_back(c.letter);
                  return letters;
              }());
    EXPECT_EQ(setTimeArrivals, (std::vector<int64_t>{testclock::kSomeNoonMicros + 1000000,
                                                     testclock::kSomeNoonMicros + 1030000,
                                                     testclock::kSomeNoonMicros + 2000000}));
    EXPECT_EQ(stack.recorder('E')->clockOffsetMicros(), 0);
}

TEST_F(Clock, UnalignedSyncLeavesTheRecorderBehindByThePartOfTheSecondPassed)
{
    machine("clock=2500");
    clock.advance(300000);  // 0.6 s into the second
    EXPECT_EQ(run({"--json", "time", "sync", "--no-align"}), 0) << env.errText;
    const nlohmann::json r = json()[0];
    EXPECT_EQ(r["aligned"], false);
    ASSERT_EQ(setTimeArrivals.size(), 1u);
    EXPECT_EQ(setTimeArrivals[0], testclock::kSomeNoonMicros + 600000);
    // The recorder lost the part of the second that had passed when the command arrived.
    EXPECT_EQ(stack.recorder('G')->clockOffsetMicros(), -600000);
    EXPECT_EQ(r["offset_ms"], -600);
}

TEST_F(Clock, SyncOfAllLogsInEveryRecorderFirstThenSetsThemAtOneBoundary)
{
    machine("recorder=E:1:000000:-5000,recorder=F:2:000000:800,recorder=G::WRONG1:300,recorder=H:1:000000:-90");
    EXPECT_EQ(run({"--all", "--json", "time", "sync"}), 1) << env.errText;
    const nlohmann::json doc = json();
    ASSERT_EQ(doc.size(), 4u);
    EXPECT_EQ(doc[2]["code"], 1);  // G refused the password and was left as it was
    EXPECT_EQ(offsetMs('G'), 300);
    for (char letter : {'E', 'F', 'H'})
        EXPECT_EQ(stack.recorder(letter)->clockOffsetMicros(), 0) << letter;
    // Every log-in before the first set-time; then one set-time for each
    // recorder logged in, all at one boundary.
    std::vector<int> order;
    for (const auto& m : management())
        if (m.second == kSubLogin || m.second == kSubSetTime)
            order.push_back(m.second);
    EXPECT_EQ(order,
              (std::vector<int>{kSubLogin, kSubLogin, kSubLogin, kSubLogin, kSubSetTime, kSubSetTime, kSubSetTime}));
    EXPECT_EQ(setTimeArrivals, std::vector<int64_t>(3, testclock::kSomeNoonMicros + 1000000));
    for (size_t i : {0u, 1u, 3u}) {
        EXPECT_EQ(doc[i]["code"], 0);
        EXPECT_EQ(doc[i]["offset_ms"], 0);
    }
}

TEST_F(Clock, ARecorderWithoutAValidTimeIsReported)
{
    // The first get-time answers "not valid" (status 0 or 2).
    machine("status=08:00");
    EXPECT_EQ(run({"time", "check"}), 4);
    EXPECT_NE(env.errText.find("gave no valid time (status 0)"), std::string::npos) << env.errText;
    stack.scriptStatus(0x08, 0x02);
    EXPECT_EQ(run({"time", "check"}), 4);
    EXPECT_NE(env.errText.find("gave no valid time (status 2)"), std::string::npos) << env.errText;
}

// A get-time the recorder answers with status 0 is its answer, not a failed
// transfer; one the stack refuses is a failed transfer.
struct ReadCase {
    const char* scenario;
    const char* command;  // "get" or "check"
    const char* sentence;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.scenario << " time " << c.command; }

class ClockRead : public Clock, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ClockRead, NoValidTimeIsToldApartFromAFailedTransfer)
{
    const ReadCase& c = GetParam();
    machine(c.scenario);
    EXPECT_EQ(run({"time", c.command}), 4);
    EXPECT_EQ(env.errText.rfind(c.sentence, 0), 0u) << env.errText;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockRead,
    ::testing::Values(ReadCase{"status=08:00", "get", "korvane-cli: G: the recorder gave no valid time (status 0)"},
                      ReadCase{"status=08:00", "check", "korvane-cli: G: the recorder gave no valid time (status 0)"},
                      ReadCase{"check=08", "get", "korvane-cli: G: reading the clock failed"},
                      ReadCase{"check=08", "check", "korvane-cli: G: reading the clock failed"}));

}  // namespace
}  // namespace clitest
