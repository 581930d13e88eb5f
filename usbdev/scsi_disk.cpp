#include "scsi_disk.h"

#include "VendorCdb.h"
#include "hex_bytes.h"
#include "vendor_answer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace usbdev {
namespace {

using namespace sim;

constexpr uint8_t kTestUnitReady = scsi::kOpTestUnitReady;
constexpr uint8_t kRequestSense = scsi::kOpRequestSense;
constexpr uint8_t kInquiry = scsi::kOpInquiry;
constexpr uint8_t kModeSense6 = 0x1A;
constexpr uint8_t kStartStopUnit = 0x1B;
constexpr uint8_t kPreventAllow = 0x1E;
constexpr uint8_t kReadFormatCapacities = 0x23;
constexpr uint8_t kReadCapacity10 = 0x25;
constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kSynchronizeCache10 = 0x35;
constexpr uint8_t kModeSense10 = 0x5A;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The caching page (08h): no write cache, nothing to flush.
constexpr uint8_t kCachingPage[20] = {0x08, 0x12};

}  // namespace

ScsiDisk::ScsiDisk(sim::Recorder& recorder, std::vector<uint8_t> image)
    : m_recorder(recorder), m_image(std::move(image))
{
}

void ScsiDisk::addFault(const Fault& f)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.add(f);
}

void ScsiDisk::scriptStatus(uint8_t subOperation, uint8_t status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.scriptStatus(subOperation, status);
}

void ScsiDisk::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_powerOnAttention = false;
}

void ScsiDisk::armPowerOnAttention()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_powerOnAttention = true;
}

Sense ScsiDisk::pendingSense() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sense;
}

bool ScsiDisk::addRecorderFault(const std::string& words, std::string* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return sim::applyRecorderFault(words, m_recorder, error);
}

void ScsiDisk::resetRecorder()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recorder.resetToFactory();
}

void ScsiDisk::setClock(const DeviceTime& t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recorder.setClock(t);
}

std::string ScsiDisk::stateText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceTime t = m_recorder.now();
    char clock[64];
    std::snprintf(clock, sizeof clock, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string s;
    s += "password=" + kvhex::bytes(m_recorder.password.data(), m_recorder.password.size()) + "\n";
    s += "police_number=" + kvhex::bytes(m_recorder.policeNumber.data(), m_recorder.policeNumber.size()) + "\n";
    s += std::string("clock=") + clock + "\n";
    // The recorder's clock minus this machine's, in whole seconds.
    s += "clock_offset=" + std::to_string(static_cast<long long>(secondsOfLocal(t) - std::time(nullptr))) + "\n";
    s += "udisk_mode=" + std::to_string(m_recorder.uDiskMode ? 1 : 0) + "\n";
    s += "logins=" + std::to_string(m_recorder.loginCount) + "\n";
    s += "prevent_removal=" + std::to_string(m_preventRemoval ? 1 : 0) + "\n";
    s += "commands=" + std::to_string(m_commands) + "\n";
    s += "faults_pending=" + std::to_string(m_faults.pending()) + "\n";
    return s;
}

Outcome ScsiDisk::fail(const Sense& s)
{
    m_sense = s;
    Outcome o;
    o.status = CswStatus::Failed;
    return o;
}

Outcome ScsiDisk::execute(const Cbw& cbw, const std::vector<uint8_t>& dataOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_commands;
    Outcome o = executeLocked(cbw, dataOut);
    // Never more than the host asked for, and nothing when it sends instead.
    // Either is a disagreement between the wrapper and the command block
    // (the host expects less than the device has, or no data at all): phase
    // error, and the host recovers with a reset.
    if (!o.dataIn.empty() && (!cbw.dataIn || o.dataIn.size() > cbw.dataLength)) {
        o.dataIn.resize(cbw.dataIn ? cbw.dataLength : 0);
        o.status = CswStatus::PhaseError;
    }
    return o;
}

