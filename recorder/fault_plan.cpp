#include "fault_plan.h"

#include "VendorCdb.h"

#include <algorithm>

namespace sim {

bool CommandSelector::matches(const uint8_t* cdb) const
{
    switch (kind) {
    case Kind::Any:
        return true;
    case Kind::Inquiry:
        return cdb[0] == scsi::kOpInquiry;
    case Kind::Vendor:
        return vendor::isVendorBlock(cdb) && (operation < 0 || cdb[3] == operation) &&
               (subOperation < 0 || cdb[4] == subOperation);
    }
    return false;
}

bool usbOnly(FaultKind kind)
{
    return kind == FaultKind::Stall || kind == FaultKind::Delay || kind == FaultKind::UnplugAfter;
}

Sense refusalSense(const Fault& fault)
{
    if (fault.kind == FaultKind::UnitAttention && fault.sense.key != scsi::kKeyUnitAttention)
        return kUnitAttention;
    return fault.sense;
}

void FaultPlan::add(const Fault& fault) { m_faults.push_back(fault); }

void FaultPlan::clear()
{
    m_faults.clear();
    m_scripted.clear();
}

bool FaultPlan::take(const uint8_t* cdb, unsigned kinds, Fault* out)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!(kinds & kindBit(it->kind)) || it->count == 0 || !it->which.matches(cdb))
            continue;
        // A device never reports UNIT ATTENTION to INQUIRY or REQUEST SENSE: it
        // answers them and keeps the condition for the next command.
        if (it->kind == FaultKind::UnitAttention &&
            (cdb[0] == scsi::kOpInquiry || cdb[0] == scsi::kOpRequestSense))
            continue;
        *out = *it;
        if (it->count > 0 && --it->count == 0)
            m_faults.erase(it);
        return true;
    }
    return false;
}

void FaultPlan::scriptStatus(uint8_t subOperation, uint8_t status) { m_scripted.emplace_back(subOperation, status); }

bool FaultPlan::takeStatus(uint8_t subOperation, uint8_t* status)
{
    auto s = std::find_if(m_scripted.begin(), m_scripted.end(),
                          [&](const std::pair<uint8_t, uint8_t>& e) { return e.first == subOperation; });
    if (s == m_scripted.end())
        return false;
    *status = s->second;
    m_scripted.erase(s);
    return true;
}

}  // namespace sim
