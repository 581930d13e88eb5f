#include "shown_text.h"

#include <cstdio>

namespace kvcli {
namespace {

// The length of the well-formed UTF-8 sequence at `p` (`n` bytes left), or 0.
size_t sequenceLength(const unsigned char* p, size_t n)
{
    const unsigned char c = p[0];
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (n < len || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return len;
}

}  // namespace

std::string shownText(const std::string& utf8)
{
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const size_t len = sequenceLength(p + i, n - i);
        char escaped[16];
        if (len == 0 || (len == 1 && (p[i] < 0x20 || p[i] == 0x7F))) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", p[i]);
            out += escaped;
            ++i;
        } else if (len == 2 && p[i] == 0xC2 && p[i + 1] <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", p[i + 1]);
            out += escaped;
            i += 2;
        } else {
            out.append(utf8, i, len);
            i += len;
        }
    }
    return out;
}

}  // namespace kvcli
