#include "scenario.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace sim {
namespace {

bool parseInt(const std::string& text, int base, int* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (*end != '\0' || v < 0 || v > 0xFFFFFF)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool parseOffset(const std::string& text, long long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < -86400000LL * 366 * 100 || v > 86400000LL * 366 * 100)
        return false;
    *out = v;
    return true;
}

// One recorder a scenario names; unset fields take the scenario's defaults.
struct NamedRecorder {
    char letter = 'G';
    int variant = 0;
    std::string password;
    bool hasOffset = false;
    long long offsetMs = 0;
};

// recorder=L[:VARIANT[:PASSWORD[:OFFSET_MS]]]
bool parseRecorder(const std::string& value, NamedRecorder* out)
{
    std::string fields[4];
    size_t n = 0, start = 0;
    while (n < 4) {
        const size_t colon = value.find(':', start);
        fields[n++] = value.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
        if (n == 4)
            return false;  // a fifth field
    }
    if (fields[0].size() != 1 || fields[0][0] < 'A' || fields[0][0] > 'Z')
        return false;
    out->letter = fields[0][0];
    int v = 0;
    if (!fields[1].empty()) {
        if (!parseInt(fields[1], 10, &v) || (v != 1 && v != 2))
            return false;
        out->variant = v;
    }
    if (!fields[2].empty()) {
        if (fields[2].size() != 6)
            return false;
        out->password = fields[2];
    }
    if (!fields[3].empty()) {
        if (!parseOffset(fields[3], &out->offsetMs))
            return false;
        out->hasOffset = true;
    }
    return true;
}

}  // namespace

bool applyScenario(StorageStack& stack, const std::string& scenario, std::string* error)
{
    int variant = 1;
    std::string password = "000000";
    long long clockMs = 0;
    int latencyMean = 0, latencySpread = 0;
    std::vector<uint8_t> policeNumber;
    std::vector<NamedRecorder> recorders;
    std::vector<std::string> recorderFaults;  // for every recorder named
    bool none = false;
    stack.attachDisk('C');
    stack.attachDisk('D');

    size_t start = 0;
    while (start <= scenario.size()) {
        size_t comma = scenario.find(',', start);
        if (comma == std::string::npos)
            comma = scenario.size();
        const std::string token = scenario.substr(start, comma - start);
        start = comma + 1;
        if (token.empty())
            continue;
        const size_t eq = token.find('=');
        const std::string key = token.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : token.substr(eq + 1);
        int n = 0;
        Fault fault;
        bool valid = false;
        if (token == "none") {
            none = true;
        } else if (key == "recorder") {
            NamedRecorder r;
            if (!parseRecorder(value, &r)) {
                *error = "bad recorder token (recorder=L[:VARIANT[:PASSWORD[:OFFSET_MS]]]): " + token;
                return false;
            }
            recorders.push_back(r);
        } else if (key == "clock" && parseOffset(value, &clockMs)) {
        } else if (key == "latency") {
            const size_t colon = value.find(':');
            const bool spread = colon != std::string::npos;
            latencySpread = 0;
            if (!parseInt(value.substr(0, colon), 10, &latencyMean) ||
                (spread && !parseInt(value.substr(colon + 1), 10, &latencySpread)) ||
                latencySpread > latencyMean) {
                *error = "bad latency token (latency=MEAN_US[:SPREAD_US], spread at most the mean): " + token;
                return false;
            }
        } else if (key == "police-number" && value.size() <= 26 && value.size() % 2 == 0 &&
                   value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
            policeNumber.assign(13, 0);
            for (size_t i = 0; i < value.size(); i += 2)
                policeNumber[i / 2] = static_cast<uint8_t>(std::strtol(value.substr(i, 2).c_str(), nullptr, 16));
        } else if (key == "variant" && parseInt(value, 10, &n) && (n == 1 || n == 2)) {
            variant = n;
        } else if (key == "password" && value.size() == 6) {
            password = value;
        } else if (token == "pull-after-discovery") {
            stack.pullOutAfterDiscovery(true);
        } else if (key == "fail-ioctl" && parseInt(value, 10, &n) && n > 0) {
            stack.failIoctl(n);
        } else if (key == "fail-ioctls-from" && parseInt(value, 10, &n) && n > 0) {
            stack.failIoctlsFrom(n);
        } else if (parseFaultKey(key, value, &fault, &valid)) {
            if (!valid || !stack.addFault(fault)) {
                *error = "unknown scenario token: " + token;
                return false;
            }
        } else if (token == "refuse-password-change" || (key == "fault" && isRecorderFault(value))) {
            std::string why;
            const std::string words = key == "fault" ? value : token;
            Recorder trial;  // the words checked now, applied once the recorders are known
            if (!applyRecorderFault(words, trial, &why)) {
                *error = "bad fault token (" + why + "): " + token;
                return false;
            }
            recorderFaults.push_back(words);
        } else if (key == "fault") {
            std::string why;
            if (!parseFault(value, &fault, &why) || !stack.addFault(fault)) {
                *error = "bad fault token (" + (why.empty() ? "the USB device's own" : why) + "): " + token;
                return false;
            }
        } else if (token == "sense=descriptor") {
            stack.useDescriptorSense(true);
        } else if (key == "status" && value.size() == 5 && value[2] == ':') {
            int sub = 0, status = 0;
            if (!parseInt(value.substr(0, 2), 16, &sub) || !parseInt(value.substr(3), 16, &status)) {
                *error = "bad status token: " + token;
                return false;
            }
            stack.scriptStatus(static_cast<uint8_t>(sub), static_cast<uint8_t>(status));
        } else {
            *error = "unknown scenario token: " + token;
            return false;
        }
    }
    if (none)
        return true;
    if (recorders.empty())
        recorders.push_back(NamedRecorder());
    for (const NamedRecorder& named : recorders) {
        Recorder& r = stack.attachRecorder(named.letter, named.variant ? named.variant : variant);
        const std::string& p = named.password.empty() ? password : named.password;
        std::memcpy(r.password.data(), p.data(), 6);
        r.setClockOffsetMicros((named.hasOffset ? named.offsetMs : clockMs) * 1000);
        r.setCommandLatency(latencyMean, latencySpread);
        if (!policeNumber.empty())
            std::memcpy(r.policeNumber.data(), policeNumber.data(), 13);
        std::string unused;
        for (const std::string& words : recorderFaults)
            applyRecorderFault(words, r, &unused);
    }
    return true;
}

}  // namespace sim
