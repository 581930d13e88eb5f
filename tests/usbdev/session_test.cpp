#include "disk_fixture.h"
#include "session.h"

#include <deque>

namespace usbdev::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Bulk endpoints in memory: packets the host sends, and what the device wrote
// back, with halts recorded in place. A reset() entry among the host's packets
// is the host's Bulk-Only Mass Storage Reset, counted in `resets` when the
// device reads past it.
class FakePipe : public BulkPipe {
public:
    std::deque<Bytes> toDevice;
    std::vector<Bytes> fromDevice;  // each write; halts are entries "HALT" (in) and "HALT-OUT"
    std::atomic<unsigned>* resets = nullptr;
    long readOut(uint8_t* buffer, size_t size) override
    {
        while (!toDevice.empty() && toDevice.front() == reset()) {
            toDevice.pop_front();
            ++*resets;
        }
        if (toDevice.empty())
            return -1;
        Bytes& p = toDevice.front();
        const size_t n = std::min(size, p.size());
        std::copy(p.begin(), p.begin() + n, buffer);
        p.erase(p.begin(), p.begin() + n);
        if (p.empty())
            toDevice.pop_front();
        return long(n);
    }
    long writeIn(const uint8_t* data, size_t size) override
    {
        fromDevice.emplace_back(data, data + size);
        return long(size);
    }
    void haltIn() override { fromDevice.push_back(halt()); }
    void haltOut() override { fromDevice.push_back(haltOutMark()); }
    static Bytes halt() { return {'H', 'A', 'L', 'T'}; }
    static Bytes haltOutMark() { return {'H', 'A', 'L', 'T', '-', 'O', 'U', 'T'}; }
    static Bytes reset() { return {'R', 'E', 'S', 'E', 'T'}; }
};

Bytes csw(uint32_t tag, uint32_t residue, CswStatus status)
{
    const auto c = makeCsw(tag, residue, status);
    return Bytes(c.begin(), c.end());
}

class SessionTest : public DiskTest {
protected:
    FakePipe pipe;
    std::atomic<unsigned> resets{0};
    Session session{pipe, disk, resets};
    std::vector<std::string> logLines;
    std::vector<uint32_t> slept;

    void SetUp() override
    {
        pipe.resets = &resets;
        session.onLog = [this](const std::string& l) { logLines.push_back(l); };
        session.sleepMs = [this](uint32_t ms) { slept.push_back(ms); };
    }
    void send(const Cbw& c, const Bytes& data = {})
    {
        pipe.toDevice.push_back(wrapperBytes(c));
        if (!data.empty())
            pipe.toDevice.push_back(data);
    }
    // The data stage of the last command: the writes before its status
    // wrapper, which is the last write.
    std::vector<Bytes> stageWrites() const
    {
        return std::vector<Bytes>(pipe.fromDevice.begin(), pipe.fromDevice.end() - 1);
    }
    Bytes imageBlocks(size_t first, size_t count) const
    {
        return Bytes(disk.image().begin() + long(first * 512), disk.image().begin() + long((first + count) * 512));
    }
};

Bytes inquiryData()
{
    uint8_t data[36] = {};
    sim::Recorder::answerInquiry(data, sizeof data, true);
    return Bytes(data, data + sizeof data);
}


TEST_F(SessionTest, ShortAnswerFillsTheDataStageAndReportsTheResidue)
{
    Cbw login = management(0x07, {'0', '0', '0', '0', '0', '0'});
    login.tag = 0x11223344;
    send(login);
    ASSERT_TRUE(session.serveOne());
    Bytes stage(16, 0);
    stage[0] = 1;
    ASSERT_EQ(pipe.fromDevice.size(), 2u);
    EXPECT_EQ(pipe.fromDevice[0], stage);
    EXPECT_EQ(pipe.fromDevice[1], csw(0x11223344, 15, CswStatus::Passed));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("cdb=fa5566fe073030303030300000000000 dir=in len=16 in=01 status=0 residue=15"),
              std::string::npos)
        << logLines[0];
}

