#include "sense.h"

#include <cstring>

namespace sim {

uint32_t writeSense(const Sense& sense, SenseFormat format, uint8_t* out, uint32_t room)
{
    uint8_t s[scsi::kFixedSenseSize] = {};
    uint32_t size = 0;
    if (format == SenseFormat::Descriptor) {
        s[0] = scsi::kSenseDescriptor;
        s[1] = sense.key;
        s[2] = sense.asc;
        s[3] = sense.ascq;
        size = scsi::kDescriptorSenseSize;
    } else {
        s[0] = scsi::kSenseFixed;
        s[2] = sense.key;
        s[7] = scsi::kFixedSenseSize - 8;  // additional sense length
        s[12] = sense.asc;
        s[13] = sense.ascq;
        size = scsi::kFixedSenseSize;
    }
    if (size > room)
        size = room;
    std::memcpy(out, s, size);
    return size;
}

}  // namespace sim
