// Whole failure records compared at once, and printed field by field when
// they differ.
#pragma once

#include "TransferRecord.h"

#include <ostream>

inline bool operator==(const TransferFailure& a, const TransferFailure& b)
{
    return a.reason == b.reason && a.osError == b.osError && a.scsiStatus == b.scsiStatus &&
           a.senseKey == b.senseKey && a.asc == b.asc && a.ascq == b.ascq && a.expected == b.expected &&
           a.delivered == b.delivered;
}
inline bool operator!=(const TransferFailure& a, const TransferFailure& b) { return !(a == b); }

inline void PrintTo(const TransferFailure& f, std::ostream* os)
{
    static const char* const kReasons[] = {"None", "SystemCall", "ScsiStatus", "ShortAnswer", "Refused"};
    const unsigned r = static_cast<unsigned>(f.reason);
    *os << "{" << (r < 5 ? kReasons[r] : "?") << ", osError " << f.osError << ", status "
        << unsigned(f.scsiStatus) << ", sense " << unsigned(f.senseKey) << "/" << unsigned(f.asc) << "/"
        << unsigned(f.ascq) << ", expected " << f.expected << ", delivered " << f.delivered << "}";
}
