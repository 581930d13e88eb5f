// Checks of the pass-through requests that reached the simulated storage stack.
#pragma once

#include "call_log.h"

#include <cstdint>
#include <vector>

namespace kvtest {

// Sizes and offsets of the request records as they must reach the storage
// stack: the published SCSI_PASS_THROUGH header of this process's bitness,
// the 32-byte sense area after it, the data area after that.
struct RecordLayout {
    int bits;
    uint32_t header;  // header size, Length, and the input size of a buffered request
    uint32_t sense;   // offset of the sense area
    uint32_t data;    // offset of the data area
};
constexpr RecordLayout kLayout = sizeof(void*) == 8 ? RecordLayout{64, 56, 56, 88}
                                                    : RecordLayout{32, 44, 48, 80};

// One buffered data-in request of `length` bytes as every one must go out:
// the control code, the sizes, every header field the library sets (target
// 1, 24 sense bytes, a 2-second time-out), one record as input and output,
// and nothing stray in filler or sense area.
void expectDataInRequest(const sim::Call& call, uint32_t length, uint8_t cdbLength = 16);

// Two requests that went out the same, byte for byte (a resend).
void expectSameRequest(const sim::Call& a, const sim::Call& b);

// Bytes `first` to `last` (both included) of a request's command block.
std::vector<uint8_t> cdbBytes(const sim::Call& call, int first, int last);

}  // namespace kvtest
