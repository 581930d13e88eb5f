// The recorder's one logical unit: a removable disk over a FAT image that
// also takes the recorder's vendor command blocks, which go to the recorder
// model shared with the simulated storage stack.
#pragma once

#include "bot.h"
#include "fault_plan.h"
#include "recorder.h"
#include "sense.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace usbdev {

using sim::Fault;
using sim::FaultKind;
using sim::Sense;

struct Outcome {
    CswStatus status = CswStatus::Passed;
    std::vector<uint8_t> dataIn;  // what goes to the host, at most the host's length
    uint32_t dataOutTaken = 0;    // data-out bytes the command used
    bool stall = false;           // halt bulk-in instead of sending data
    uint32_t delayMs = 0;         // answer this much later
    bool unplugAfter = false;     // leave the bus once the status is sent
    std::string note;             // what a fault did, for the log
};

class ScsiDisk {
public:
    ScsiDisk(sim::Recorder& recorder, std::vector<uint8_t> image);

    // Carries out one command block; `dataOut` holds what the host sent.
    Outcome execute(const Cbw& cbw, const std::vector<uint8_t>& dataOut);

    // Faults of the recorder's plan (every kind), and statuses scripted for
    // management answers.
    void addFault(const Fault& f);
    // What the recorder itself is to do wrong (sim::isRecorderFault's words);
    // false, with the reason, for words it does not know.
    bool addRecorderFault(const std::string& words, std::string* error);
    void scriptStatus(uint8_t subOperation, uint8_t status);
    void clearFaults();
    // A unit attention for the first command after attach (other than INQUIRY
    // and REQUEST SENSE), as a real disk reports its power-on.
    void armPowerOnAttention();
    // The recorder's state as key=value lines.
    std::string stateText() const;
    // Called with the image after SYNCHRONIZE CACHE and writes.
    std::function<void(const std::vector<uint8_t>&, uint32_t firstBlock, uint32_t blocks)> onWrite;

    uint32_t blocks() const { return uint32_t(m_image.size() / kBlockSizeBytes); }
    const std::vector<uint8_t>& image() const { return m_image; }
    Sense pendingSense() const;
    void resetRecorder();
    void setClock(const DeviceTime& t);

    static constexpr uint32_t kBlockSizeBytes = 512;
    // The most a vendor command answers in one data-in stage.
    static constexpr uint32_t kMaxDataIn = 1 << 20;

private:
    Outcome executeLocked(const Cbw& cbw, const std::vector<uint8_t>& dataOut);
    Outcome fail(const Sense& s);

    mutable std::mutex m_mutex;
    sim::Recorder& m_recorder;
    std::vector<uint8_t> m_image;
    Sense m_sense = sim::kNoSense;
    bool m_powerOnAttention = false;
    bool m_preventRemoval = false;
    bool m_stopped = false;
    uint32_t m_commands = 0;
    sim::FaultPlan m_faults;
};

}  // namespace usbdev
