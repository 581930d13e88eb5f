// How a command to the recorder ended: done, refused by the recorder (with the
// status byte it answered), or failed on the way (with why the transfer
// failed). The management commands return it; callers switch on the outcome.
#pragma once

#include "TransferRecord.h"

#include <cstdint>

enum class Outcome : uint8_t {
    Done,     // the recorder answered and took the command (or gave what was asked)
    Refused,  // the recorder answered, and its status byte says no
    Failed,   // the transfer failed: the recorder's answer, if any, never came back whole
};

// A stable lower-case word for each outcome, as records of the commands write it.
constexpr const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return "done";
    case Outcome::Refused:
        return "refused";
    case Outcome::Failed:
        return "failed";
    }
    return "?";
}

struct CommandResult {
    Outcome outcome = Outcome::Failed;
    // The status byte of the recorder's last answer (Done and Refused); 0 after
    // a failed transfer.
    uint8_t status = 0;
    // Why the transfer failed (Failed); Reason::None otherwise.
    TransferFailure failure{};

    static CommandResult done(uint8_t status)
    {
        CommandResult r;
        r.outcome = Outcome::Done;
        r.status = status;
        return r;
    }
    static CommandResult refused(uint8_t status)
    {
        CommandResult r;
        r.outcome = Outcome::Refused;
        r.status = status;
        return r;
    }
    static CommandResult failed(const TransferFailure& failure)
    {
        CommandResult r;
        r.outcome = Outcome::Failed;
        r.failure = failure;
        return r;
    }

    bool isDone() const { return outcome == Outcome::Done; }
};
