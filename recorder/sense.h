// Sense data: what the recorder says about a command it failed, in the fixed
// format (70h, 18 bytes) or the descriptor format (72h, 8 bytes).
#pragma once

#include "scsi_codes.h"

#include <cstdint>

namespace sim {

// Sense key, additional sense code and qualifier.
struct Sense {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    bool operator==(const Sense& o) const { return key == o.key && asc == o.asc && ascq == o.ascq; }
    bool operator!=(const Sense& o) const { return !(*this == o); }
};
using SenseCode = Sense;

constexpr Sense kNoSense{scsi::kKeyNoSense, 0x00, 0x00};
// ILLEGAL REQUEST: INVALID COMMAND OPERATION CODE (what a disk says to a vendor block).
constexpr Sense kInvalidOperationCode{scsi::kKeyIllegalRequest, 0x20, 0x00};
// ILLEGAL REQUEST: LOGICAL BLOCK ADDRESS OUT OF RANGE.
constexpr Sense kLbaOutOfRange{scsi::kKeyIllegalRequest, 0x21, 0x00};
// ILLEGAL REQUEST: INVALID FIELD IN CDB.
constexpr Sense kIllegalRequest{scsi::kKeyIllegalRequest, 0x24, 0x00};
// UNIT ATTENTION: POWER ON, RESET, OR BUS DEVICE RESET OCCURRED.
constexpr Sense kUnitAttention{scsi::kKeyUnitAttention, 0x29, 0x00};
// HARDWARE ERROR: INTERNAL TARGET FAILURE.
constexpr Sense kInternalTargetFailure{scsi::kKeyHardwareError, 0x44, 0x00};
// ABORTED COMMAND: DATA PHASE ERROR.
constexpr Sense kDataPhaseError{scsi::kKeyAbortedCommand, 0x4B, 0x00};

enum class SenseFormat { Fixed, Descriptor };

// Writes the sense data of `sense` in `format`, cut to the `room` bytes there
// are; returns how many bytes it wrote.
uint32_t writeSense(const Sense& sense, SenseFormat format, uint8_t* out, uint32_t room);

}  // namespace sim
