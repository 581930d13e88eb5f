// The words of the fault plan, in both spellings.
#include "fault_plan.h"

#include "VendorCdb.h"

#include <cstdlib>
#include <sstream>

namespace sim {
namespace {

bool parseNumber(const std::string& text, int base, long max, long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (*end != '\0' || v < 0 || v > max)
        return false;
    *out = v;
    return true;
}

bool parseSense(const std::string& text, Sense* out)
{
    long k = 0, a = 0, q = 0;
    const size_t s1 = text.find('/');
    const size_t s2 = s1 == std::string::npos ? s1 : text.find('/', s1 + 1);
    if (s2 == std::string::npos)
        return false;
    if (!parseNumber(text.substr(0, s1), 16, 0x0F, &k) ||
        !parseNumber(text.substr(s1 + 1, s2 - s1 - 1), 16, 0xFF, &a) ||
        !parseNumber(text.substr(s2 + 1), 16, 0xFF, &q))
        return false;
    *out = Sense{uint8_t(k), uint8_t(a), uint8_t(q)};
    return true;
}

bool kindOf(const std::string& word, FaultKind* kind)
{
    static const struct {
        const char* word;
        FaultKind kind;
    } kinds[] = {
        {"check-condition", FaultKind::CheckCondition}, {"unit-attention", FaultKind::UnitAttention},
        {"short", FaultKind::Short},                    {"stall", FaultKind::Stall},
        {"delay", FaultKind::Delay},                    {"unplug-after", FaultKind::UnplugAfter},
    };
    for (const auto& k : kinds) {
        if (word == k.word) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// A scenario key's command: "any", "inquiry", "probe", or two hex digits
// naming a management sub-operation.
bool parseCommand(const std::string& text, CommandSelector* out)
{
    long sub = 0;
    if (text == "any")
        *out = CommandSelector::any();
    else if (text == "inquiry")
        *out = CommandSelector::inquiry();
    else if (text == "probe")
        *out = CommandSelector::vendorOperation(vendor::kOpProbe);
    else if (text.size() == 2 && parseNumber(text, 16, 0xFF, &sub))
        *out = CommandSelector::management(static_cast<uint8_t>(sub));
    else
        return false;
    return true;
}

}  // namespace

bool parseFault(const std::string& line, Fault* out, std::string* error)
{
    std::istringstream words(line);
    std::string first;
    Fault f;
    if (!(words >> first)) {
        *error = "empty fault";
        return false;
    }
    if (!kindOf(first, &f.kind)) {
        *error = "unknown fault: " + first;
        return false;
    }
    if (f.kind == FaultKind::UnitAttention)
        f.sense = kUnitAttention;
    int op = -1, sub = -1;
    bool any = false, inquiry = false;
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        long v = 0;
        bool ok = true;
        if (word == "any")
            any = true;
        else if (word == "inquiry")
            inquiry = true;
        else if (word == "probe")
            op = vendor::kOpProbe;
        else if (key == "op" && (ok = parseNumber(value, 16, 0xFF, &v)))
            op = int(v);
        else if (key == "sub" && (ok = parseNumber(value, 16, 0xFF, &v)))
            sub = int(v);
        else if (word == "count=always")
            f.count = kEveryTime;
        else if (key == "count" && (ok = parseNumber(value, 10, 1000000, &v) && v > 0))
            f.count = int(v);
        else if (key == "ms" && (ok = parseNumber(value, 10, 600000, &v)))
            f.delayMs = uint32_t(v);
        else if (key == "bytes" && f.kind == FaultKind::Short && (ok = parseNumber(value, 10, 0xFFFFFF, &v)))
            f.bytes = uint32_t(v);
        else if (key == "sense" && f.kind == FaultKind::CheckCondition)
            ok = parseSense(value, &f.sense);
        else
            ok = false;
        if (!ok || (inquiry && (any || op >= 0 || sub >= 0))) {
            *error = "bad word in fault: " + word;
            return false;
        }
    }
    if (inquiry)
        f.which = CommandSelector::inquiry();
    else if (op >= 0 || sub >= 0)
        f.which = CommandSelector{CommandSelector::Kind::Vendor, op, sub};
    else
        f.which = any ? CommandSelector::any() : CommandSelector::anyVendor();
    *out = f;
    return true;
}

bool parseFaultKey(const std::string& key, const std::string& value, Fault* out, bool* valid)
{
    Fault f;
    std::string command = value;
    if (key == "check") {
        f.kind = FaultKind::CheckCondition;
        f.sense = kIllegalRequest;
        f.count = kEveryTime;
    } else if (key == "unit-attention" || key == "unit-attention-always") {
        f.kind = FaultKind::UnitAttention;
        f.sense = kUnitAttention;
        f.count = key == "unit-attention" ? 1 : kEveryTime;
    } else if (key == "short") {
        // short=C or short=C:N (N bytes delivered, decimal; 0 when left out).
        f.kind = FaultKind::Short;
        f.count = kEveryTime;
        const size_t colon = value.find(':');
        long bytes = 0;
        if (colon != std::string::npos && !parseNumber(value.substr(colon + 1), 10, 0xFFFFFF, &bytes)) {
            *valid = false;
            return true;
        }
        f.bytes = uint32_t(bytes);
        command = value.substr(0, colon);
    } else {
        return false;
    }
    *valid = parseCommand(command, &f.which);
    if (*valid)
        *out = f;
    return true;
}

bool isRecorderFault(const std::string& words)
{
    std::istringstream in(words);
    std::string first;
    return (in >> first) && first == "refuse-password-change";
}

bool applyRecorderFault(const std::string& words, Recorder& recorder, std::string* error)
{
    std::istringstream in(words);
    std::string first, word;
    if (!(in >> first) || first != "refuse-password-change") {
        *error = "unknown recorder fault: " + words;
        return false;
    }
    int count = 1;
    while (in >> word) {
        long v = 0;
        if (word == "count=always") {
            count = Recorder::kRefuseEvery;
        } else if (word.rfind("count=", 0) == 0 && parseNumber(word.substr(6), 10, 1000000, &v) && v > 0) {
            count = int(v);
        } else {
            *error = "bad word in fault: " + word;
            return false;
        }
    }
    int& refused = recorder.refusedPasswordChanges;
    if (count == Recorder::kRefuseEvery || refused == Recorder::kRefuseEvery)
        refused = Recorder::kRefuseEvery;
    else
        refused += count;
    return true;
}

}  // namespace sim
