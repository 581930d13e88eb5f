// The control codes of the SCSI pass-through requests (IOCTL_SCSI_PASS_THROUGH
// and IOCTL_SCSI_PASS_THROUGH_DIRECT) and the direction values of their records.
#pragma once

#include <cstdint>

namespace scsi {

constexpr uint32_t kIoctlPassThrough = 0x4D004;
constexpr uint32_t kIoctlPassThroughDirect = 0x4D014;

constexpr uint8_t kDataOut = 0;  // SCSI_IOCTL_DATA_OUT
constexpr uint8_t kDataIn = 1;   // SCSI_IOCTL_DATA_IN

}  // namespace scsi
