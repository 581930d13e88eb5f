// The recorder's fault plan: its words in both spellings, what its faults
// match, and the same fault shown by both front ends (the USB device's disk
// and the simulated storage stack).
#include "disk_fixture.h"

#include "PassThrough.h"
#include "fault_plan.h"
#include "scenario.h"
#include "storage_stack.h"

#include <gtest/gtest.h>

#include <cstring>

namespace usbdev::test {
namespace {

using sim::CommandSelector;
using sim::parseFault;

bool sameSelector(const CommandSelector& a, const CommandSelector& b)
{
    return a.kind == b.kind && a.operation == b.operation && a.subOperation == b.subOperation;
}

TEST(FaultWords, ReadEveryKindAndItsOptions)
{
    Fault f;
    std::string error;
    ASSERT_TRUE(parseFault("check-condition op=fe sub=07 sense=02/04/01 count=2", &f, &error)) << error;
    EXPECT_EQ(f.kind, FaultKind::CheckCondition);
    EXPECT_TRUE(sameSelector(f.which, CommandSelector::management(0x07)));
    EXPECT_EQ(f.sense, (Sense{0x02, 0x04, 0x01}));
    EXPECT_EQ(f.count, 2);

    ASSERT_TRUE(parseFault("check-condition", &f, &error)) << error;
    EXPECT_EQ(f.sense, sim::kInternalTargetFailure);
    EXPECT_TRUE(sameSelector(f.which, CommandSelector::anyVendor())) << "vendor blocks only without 'any'";

    ASSERT_TRUE(parseFault("unit-attention any", &f, &error)) << error;
    EXPECT_EQ(f.kind, FaultKind::UnitAttention);
    EXPECT_TRUE(sameSelector(f.which, CommandSelector::any()));
    EXPECT_EQ(f.sense, sim::kUnitAttention);

    ASSERT_TRUE(parseFault("short sub=08 bytes=3 count=always", &f, &error)) << error;
    EXPECT_EQ(f.kind, FaultKind::Short);
    EXPECT_TRUE(sameSelector(f.which, (CommandSelector{CommandSelector::Kind::Vendor, -1, 0x08})));
    EXPECT_EQ(f.bytes, 3u);
    EXPECT_EQ(f.count, sim::kEveryTime);

    ASSERT_TRUE(parseFault("check-condition inquiry", &f, &error)) << error;
    EXPECT_TRUE(sameSelector(f.which, CommandSelector::inquiry()));
    ASSERT_TRUE(parseFault("check-condition probe", &f, &error)) << error;
    EXPECT_TRUE(sameSelector(f.which, CommandSelector::vendorOperation(0x01)));

    ASSERT_TRUE(parseFault("delay ms=2500 op=fe sub=08", &f, &error)) << error;
    EXPECT_EQ(f.kind, FaultKind::Delay);
    EXPECT_EQ(f.delayMs, 2500u);
    ASSERT_TRUE(parseFault("stall", &f, &error)) << error;
    EXPECT_EQ(f.kind, FaultKind::Stall);
    ASSERT_TRUE(parseFault("unplug-after op=01", &f, &error)) << error;
    EXPECT_EQ(f.kind, FaultKind::UnplugAfter);
    EXPECT_TRUE(sameSelector(f.which, CommandSelector::vendorOperation(0x01)));
}

// The fault lines the test bed sends to its devices keep their meaning.
TEST(FaultWords, TheTestBedsLines)
{
    const struct {
        const char* line;
        FaultKind kind;
        CommandSelector which;
        Sense sense;
        int count;
    } cases[] = {
        {"unplug-after op=01", FaultKind::UnplugAfter, CommandSelector::vendorOperation(0x01), sim::kInternalTargetFailure, 1},
        {"check-condition op=fe sense=05/24/00 count=6", FaultKind::CheckCondition,
         CommandSelector::vendorOperation(0xFE), sim::kIllegalRequest, 6},
        {"check-condition op=fe sub=07 sense=04/44/00 count=2", FaultKind::CheckCondition,
         CommandSelector::management(0x07), sim::kInternalTargetFailure, 2},
        {"check-condition op=fe sub=08 sense=05/24/00 count=3", FaultKind::CheckCondition,
         CommandSelector::management(0x08), sim::kIllegalRequest, 3},
        {"unit-attention op=fe sub=01", FaultKind::UnitAttention, CommandSelector::management(0x01), sim::kUnitAttention, 1},
        {"delay ms=9000 op=fe sub=08", FaultKind::Delay, CommandSelector::management(0x08), sim::kInternalTargetFailure, 1},
        {"stall op=fe sub=07", FaultKind::Stall, CommandSelector::management(0x07), sim::kInternalTargetFailure, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Fault f;
        std::string error;
        ASSERT_TRUE(parseFault(c.line, &f, &error)) << error;
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_TRUE(sameSelector(f.which, c.which));
        EXPECT_EQ(f.sense, c.sense);
        EXPECT_EQ(f.count, c.count);
        if (c.kind == FaultKind::Delay) {
            EXPECT_EQ(f.delayMs, 9000u);
        }
    }
}

TEST(FaultWords, RefuseWhatTheyDoNotKnow)
{
    for (const char* line : {"", "explode", "stall op=1ff", "stall op=", "delay ms=-1", "stall count=0",
                             "check-condition sense=05/20", "stall sense=05/20/00", "stall colour=red",
                             "check-condition bytes=3", "short bytes=x", "check-condition inquiry op=fe",
                             "unit-attention sense=06/28/00"}) {
        Fault f;
        std::string error;
        EXPECT_FALSE(parseFault(line, &f, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

// The simulated recorder's scenario keys are a shorter spelling of the same faults.
TEST(FaultWords, ScenarioKeysAreTheSameFaults)
{
    const struct {
        const char* key;
        const char* value;
        const char* words;
    } cases[] = {
        {"check", "07", "check-condition op=fe sub=07 sense=05/24/00 count=always"},
        {"unit-attention", "any", "unit-attention any"},
        {"unit-attention-always", "probe", "unit-attention probe count=always"},
        {"short", "08:3", "short op=fe sub=08 bytes=3 count=always"},
        {"short", "inquiry", "short inquiry count=always"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        Fault fromKey, fromWords;
        bool valid = false;
        std::string error;
        ASSERT_TRUE(sim::parseFaultKey(c.key, c.value, &fromKey, &valid));
        ASSERT_TRUE(valid);
        ASSERT_TRUE(parseFault(c.words, &fromWords, &error)) << error;
        EXPECT_EQ(fromKey.kind, fromWords.kind);
        EXPECT_TRUE(sameSelector(fromKey.which, fromWords.which));
        EXPECT_EQ(sim::refusalSense(fromKey), sim::refusalSense(fromWords));
        EXPECT_EQ(fromKey.bytes, fromWords.bytes);
        EXPECT_EQ(fromKey.count, fromWords.count);
    }
    Fault f;
    bool valid = true;
    EXPECT_FALSE(sim::parseFaultKey("fault", "stall", &f, &valid)) << "not a scenario key";
    for (const char* value : {"7", "", "zz", "07:x", "07:"}) {
        EXPECT_TRUE(sim::parseFaultKey("short", value, &f, &valid));
        EXPECT_FALSE(valid) << value;
    }
}

TEST(FaultPlan, SelectorsAndCounts)
{
    const uint8_t login[16] = {0xFA, 0x55, 0x66, 0xFE, 0x07};
    const uint8_t getTime[16] = {0xFA, 0x55, 0x66, 0xFE, 0x08};
    const uint8_t probe[16] = {0xFA, 0x55, 0x66, 0x01};
    const uint8_t tur[16] = {0x00};
    const uint8_t inquiry[16] = {0x12, 0, 0, 0, 36};
    const struct {
        CommandSelector which;
        bool login, getTime, probe, tur, inquiry;
    } cases[] = {
        {CommandSelector::management(0x07), true, false, false, false, false},
        {CommandSelector::vendorOperation(0x01), false, false, true, false, false},
        {CommandSelector::anyVendor(), true, true, true, false, false},
        {CommandSelector::inquiry(), false, false, false, false, true},
        {CommandSelector::any(), true, true, true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.which.matches(login), c.login);
        EXPECT_EQ(c.which.matches(getTime), c.getTime);
        EXPECT_EQ(c.which.matches(probe), c.probe);
        EXPECT_EQ(c.which.matches(tur), c.tur);
        EXPECT_EQ(c.which.matches(inquiry), c.inquiry);
    }

    sim::FaultPlan plan;
    Fault twice;
    twice.which = CommandSelector::management(0x07);
    twice.count = 2;
    Fault shortAnswer;
    shortAnswer.kind = FaultKind::Short;
    shortAnswer.count = sim::kEveryTime;
    plan.add(twice);
    plan.add(shortAnswer);
    Fault got;
    EXPECT_FALSE(plan.take(login, sim::kindBit(FaultKind::Stall), &got)) << "only the kinds asked for";
    EXPECT_TRUE(plan.take(login, sim::kRefusals, &got));
    EXPECT_TRUE(plan.take(login, sim::kRefusals, &got));
    EXPECT_FALSE(plan.take(login, sim::kRefusals, &got)) << "used up";
    EXPECT_EQ(plan.pending(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(plan.take(getTime, sim::kAllFaultKinds, &got) && got.kind == FaultKind::Short);
    EXPECT_EQ(plan.pending(), 1u) << "count=always stays";

    plan.scriptStatus(0x03, 0x00);
    plan.scriptStatus(0x03, 0x05);
    uint8_t status = 0xFF;
    EXPECT_FALSE(plan.takeStatus(0x07, &status));
    EXPECT_TRUE(plan.takeStatus(0x03, &status) && status == 0x00);
    EXPECT_TRUE(plan.takeStatus(0x03, &status) && status == 0x05);
    EXPECT_FALSE(plan.takeStatus(0x03, &status));
}

// One command through the simulated storage stack: SCSI status and sense key
// of what came back (native request record, 24 sense bytes asked for).
struct StackReply {
    uint8_t status = 0xFF, senseKey = 0xFF;
};

StackReply throughStack(sim::StorageStack& stack, HANDLE h, const uint8_t* cdb, uint8_t cdbLength)
{
    PassThroughRequest r{};
    r.header.Length = sizeof(ScsiPassThroughHeader);
    r.header.TargetId = scsi::kTargetId;
    r.header.CdbLength = cdbLength;
    r.header.SenseInfoLength = scsi::kSenseRequested;
    r.header.DataIn = scsi::kDataIn;
    r.header.DataTransferLength = 36;
    r.header.TimeOutValue = scsi::kTimeoutDataIn;
    r.header.DataBufferOffset = scsi::kDataOffset;
    r.header.SenseInfoOffset = scsi::kSenseOffset;
    std::memcpy(r.header.Cdb, cdb, cdbLength);
    DWORD returned = 0;
    EXPECT_EQ(stack.deviceIoControl(h, scsi::kIoctlPassThrough, &r, sizeof r.header, &r, sizeof r, &returned,
                                    nullptr),
              1);
    StackReply reply;
    reply.status = r.header.ScsiStatus;
    reply.senseKey = r.header.SenseInfoLength > 2 ? r.sense[2] : 0;
    return reply;
}

// A unit attention for any command, as both front ends show it: INQUIRY is
// answered, the condition goes to the next command, once.
TEST(FaultPlan, UnitAttentionSparesInquiryOnBothFrontEnds)
{
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    const uint8_t probe[16] = {0xFA, 0x55, 0x66, 0x01};
    Fault ua;
    std::string error;
    ASSERT_TRUE(parseFault("unit-attention any", &ua, &error)) << error;

    // The USB device.
    sim::Recorder recorder;
    ScsiDisk disk(recorder, makeFatImage(64));
    disk.addFault(ua);
    EXPECT_EQ(disk.execute(cbw({0x12, 0, 0, 0, 36, 0}, 36, true), {}).status, CswStatus::Passed);
    EXPECT_EQ(disk.execute(cbw({0x03, 0, 0, 0, 18, 0}, 18, true), {}).status, CswStatus::Passed)
        << "REQUEST SENSE is not failed either";
    const Outcome failed = disk.execute(cbw({0xFA, 0x55, 0x66, 0x01}, 16, true), {});
    EXPECT_EQ(failed.status, CswStatus::Failed);
    EXPECT_EQ(disk.pendingSense(), sim::kUnitAttention);
    EXPECT_EQ(disk.execute(cbw({0xFA, 0x55, 0x66, 0x01}, 16, true), {}).status, CswStatus::Passed);

    // The simulated storage stack, with the same fault given as a scenario token.
    sim::StorageStack stack;
    ASSERT_TRUE(sim::applyScenario(stack, "recorder=E,fault=unit-attention any", &error)) << error;
    HANDLE h = stack.createFile("\\\\.\\E:", 0xC0000000, 3, nullptr, 3, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    StackReply r = throughStack(stack, h, inquiry, 6);
    EXPECT_EQ(r.status, scsi::kStatusGood);
    r = throughStack(stack, h, probe, 16);
    EXPECT_EQ(r.status, scsi::kStatusCheckCondition);
    EXPECT_EQ(r.senseKey, scsi::kKeyUnitAttention);
    EXPECT_EQ(throughStack(stack, h, probe, 16).status, scsi::kStatusGood);
}

// Short answers and scripted statuses, which both front ends also share.
TEST(FaultPlan, ShortAnswerAndScriptedStatusOnTheUsbDevice)
{
    sim::Recorder recorder;
    ScsiDisk disk(recorder, makeFatImage(64));
    Fault f;
    std::string error;
    ASSERT_TRUE(parseFault("short sub=08 bytes=3", &f, &error)) << error;
    disk.addFault(f);
    const Outcome cut = disk.execute(management(0x08), {});
    EXPECT_EQ(cut.status, CswStatus::Passed);
    ASSERT_EQ(cut.dataIn.size(), 3u);
    EXPECT_EQ(cut.dataIn[0], 1);
    EXPECT_EQ(disk.execute(management(0x08), {}).dataIn.size(), 8u) << "once";

    disk.scriptStatus(0x07, 0x00);
    EXPECT_EQ(disk.execute(management(0x07, {'0', '0', '0', '0', '0', '0'}), {}).dataIn,
              std::vector<uint8_t>{0x00});
    EXPECT_EQ(recorder.loginCount, 1) << "carried out; only its status byte was replaced";
    EXPECT_EQ(disk.execute(management(0x07, {'0', '0', '0', '0', '0', '0'}), {}).dataIn,
              std::vector<uint8_t>{0x01});
}

}  // namespace
}  // namespace usbdev::test
