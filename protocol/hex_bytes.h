// Bytes as lower-case hex digits, as every log, trace and state file writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvhex {

// Two digits a byte; `separator` (when not 0) between the bytes.
inline std::string bytes(const uint8_t* p, size_t n, char separator = '\0')
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * (separator ? 3 : 2));
    for (size_t i = 0; i < n; ++i) {
        if (separator && i > 0)
            s += separator;
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 0x0F];
    }
    return s;
}

inline std::string bytes(const char* p, size_t n, char separator = '\0')
{
    return bytes(reinterpret_cast<const uint8_t*>(p), n, separator);
}

}  // namespace kvhex
