#include "request_checks.h"

#include <gtest/gtest.h>

namespace kvtest {

void expectDataInRequest(const sim::Call& call, uint32_t length, uint8_t cdbLength)
{
    const sim::DecodedRequest& q = call.request;
    EXPECT_EQ(call.code, 0x4D004u) << "IOCTL_SCSI_PASS_THROUGH";
    EXPECT_EQ(call.inSize, kLayout.header);
    EXPECT_EQ(call.outSize, kLayout.data + length);
    EXPECT_TRUE(call.inEqualsOut) << "one record is input and output";
    EXPECT_TRUE(call.overlappedNull);
    EXPECT_FALSE(call.returnedNull);
    EXPECT_EQ(q.layoutBits, kLayout.bits);
    EXPECT_FALSE(q.direct);
    EXPECT_EQ(q.length, kLayout.header);
    EXPECT_EQ(q.scsiStatus, 0);
    EXPECT_EQ(q.pathId, 0);
    EXPECT_EQ(q.targetId, 1);
    EXPECT_EQ(q.lun, 0);
    EXPECT_EQ(q.cdbLength, cdbLength);
    EXPECT_EQ(q.senseInfoLength, 24);
    EXPECT_EQ(q.senseInfoOffset, kLayout.sense);
    EXPECT_EQ(q.dataIn, 1) << "SCSI_IOCTL_DATA_IN";
    EXPECT_EQ(q.dataTransferLength, length);
    EXPECT_EQ(q.timeOutValue, 2u);
    EXPECT_EQ(q.dataBufferOffset, kLayout.data);
    EXPECT_TRUE(q.fillerAndSenseZero) << "filler and sense area must arrive cleared";
}

void expectSameRequest(const sim::Call& a, const sim::Call& b)
{
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.handle, b.handle);
    EXPECT_EQ(a.inSize, b.inSize);
    EXPECT_EQ(a.outSize, b.outSize);
    const sim::DecodedRequest &p = a.request, &q = b.request;
    EXPECT_EQ(p.layoutBits, q.layoutBits);
    EXPECT_EQ(p.direct, q.direct);
    EXPECT_EQ(p.length, q.length);
    EXPECT_EQ(p.scsiStatus, q.scsiStatus);
    EXPECT_EQ(p.pathId, q.pathId);
    EXPECT_EQ(p.targetId, q.targetId);
    EXPECT_EQ(p.lun, q.lun);
    EXPECT_EQ(p.cdbLength, q.cdbLength);
    EXPECT_EQ(p.senseInfoLength, q.senseInfoLength);
    EXPECT_EQ(p.dataIn, q.dataIn);
    EXPECT_EQ(p.dataTransferLength, q.dataTransferLength);
    EXPECT_EQ(p.timeOutValue, q.timeOutValue);
    EXPECT_EQ(p.dataBufferOffset, q.dataBufferOffset);
    EXPECT_EQ(p.senseInfoOffset, q.senseInfoOffset);
    EXPECT_EQ(p.cdb, q.cdb);
    EXPECT_EQ(p.fillerAndSenseZero, q.fillerAndSenseZero);
    EXPECT_EQ(p.dataAreaHead, q.dataAreaHead);
    EXPECT_EQ(a.dataOut, b.dataOut);
}

std::vector<uint8_t> cdbBytes(const sim::Call& call, int first, int last)
{
    return std::vector<uint8_t>(call.request.cdb.begin() + first, call.request.cdb.begin() + last + 1);
}

}  // namespace kvtest
