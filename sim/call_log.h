// The record the simulated storage stack keeps of every platform call, and
// the line the demo build's log writes for one.
#pragma once

#include "platform.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One request record as decoded from the bytes that arrived.
struct DecodedRequest {
    int layoutBits = 0;  // 32 or 64: which header layout the record had
    bool direct = false; // SCSI_PASS_THROUGH_DIRECT
    uint16_t length = 0;
    uint8_t scsiStatus = 0, pathId = 0, targetId = 0, lun = 0;
    uint8_t cdbLength = 0, senseInfoLength = 0, dataIn = 0;
    uint32_t dataTransferLength = 0, timeOutValue = 0;
    uint64_t dataBufferOffset = 0;  // buffered: offset; direct: the buffer address
    uint32_t senseInfoOffset = 0;
    std::array<uint8_t, 16> cdb{};
    // Every byte of the input record outside the header fields above was zero
    // (filler, sense area and, for buffered data-in, the data area apart from
    // the bytes a caller deliberately set).
    bool fillerAndSenseZero = true;
    // The data area of a buffered request as it arrived (first 16 bytes).
    std::array<uint8_t, 16> dataAreaHead{};
};

// One platform call, as recorded.
struct Call {
    enum class Kind { CreateFile, DeviceIoControl, CloseHandle, GetLastError };
    explicit Call(Kind k) : kind(k) {}
    Kind kind;
    // CreateFile
    std::string path;
    DWORD access = 0, share = 0, disposition = 0, flags = 0;
    bool securityNull = true, templateNull = true;
    // every call on a handle: the handle; CreateFile: the handle returned
    HANDLE handle = nullptr;
    char letter = 0;  // drive the handle belongs to, 0 if none
    // DeviceIoControl
    DWORD code = 0, inSize = 0, outSize = 0;
    bool inEqualsOut = false, overlappedNull = true, returnedNull = true;
    DecodedRequest request;
    std::vector<uint8_t> dataOut;  // bytes of a direct data-out request
    // A request that was carried out: what the stack wrote back into the header
    // (SCSI status, DataTransferLength) and the sense bytes it returned.
    uint8_t replyStatus = 0;
    uint32_t replyLength = 0;
    std::vector<uint8_t> replySense;
    // result of the call (BOOL, or the GetLastError value)
    uintptr_t result = 0;
    DWORD error = 0;  // last error set by the call (0 when it succeeded)
};

// Formats one call as a log line (without the newline):
//   create L: ok|fail
//   ioctl L: code=0004d004 in=N out=N dir=in|out len=N timeout=N cdb=<32 hex> [data=<hex>] result=0|1
//            [scsi=SS got=N [sense=<hex>]]   (a request carried out: status, bytes delivered, sense)
//   close L: result=0|1          (L is ? for a handle the stack does not know)
//   lasterror N
std::string formatCall(const Call& call);

}  // namespace sim