TEST_F(SessionTest, DataOutIsTakenWholeBeforeTheStatus)
{
    Bytes data(1024, 0x5A);
    send(cbw({0x2A, 0, 0, 0, 0, 3, 0, 0, 2, 0}, 1024, false, 9));
    // The host's data arrives in packets of its own size.
    pipe.toDevice.push_back(Bytes(data.begin(), data.begin() + 512));
    pipe.toDevice.push_back(Bytes(data.begin() + 512, data.end()));
    ASSERT_TRUE(session.serveOne());
    ASSERT_EQ(pipe.fromDevice.size(), 1u);
    EXPECT_EQ(pipe.fromDevice[0], csw(9, 0, CswStatus::Passed));
    EXPECT_EQ(Bytes(disk.image().begin() + 3 * 512, disk.image().begin() + 5 * 512), data);
    EXPECT_TRUE(pipe.toDevice.empty());
}

TEST_F(SessionTest, FailedDataInCommandSendsZerosAndAFailedStatus)
{
    send(cbw({0xFA, 0x55, 0x66, 0x0C}, 16, true, 3));
    ASSERT_TRUE(session.serveOne());
    ASSERT_EQ(pipe.fromDevice.size(), 2u);
    EXPECT_EQ(pipe.fromDevice[0], Bytes(16, 0));
    EXPECT_EQ(pipe.fromDevice[1], csw(3, 16, CswStatus::Failed));
}

TEST_F(SessionTest, StallHaltsBulkInThenFails)
{
    Fault stall;
    stall.kind = FaultKind::Stall;
    disk.addFault(stall);
    send(management(0x08));
    ASSERT_TRUE(session.serveOne());
    ASSERT_EQ(pipe.fromDevice.size(), 2u);
    EXPECT_EQ(pipe.fromDevice[0], FakePipe::halt());
    EXPECT_EQ(pipe.fromDevice[1], csw(7, 16, CswStatus::Failed));
}

TEST_F(SessionTest, LateAnswerIsSentUnlessTheHostResetMeanwhile)
{
    Fault late;
    late.kind = FaultKind::Delay;
    late.delayMs = 120;
    late.count = 2;
    disk.addFault(late);
    send(management(0x04));
    ASSERT_TRUE(session.serveOne());
    EXPECT_EQ(slept, (std::vector<uint32_t>{50, 50, 20}));
    ASSERT_EQ(pipe.fromDevice.size(), 2u);
    EXPECT_EQ(pipe.fromDevice[1], csw(7, 15, CswStatus::Passed));

    // The host gives up and resets while the answer is held back.
    pipe.fromDevice.clear();
    session.sleepMs = [this](uint32_t) { ++resets; };
    send(management(0x04));
    ASSERT_TRUE(session.serveOne());
    EXPECT_TRUE(pipe.fromDevice.empty()) << "nothing of the dropped answer reaches the next command";
    EXPECT_NE(logLines.back().find("dropped="), std::string::npos);
}

