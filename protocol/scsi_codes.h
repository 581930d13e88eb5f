// SCSI values the recorder and the programs exchange: operation codes of the
// standard commands used, status bytes, sense data formats and sense keys.
#pragma once

#include <cstdint>

namespace scsi {

// Byte 0 of a standard command block.
constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpRequestSense = 0x03;
constexpr uint8_t kOpInquiry = 0x12;

// The status byte of a completed command.
constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kStatusBusy = 0x08;

// Byte 0 of sense data: its format.
constexpr uint8_t kSenseFixed = 0x70;
constexpr uint8_t kSenseDescriptor = 0x72;
constexpr uint32_t kFixedSenseSize = 18;
constexpr uint32_t kDescriptorSenseSize = 8;  // the header, no descriptors

// Sense keys.
constexpr uint8_t kKeyNoSense = 0x00;
constexpr uint8_t kKeyNotReady = 0x02;
constexpr uint8_t kKeyMediumError = 0x03;
constexpr uint8_t kKeyHardwareError = 0x04;
constexpr uint8_t kKeyIllegalRequest = 0x05;
constexpr uint8_t kKeyUnitAttention = 0x06;
constexpr uint8_t kKeyAbortedCommand = 0x0B;

}  // namespace scsi
