// What a drive answers to a request that reached it: INQUIRY, the recorder's
// vendor blocks, an ordinary disk's refusal, and the faults of the plan.
#include "storage_stack.h"

#include "VendorCdb.h"
#include "pass_through_codes.h"
#include "vendor_answer.h"

#include <algorithm>
#include <cstring>

namespace sim {

void StorageStack::carryOut(Call& call, Drive& d, uint8_t* buffer, DWORD inSize, DWORD outSize,
                            DWORD* returned)
{
    const DecodedRequest& q = call.request;
    // Where data-in bytes go: the record's data area, or the caller's buffer.
    uint8_t* dataIn = nullptr;
    if (q.dataIn == scsi::kDataIn && q.dataTransferLength > 0)
        dataIn = q.direct ? reinterpret_cast<uint8_t*>(uintptr_t(q.dataBufferOffset))
                          : buffer + q.dataBufferOffset;
    uint8_t scsiStatus = scsi::kStatusGood;
    uint32_t transferred = 0;
    // What an ordinary disk says to a vendor command.
    Sense sense = kInvalidOperationCode;
    const bool recorderDrive = d.kind == DriveKind::Recorder;
    // The command travels to the recorder before anything of it happens.
    if (recorderDrive)
        d.recorder.delayCommand();

    // A refused command is not carried out; a short answer is carried out, but
    // the bytes past its end never reach the data area.
    Fault refusal, shortAnswer;
    const bool refused = recorderDrive && m_plan.take(q.cdb.data(), kRefusals, &refusal);
    const bool cutShort = !refused && recorderDrive && dataIn &&
                          m_plan.take(q.cdb.data(), kindBit(FaultKind::Short), &shortAnswer);
    std::vector<uint8_t> before;
    if (cutShort)
        before.assign(dataIn, dataIn + q.dataTransferLength);

    if (refused) {
        scsiStatus = scsi::kStatusCheckCondition;
        sense = refusalSense(refusal);
    } else if (q.cdb[0] == scsi::kOpInquiry && q.dataIn == scsi::kDataIn) {
        transferred = std::min<uint32_t>(q.dataTransferLength, 36);
        if (dataIn)
            Recorder::answerInquiry(dataIn, transferred, recorderDrive);
    } else if (recorderDrive && vendor::isVendorBlock(q.cdb.data())) {
        const VendorAnswer a = answerVendor(d.recorder, q.cdb.data(), dataIn, q.dataTransferLength);
        if (!a.accepted) {
            scsiStatus = scsi::kStatusCheckCondition;
        } else {
            transferred = a.transferred;
            if (q.cdb[3] == vendor::kOpProbe && m_pullAfterProbe)
                d.pulled = true;
            uint8_t status = 0;
            if (q.cdb[3] == vendor::kOpManagement && transferred > 0 && m_plan.takeStatus(q.cdb[4], &status))
                dataIn[0] = status;
        }
    } else {
        // An ordinary disk refuses vendor commands with CHECK CONDITION.
        scsiStatus = scsi::kStatusCheckCondition;
    }

    if (cutShort && shortAnswer.bytes < transferred) {
        std::memcpy(dataIn + shortAnswer.bytes, before.data() + shortAnswer.bytes,
                    transferred - shortAnswer.bytes);
        transferred = shortAnswer.bytes;
    }

    uint8_t senseLength = 0;
    if (scsiStatus == scsi::kStatusCheckCondition && q.senseInfoLength > 0)
        senseLength = static_cast<uint8_t>(
            writeSense(sense, m_plan.senseFormat, buffer + q.senseInfoOffset, q.senseInfoLength));
    completeHeader(buffer, scsiStatus, transferred, senseLength);
    call.replyStatus = scsiStatus;
    call.replyLength = transferred;
    call.replySense.assign(buffer + q.senseInfoOffset, buffer + q.senseInfoOffset + senseLength);
    *returned = q.direct ? inSize : std::min<DWORD>(outSize, uint32_t(q.dataBufferOffset) + transferred);
}

}  // namespace sim