TEST_F(SessionTest, InvalidWrapperHaltsAndEndpointLossEndsTheCycle)
{
    pipe.toDevice.push_back(Bytes(30, 0x55));
    ASSERT_TRUE(session.serveOne());
    EXPECT_EQ(pipe.fromDevice, std::vector<Bytes>{FakePipe::halt()});
    // Data-out that never comes: the endpoint went away.
    send(cbw({0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 512, false));
    EXPECT_FALSE(session.serveOne());
    EXPECT_FALSE(session.serveOne()) << "no wrapper at all";
}

TEST_F(SessionTest, UnplugComesAfterTheStatusIsSent)
{
    Fault unplug;
    unplug.kind = FaultKind::UnplugAfter;
    unplug.which = sim::CommandSelector::vendorOperation(0x01);
    disk.addFault(unplug);
    size_t writesAtUnplug = 0;
    session.onUnplug = [&] { writesAtUnplug = pipe.fromDevice.size(); };
    send(cbw({0xFA, 0x55, 0x66, 0x01}, 16, true));
    ASSERT_TRUE(session.serveOne());
    EXPECT_EQ(writesAtUnplug, 2u);
    EXPECT_EQ(pipe.fromDevice[1], csw(7, 0, CswStatus::Passed));
}

TEST_F(SessionTest, HugeDataInLengthSendsWhatTheDeviceHasThenHalts)
{
    // The host declares 4 GiB; the device has a few bytes (or, for the probe,
    // as much as it answers at once) and must neither allocate nor pad 4 GiB.
    constexpr uint32_t kHuge = 0xFFFFFFFF;
    const Bytes inquiry = inquiryData();
    const Bytes probe = run(cbw({0xFA, 0x55, 0x66, 0x01}, ScsiDisk::kMaxDataIn, true)).dataIn;
    ASSERT_EQ(probe.size(), ScsiDisk::kMaxDataIn);
    struct Case {
        const char* what;
        Cbw command;
        Bytes data;
    } cases[] = {
        {"inquiry", cbw({0x12, 0, 0, 0, 36, 0}, kHuge, true), inquiry},
        {"vendor probe", cbw({0xFA, 0x55, 0x66, 0x01}, kHuge, true), probe},
        {"vendor management", management(0x0A), Bytes{}},
    };
    // The police number's first part: an answer that, unlike the clock's,
    // is the same each time it is asked for.
    cases[2].command.dataLength = kHuge;
    cases[2].data = run(management(0x0A)).dataIn;
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        pipe.fromDevice.clear();
        send(k.command);
        ASSERT_TRUE(session.serveOne());
        ASSERT_GE(pipe.fromDevice.size(), 2u);
        const std::vector<Bytes> stage = stageWrites();
        ASSERT_EQ(stage.back(), FakePipe::halt());
        Bytes sent;
        for (size_t i = 0; i + 1 < stage.size(); ++i) {
            EXPECT_LE(stage[i].size(), Session::kStagePiece);
            sent.insert(sent.end(), stage[i].begin(), stage[i].end());
        }
        EXPECT_EQ(sent, k.data);
        EXPECT_EQ(pipe.fromDevice.back(), csw(7, kHuge - uint32_t(k.data.size()), CswStatus::Passed));
    }
}