Outcome ScsiDisk::executeLocked(const Cbw& cbw, const std::vector<uint8_t>& dataOut)
{
    const uint8_t* cdb = cbw.cdb.data();
    const uint8_t op = cdb[0];
    const bool isVendor = vendor::isVendorBlock(cdb);

    if (op != kRequestSense)
        m_sense = kNoSense;
    if (m_powerOnAttention && op != kInquiry && op != kRequestSense) {
        m_powerOnAttention = false;
        Outcome o = fail(kUnitAttention);
        o.note = "power-on unit attention";
        return o;
    }

    Fault fault;
    // A short answer is only for a command that answers with data.
    const unsigned kinds = cbw.dataIn ? kAllFaultKinds : kAllFaultKinds & ~kindBit(FaultKind::Short);
    const bool faulted = m_faults.take(cdb, kinds, &fault);
    Outcome o;
    if (faulted) {
        switch (fault.kind) {
        case FaultKind::CheckCondition:
        case FaultKind::UnitAttention:
            o = fail(refusalSense(fault));
            o.note = fault.kind == FaultKind::UnitAttention ? "fault unit-attention" : "fault check-condition";
            return o;
        case FaultKind::Stall:
            o = fail(kDataPhaseError);
            o.stall = true;
            o.note = "fault stall";
            return o;
        case FaultKind::Short:
        case FaultKind::Delay:
        case FaultKind::UnplugAfter:
            break;
        }
    }

    const uint32_t hostLength = cbw.dataLength;
    switch (op) {
    case kTestUnitReady:
    case kSynchronizeCache10:
        break;
    case kRequestSense: {
        o.dataIn.assign(scsi::kFixedSenseSize, 0);
        o.dataIn.resize(writeSense(m_sense, SenseFormat::Fixed, o.dataIn.data(), cdb[4]));
        m_sense = kNoSense;
        break;
    }
    case kInquiry: {
        if (cdb[1] & 0x01)  // no vital product data pages
            return fail(kIllegalRequest);
        uint8_t data[36] = {};
        sim::Recorder::answerInquiry(data, sizeof data, true);
        o.dataIn.assign(data, data + std::min<uint32_t>(sizeof data, be16(cdb + 3)));
        break;
    }
    case kReadCapacity10: {
        o.dataIn.assign(8, 0);
        putBe32(o.dataIn.data(), blocks() - 1);
        putBe32(o.dataIn.data() + 4, kBlockSizeBytes);
        break;
    }
    case kReadFormatCapacities: {
        // Capacity list header, then the current capacity as formatted media.
        o.dataIn.assign(12, 0);
        o.dataIn[3] = 8;
        putBe32(o.dataIn.data() + 4, blocks());
        o.dataIn[8] = 0x02;
        o.dataIn[10] = kBlockSizeBytes >> 8;
        o.dataIn[11] = kBlockSizeBytes & 0xFF;
        o.dataIn.resize(std::min<uint32_t>(12, be16(cdb + 7)));
        break;
    }
    case kModeSense6:
    case kModeSense10: {
        const uint8_t page = cdb[2] & 0x3F;
        if (page != 0x3F && page != 0x08)
            return fail(kIllegalRequest);
        const bool ten = op == kModeSense10;
        const uint32_t header = ten ? 8 : 4;
        o.dataIn.assign(header, 0);
        o.dataIn.insert(o.dataIn.end(), kCachingPage, kCachingPage + sizeof kCachingPage);
        const uint32_t length = uint32_t(o.dataIn.size()) - (ten ? 2 : 1);
        if (ten) {
            o.dataIn[0] = uint8_t(length >> 8);
            o.dataIn[1] = uint8_t(length);
        } else {
            o.dataIn[0] = uint8_t(length);
        }
        o.dataIn.resize(std::min<uint32_t>(uint32_t(o.dataIn.size()), ten ? be16(cdb + 7) : cdb[4]));
        break;
    }
    case kPreventAllow:
        m_preventRemoval = (cdb[4] & 0x01) != 0;
        break;
    case kStartStopUnit:
        m_stopped = (cdb[4] & 0x01) == 0;
        break;
    case kRead10:
    case kWrite10: {
        const uint32_t lba = be32(cdb + 2);
        const uint32_t count = be16(cdb + 7);
        if (uint64_t(lba) + count > blocks())
            return fail(kLbaOutOfRange);
        const size_t at = size_t(lba) * kBlockSizeBytes;
        const size_t bytes = size_t(count) * kBlockSizeBytes;
        // The block count says how much moves which way; a wrapper that
        // expects the other direction or less data is a phase error.
        const bool towardsHost = op == kRead10;
        if (count > 0 && (cbw.dataIn != towardsHost || hostLength < bytes)) {
            o.status = CswStatus::PhaseError;
            o.note = "phase error: the wrapper expects " + std::to_string(hostLength) + " bytes " +
                     (cbw.dataIn ? "in" : "out") + ", the block moves " + std::to_string(bytes);
            if (cbw.dataIn != towardsHost || hostLength == 0)
                return o;
        }
        if (op == kRead10) {
            o.dataIn.assign(m_image.begin() + at, m_image.begin() + at + std::min<size_t>(bytes, hostLength));
        } else {
            const size_t n = std::min(bytes, dataOut.size());
            std::memcpy(m_image.data() + at, dataOut.data(), n);
            o.dataOutTaken = uint32_t(n);
            if (onWrite)
                onWrite(m_image, lba, uint32_t((n + kBlockSizeBytes - 1) / kBlockSizeBytes));
        }
        break;
    }
    default:
        if (!isVendor)
            return fail(kInvalidOperationCode);
        // The recorder answers at most kMaxDataIn bytes of a data-in command,
        // whatever length the wrapper declares; the rest is the residue.
        const uint32_t inLength = cbw.dataIn ? std::min(hostLength, kMaxDataIn) : 0;
        std::vector<uint8_t> buffer(inLength, 0);
        const sim::VendorAnswer a =
            sim::answerVendor(m_recorder, cdb, buffer.empty() ? nullptr : buffer.data(),
                              cbw.dataIn ? inLength : uint32_t(dataOut.size()));
        if (!a.accepted)
            return fail(kInvalidOperationCode);
        uint8_t status = 0;
        if (cdb[3] == vendor::kOpManagement && cbw.dataIn && a.transferred > 0 && m_faults.takeStatus(cdb[4], &status))
            buffer[0] = status;
        if (cbw.dataIn) {
            buffer.resize(a.transferred);
            o.dataIn = std::move(buffer);
        } else {
            o.dataOutTaken = a.transferred;
        }
        break;
    }

    if (faulted && fault.kind == FaultKind::Short && o.dataIn.size() > fault.bytes) {
        o.dataIn.resize(fault.bytes);
        o.note = "fault short " + std::to_string(fault.bytes) + " bytes";
    }
    if (faulted && fault.kind == FaultKind::Delay) {
        o.delayMs = fault.delayMs;
        o.note = "fault delay " + std::to_string(fault.delayMs) + " ms";
    }
    if (faulted && fault.kind == FaultKind::UnplugAfter) {
        o.unplugAfter = true;
        o.note = "fault unplug-after";
    }
    return o;
}

}  // namespace usbdev
