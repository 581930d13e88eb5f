#include "commands.h"

#include "device_clock.h"
#include "failure_text.h"
#include "inputs.h"
#include "management.h"
#include "secure_wipe.h"
#include "shown_text.h"

#include <cstring>

namespace kvcli {
namespace {

void failTransfer(Result& r, const CommandResult& result, const std::string& action)
{
    const FailureReport f = describeTransferFailure(result.failure, action);
    r.fail(f.status, f.sentence);
}

void noValidTime(Result& r, uint8_t status, const std::string& context)
{
    r.fail(kDeviceError, context + "the recorder gave no valid time (status " + std::to_string(status) +
                             "); set its clock with `korvane-cli time sync`.");
}

std::string signedMs(int64_t ms) { return (ms >= 0 ? "+" : "") + std::to_string(ms) + " ms"; }

int64_t roundedMs(int64_t micros) { return micros >= 0 ? (micros + 500) / 1000 : -((-micros + 500) / 1000); }

// Measures the clock offset of each recorder in `which`; one that could not be
// measured gets its failure in its result (`context` opens the sentence).
std::vector<devclock::OffsetResult> measure(std::vector<Recorder>& recorders, const std::vector<size_t>& which,
                                            std::vector<Result>& results, const std::string& context)
{
    std::vector<UsbScsiCmd*> devices;
    for (size_t i : which)
        devices.push_back(recorders[i].device.get());
    std::vector<devclock::OffsetResult> offsets(which.size());
    devclock::measureOffsets(devices.data(), static_cast<int>(devices.size()), offsets.data());
    for (size_t k = 0; k < which.size(); ++k) {
        Result& r = results[which[k]];
        const devclock::OffsetResult& o = offsets[k];
        switch (o.status) {
        case devclock::OffsetResult::Status::Measured:
            break;
        case devclock::OffsetResult::Status::TransferFailed:
            failTransfer(r, o.getTime, context + "reading the clock");
            break;
        case devclock::OffsetResult::Status::NotValid:
            noValidTime(r, o.getTime.status, context);
            break;
        case devclock::OffsetResult::Status::NotTicking:
            r.fail(kDeviceError, context + "the recorder's clock is not running steadily (its second did not change "
                                           "as a clock's does within five seconds); restart the recorder and try again.");
            break;
        }
    }
    return offsets;
}

void timeGet(Recorder& rec, Result& r)
{
    DeviceTime t{};
    const CommandResult got = CmdGetTime(*rec.device, &t);
    switch (got.outcome) {
    case Outcome::Done:
        break;
    case Outcome::Refused:
        return noValidTime(r, got.status, "");
    case Outcome::Failed:
        return failTransfer(r, got, "reading the clock");
    }
    r.fields["time"] = formatTime(t);
    r.line = formatTime(t, ' ');
}

void idGet(Recorder& rec, Result& r)
{
    char bytes[kPoliceNumberBufferSize] = {};
    const CommandResult got = CmdGetID(*rec.device, bytes);
    switch (got.outcome) {
    case Outcome::Done:
        break;
    case Outcome::Refused:
        return r.fail(kDeviceError,
                      "the recorder gave no police number (status " + std::to_string(got.status) + "); try again.");
    case Outcome::Failed:
        return failTransfer(r, got, "reading the police number");
    }
    std::string text, hex;
    const bool isText = policeNumberText(bytes, &text, &hex);
    r.fields["id"] = isText ? nlohmann::ordered_json(text) : nlohmann::ordered_json();
    r.fields["id_hex"] = hex;
    // GBK holds the control characters too: the recorder's text must not
    // reach the terminal raw.
    const std::string shown =
        isText ? (text.empty() ? std::string("(none)") : shownText(text)) : "(not GBK text: " + hex + ")";
    r.line += (r.line.empty() ? "" : "  ") + std::string("police number ") + shown;
}

void idSet(Recorder& rec, const CommandInput& in, const Options& o, Result& r)
{
    const CommandResult set = CmdSetID(*rec.device, in.policeNumber);
    switch (set.outcome) {
    case Outcome::Done:
        break;
    case Outcome::Refused:
        return r.fail(kRefused, "the recorder refused the police number.");
    case Outcome::Failed:
        return failTransfer(r, set, "writing the police number");
    }
    std::string text, hex;
    policeNumberText(in.policeNumber, &text, &hex);
    r.fields["id"] = o.idText;
    r.fields["id_hex"] = hex;
    r.line = "police number set to " + o.idText;
}

// Set password's status byte says nothing: a log-in with the new password
// tells whether the recorder took it.
void passwordChange(Recorder& rec, const CommandInput& in, Result& r)
{
    char bytes[kPasswordLength + 1];
    passwordBytes(in.newPassword, bytes);
    const CommandResult set = CmdSetPassword(*rec.device, bytes);
    if (!set.isDone()) {
        kvwipe::wipe(bytes, sizeof bytes);
        return failTransfer(r, set, "setting the password");
    }
    const CommandResult login = CmdLogin(*rec.device, bytes);
    kvwipe::wipe(bytes, sizeof bytes);
    switch (login.outcome) {
    case Outcome::Done:
        r.line = "password changed";
        break;
    case Outcome::Refused:
        r.fail(kRefused, "the recorder did not take the new password.");
        break;
    case Outcome::Failed:
        failTransfer(r, login, "logging in with the new password");
        break;
    }
}

void timeSet(Recorder& rec, const CommandInput& in, Result& r)
{
    const CommandResult set = CmdSetTime(*rec.device, &in.time);
    switch (set.outcome) {
    case Outcome::Done:
        break;
    case Outcome::Refused:
        return r.fail(kRefused, "the recorder refused the time " + formatTime(in.time, ' ') + ".");
    case Outcome::Failed:
        return failTransfer(r, set, "setting the clock");
    }
    r.fields["time"] = formatTime(in.time);
    r.line = "clock set to " + formatTime(in.time, ' ');
}

// All clocks at one second boundary, then every offset measured together.
void timeSync(std::vector<Recorder>& recorders, const std::vector<size_t>& which, bool aligned,
              std::vector<Result>& results)
{
    std::vector<UsbScsiCmd*> devices;
    for (size_t i : which)
        devices.push_back(recorders[i].device.get());
    std::vector<devclock::SetResult> sets(which.size());
    devclock::setClocks(devices.data(), static_cast<int>(devices.size()), aligned, sets.data());
    std::vector<size_t> taken;
    for (size_t k = 0; k < which.size(); ++k) {
        Result& r = results[which[k]];
        switch (sets[k].result.outcome) {
        case Outcome::Done:
            break;
        case Outcome::Refused:
            r.fail(kRefused, "the recorder refused the time " + formatTime(sets[k].sent, ' ') + ".");
            continue;
        case Outcome::Failed:
            failTransfer(r, sets[k].result, "setting the clock");
            continue;
        }
        r.fields["time"] = formatTime(sets[k].sent);
        r.fields["aligned"] = aligned;
        taken.push_back(which[k]);
    }
    const std::vector<devclock::OffsetResult> offsets =
        measure(recorders, taken, results, "the clock was set, but ");
    for (size_t k = 0; k < taken.size(); ++k) {
        Result& r = results[taken[k]];
        if (!r.ok())
            continue;
        r.fields["offset_ms"] = roundedMs(offsets[k].offsetMicros);
    }
    // Each line names the time sent to its own recorder.
    for (size_t k = 0; k < which.size(); ++k) {
        Result& r = results[which[k]];
        if (r.ok())
            r.line = "clock set to " + formatTime(sets[k].sent, ' ') +
                     (aligned ? " at the second boundary" : " at once") + ", offset " +
                     signedMs(r.fields["offset_ms"].get<int64_t>());
    }
}

void timeCheckOrStatus(std::vector<Recorder>& recorders, const std::vector<size_t>& which, bool status,
                       std::vector<Result>& results)
{
    const std::vector<devclock::OffsetResult> offsets = measure(recorders, which, results, "");
    for (size_t k = 0; k < which.size(); ++k) {
        Result& r = results[which[k]];
        if (!r.ok())
            continue;
        const int64_t ms = roundedMs(offsets[k].offsetMicros);
        r.fields["time"] = formatTime(offsets[k].tick);
        r.fields["offset_ms"] = ms;
        r.line = status ? formatTime(offsets[k].tick, ' ') + "  offset " + signedMs(ms)
                        : "offset " + signedMs(ms) + " (recorder at " + formatTime(offsets[k].tick, ' ') + ")";
        if (status)
            idGet(recorders[which[k]], r);
    }
}

}  // namespace

void logIn(std::vector<Recorder>& recorders, const std::string& password, std::vector<Result>& results,
           std::vector<size_t>* loggedIn)
{
    for (size_t i = 0; i < recorders.size(); ++i) {
        char bytes[kPasswordLength + 1];
        passwordBytes(password, bytes);
        UsbScsiCmd& device = *recorders[i].device;
        const CommandResult login = CmdLogin(device, bytes);
        switch (login.outcome) {
        case Outcome::Done:
            loggedIn->push_back(i);
            break;
        case Outcome::Refused:
            results[i].fail(kRefused, "the recorder refused the password; check it and try again.");
            break;
        case Outcome::Failed:
            failTransfer(results[i], login, "logging in");
            break;
        }
        kvwipe::wipe(bytes, sizeof bytes);
    }
}

void runCommand(const Options& o, const CommandInput& in, std::vector<Recorder>& recorders,
                const std::vector<size_t>& which, std::vector<Result>& results)
{
    switch (o.command) {
    case Command::TimeSync:
        return timeSync(recorders, which, !o.noAlign, results);
    case Command::TimeCheck:
        return timeCheckOrStatus(recorders, which, false, results);
    case Command::Status:
        return timeCheckOrStatus(recorders, which, true, results);
    default:
        break;
    }
    for (size_t i : which) {
        Recorder& rec = recorders[i];
        Result& r = results[i];
        switch (o.command) {
        case Command::TimeGet:
            timeGet(rec, r);
            break;
        case Command::TimeSet:
            timeSet(rec, in, r);
            break;
        case Command::IdGet:
            idGet(rec, r);
            break;
        case Command::IdSet:
            idSet(rec, in, o, r);
            break;
        case Command::PasswordChange:
            passwordChange(rec, in, r);
            break;
        case Command::UDisk: {
            const CommandResult udisk = CmdIntoUDiskMode(*rec.device);
            if (udisk.isDone())
                r.line = "switched to USB-disk mode";
            else
                failTransfer(r, udisk, "switching to USB-disk mode");
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace kvcli