TEST_F(SessionTest, PaddingGoesOutInWholePacketPieces)
{
    const uint32_t length = 3 * Session::kStagePiece + 1000;
    send(cbw({0x12, 0, 0, 0, 36, 0}, length, true));
    ASSERT_TRUE(session.serveOne());
    const std::vector<Bytes> stage = stageWrites();
    ASSERT_EQ(stage.size(), 4u);
    Bytes expected(length, 0);
    const Bytes inquiry = inquiryData();
    std::copy(inquiry.begin(), inquiry.end(), expected.begin());
    Bytes sent;
    for (size_t i = 0; i < stage.size(); ++i) {
        if (i + 1 < stage.size()) {
            EXPECT_EQ(stage[i].size(), Session::kStagePiece) << "piece " << i << " ends the transfer early";
        }
        sent.insert(sent.end(), stage[i].begin(), stage[i].end());
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(pipe.fromDevice.back(), csw(7, length - 36, CswStatus::Passed));
}

// Where the wrapper and the command block disagree on the data stage, the
// device answers a phase error (after sending at most the host's length, and
// halting a data-in stage it cannot fill), and the next command is in step.
TEST_F(SessionTest, WrapperAndBlockDisagreeingIsAPhaseError)
{
    const Bytes written(512, 0xA5);
    const Bytes before = imageBlocks(10, 2);
    const Bytes inquiry = inquiryData();
    struct Case {
        const char* what;
        Cbw command;
        Bytes hostSends;
        std::vector<Bytes> stage;  // the device's writes before the status
        uint32_t residue;
    } cases[] = {
        {"read of 2 blocks, host expects 1", cbw({0x28, 0, 0, 0, 0, 10, 0, 0, 2, 0}, 512, true), {}, {imageBlocks(10, 1)}, 0},
        {"inquiry of 36, host expects 16", cbw({0x12, 0, 0, 0, 36, 0}, 16, true), {}, {Bytes(inquiry.begin(), inquiry.begin() + 16)}, 0},
        {"inquiry, host expects no data", cbw({0x12, 0, 0, 0, 36, 0}, 0, false), {}, {}, 0},
        {"write, host expects data in", cbw({0x2A, 0, 0, 0, 0, 10, 0, 0, 1, 0}, 512, true), {}, {FakePipe::halt()}, 512},
        {"write of 2 blocks, host sends 1", cbw({0x2A, 0, 0, 0, 0, 10, 0, 0, 2, 0}, 512, false), written, {}, 0},
        {"read, host sends data", cbw({0x28, 0, 0, 0, 0, 10, 0, 0, 1, 0}, 512, false), written, {}, 512},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        pipe.fromDevice.clear();
        k.command.tag = 21;
        send(k.command, k.hostSends);
        ASSERT_TRUE(session.serveOne());
        ASSERT_FALSE(pipe.fromDevice.empty());
        EXPECT_EQ(stageWrites(), k.stage);
        EXPECT_EQ(pipe.fromDevice.back(), csw(21, k.residue, CswStatus::PhaseError));
        pipe.fromDevice.clear();
        send(cbw({0x00, 0, 0, 0, 0, 0}, 0, false, 22));
        ASSERT_TRUE(session.serveOne());
        EXPECT_EQ(pipe.fromDevice, std::vector<Bytes>{csw(22, 0, CswStatus::Passed)});
    }
    Bytes expected = written;
    expected.insert(expected.end(), before.begin() + 512, before.end());
    EXPECT_EQ(imageBlocks(10, 2), expected) << "the short write lands as far as it went, nothing else was written";
}

TEST_F(SessionTest, DataOutOverTheLimitIsRefusedAndTheNextWrapperIsACommand)
{
    const Bytes before = imageBlocks(0, 4);
    send(cbw({0x2A, 0, 0, 0, 0, 0, 0, 0x20, 0, 0}, 0xFFFFFFFF, false, 30));
    // The host's reset recovery follows the halt; then its next command.
    pipe.toDevice.push_back(FakePipe::reset());
    send(cbw({0x00, 0, 0, 0, 0, 0}, 0, false, 31));
    ASSERT_TRUE(session.serveOne());
    ASSERT_TRUE(session.serveOne());
    EXPECT_EQ(pipe.fromDevice, (std::vector<Bytes>{FakePipe::haltOutMark(), csw(30, 0xFFFFFFFF, CswStatus::PhaseError),
                                                   csw(31, 0, CswStatus::Passed)}));
    EXPECT_EQ(imageBlocks(0, 4), before);
}

TEST_F(SessionTest, ResetDuringDataOutMakesTheNextPacketACommand)
{
    const Bytes before = imageBlocks(3, 2);
    send(cbw({0x2A, 0, 0, 0, 0, 3, 0, 0, 2, 0}, 1024, false, 40));
    pipe.toDevice.push_back(Bytes(512, 0x77));
    // The host gives up half-way, resets, and sends its next command.
    pipe.toDevice.push_back(FakePipe::reset());
    send(cbw({0x00, 0, 0, 0, 0, 0}, 0, false, 41));
    ASSERT_TRUE(session.serveOne());
    EXPECT_TRUE(pipe.fromDevice.empty()) << "no status for the abandoned command";
    EXPECT_NE(logLines.back().find("dropped=\"reset during the data-out\""), std::string::npos) << logLines.back();
    ASSERT_TRUE(session.serveOne());
    EXPECT_EQ(pipe.fromDevice, std::vector<Bytes>{csw(41, 0, CswStatus::Passed)});
    EXPECT_EQ(imageBlocks(3, 2), before) << "half a write never reaches the disk";
    EXPECT_TRUE(pipe.toDevice.empty());
}

}  // namespace
}  // namespace usbdev::test
