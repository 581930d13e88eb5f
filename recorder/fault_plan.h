// The faults the recorder can be told to show, whichever front end carries
// its commands: the simulated storage stack (scenario keys of KORVANE_SIM) and
// the USB device (its `fault` control command) read the same words and keep
// the same plan.
//
// A fault is a kind, the commands it applies to and how often:
//   check-condition   not carried out: CHECK CONDITION with `sense=KK/AA/QQ`
//                     (default 04/44/00, HARDWARE ERROR)
//   unit-attention    not carried out: CHECK CONDITION, UNIT ATTENTION 06/29/00.
//                     As a real device, the recorder never gives it to INQUIRY
//                     or REQUEST SENSE: they are answered and the condition
//                     waits for the next matching command.
//   short             carried out, but a data-in answer holds at most
//                     `bytes=N` bytes (default 0), status GOOD
// USB device only (the simulated stack refuses them):
//   stall             bulk-in halted instead of an answer, then the command fails
//   delay             carried out, answered `ms=N` ms later (default 3000)
//   unplug-after      answered, then the device leaves the bus
// Which commands: `op=XX` (vendor block byte 3), `sub=XX` (byte 4), `probe`
// (op=01), `inquiry`, `any` (every command, the standard ones too); without
// any of these, every vendor block. How often: `count=N` (default 1) or
// `count=always`.
//
// The plan also holds what either front end can do besides: scripted status
// bytes of management answers and the format of sense data.
#pragma once

#include "recorder.h"
#include "sense.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Which commands reaching the recorder a fault applies to.
struct CommandSelector {
    enum class Kind { Any, Inquiry, Vendor };
    Kind kind = Kind::Any;
    int operation = -1;     // vendor block byte 3; -1: any
    int subOperation = -1;  // vendor block byte 4; -1: any

    static CommandSelector any() { return {}; }
    static CommandSelector inquiry() { return {Kind::Inquiry, -1, -1}; }
    static CommandSelector anyVendor() { return {Kind::Vendor, -1, -1}; }
    static CommandSelector vendorOperation(uint8_t op) { return {Kind::Vendor, op, -1}; }
    static CommandSelector management(uint8_t sub) { return {Kind::Vendor, 0xFE, sub}; }
    bool matches(const uint8_t* cdb) const;
    bool matches(const std::array<uint8_t, 16>& cdb) const { return matches(cdb.data()); }
};

enum class FaultKind { CheckCondition, UnitAttention, Short, Stall, Delay, UnplugAfter };

// A fault that applies to every matching command, not only to the next ones.
constexpr int kEveryTime = -1;

struct Fault {
    FaultKind kind = FaultKind::CheckCondition;
    CommandSelector which = CommandSelector::anyVendor();
    Sense sense = kInternalTargetFailure;  // check-condition; unit-attention: kUnitAttention
    uint32_t bytes = 0;                    // short
    uint32_t delayMs = 3000;               // delay
    int count = 1;                         // or kEveryTime
};

// The sense data of a refusal: a unit attention keeps a sense of its own key
// (06/29/00 unless told otherwise), a check condition its `sense`.
Sense refusalSense(const Fault& fault);

// Kinds of fault a front end asks for at one point of a command.
constexpr unsigned kindBit(FaultKind k) { return 1u << static_cast<unsigned>(k); }
constexpr unsigned kRefusals = kindBit(FaultKind::CheckCondition) | kindBit(FaultKind::UnitAttention);
constexpr unsigned kAllFaultKinds = ~0u;

class FaultPlan {
public:
    void add(const Fault& fault);
    // Drops every fault and scripted status.
    void clear();
    // Faults still waiting for a command.
    size_t pending() const { return m_faults.size(); }

    // The first fault of the `kinds` that applies to `cdb` (16 bytes), used up
    // once; false when none does.
    bool take(const uint8_t* cdb, unsigned kinds, Fault* out);

    // The next management answer to `subOperation` gets `status` as its status
    // byte instead of the recorder's own (queued in order per sub-operation).
    void scriptStatus(uint8_t subOperation, uint8_t status);
    bool takeStatus(uint8_t subOperation, uint8_t* status);

    SenseFormat senseFormat = SenseFormat::Fixed;

private:
    std::vector<Fault> m_faults;
    std::deque<std::pair<uint8_t, uint8_t>> m_scripted;
};

// True for the kinds only the USB device can show.
bool usbOnly(FaultKind kind);

// Reads a fault from its words, such as
//   check-condition op=fe sub=07 sense=02/04/00 count=2
//   unit-attention any
//   short sub=08 bytes=3 count=always
//   delay ms=3000 op=fe sub=08
// False, with a reason in `error`, for anything it does not know.
bool parseFault(const std::string& words, Fault* out, std::string* error);

// The scenario keys of the simulated recorder, a shorter spelling of the same
// faults: check=C (check-condition, 05/24/00, every time), unit-attention=C
// (once), unit-attention-always=C, short=C[:N] (every time). C is `any`,
// `inquiry`, `probe` or two hex digits naming a management sub-operation.
// Returns false when `key` is not one of them; `*valid` tells whether the value
// was good.
bool parseFaultKey(const std::string& key, const std::string& value, Fault* out, bool* valid);

// What the recorder itself does wrong, rather than how a command travels:
//   refuse-password-change [count=N|count=always]
//                     set password answered with status 0 (SCSI status GOOD),
//                     the new password not taken; count as for the faults
// Each front end hands these words to its recorder rather than to its plan.
bool isRecorderFault(const std::string& words);
// Adds the fault to `recorder`; false, with a reason in `error`, for words it
// does not know.
bool applyRecorderFault(const std::string& words, Recorder& recorder, std::string* error);

}  // namespace sim
