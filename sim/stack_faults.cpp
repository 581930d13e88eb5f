// The faults the simulated storage stack shows: failed platform calls of its
// own, and the recorder's fault plan.
#include "storage_stack.h"

namespace sim {

void StorageStack::failIoctl(int n, DWORD error, bool afterTransfer)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    m_failAt.push_back({m_ioctlCounter + n, error, afterTransfer});
}

void StorageStack::failIoctlsFrom(int n, DWORD error)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    m_failFrom = m_ioctlCounter + n;
    m_failFromError = error;
}

bool StorageStack::takeInjectedFailure(InjectedFailure* failure)
{
    for (auto it = m_failAt.begin(); it != m_failAt.end(); ++it) {
        if (it->at == m_ioctlCounter) {
            *failure = *it;
            m_failAt.erase(it);
            return true;
        }
    }
    if (m_failFrom > 0 && m_ioctlCounter >= m_failFrom) {
        *failure = {m_ioctlCounter, m_failFromError, false};
        return true;
    }
    return false;
}

bool StorageStack::addFault(const Fault& fault)
{
    if (usbOnly(fault.kind))
        return false;
    std::lock_guard<RecursiveLock> lock(m_mutex);
    m_plan.add(fault);
    return true;
}

void StorageStack::answerCheckCondition(CommandSelector which, SenseCode sense, int times)
{
    Fault f;
    f.kind = sense.key == scsi::kKeyUnitAttention ? FaultKind::UnitAttention : FaultKind::CheckCondition;
    f.which = which;
    f.sense = sense;
    f.count = times;
    addFault(f);
}

void StorageStack::answerShort(CommandSelector which, uint32_t bytes, int times)
{
    Fault f;
    f.kind = FaultKind::Short;
    f.which = which;
    f.bytes = bytes;
    f.count = times;
    addFault(f);
}

void StorageStack::useDescriptorSense(bool on)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    m_plan.senseFormat = on ? SenseFormat::Descriptor : SenseFormat::Fixed;
}

void StorageStack::scriptStatus(uint8_t subOperation, uint8_t status)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    m_plan.scriptStatus(subOperation, status);
}

}  // namespace sim
