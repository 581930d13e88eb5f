// Wiping secrets (passwords) from memory before it is released or reused, in
// a way the compiler may not drop as a dead store.
#pragma once

#include <cstddef>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <string.h>
#endif

namespace kvwipe {

inline void wipe(void* p, size_t n)
{
    if (p == nullptr || n == 0)
        return;
#if defined(_WIN32)
    SecureZeroMemory(p, n);
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 25))
    explicit_bzero(p, n);
#else
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n-- > 0)
        *v++ = 0;
#endif
}

// The whole buffer the string holds (not only its current length), then empty.
inline void wipe(std::string& s)
{
    wipe(&s[0], s.capacity());
    s.clear();
}

// Appends `c` without leaving a copy behind in a buffer the string gives up
// when it grows: the old buffer is wiped before it is freed.
inline void appendWiping(std::string& s, char c)
{
    if (s.size() == s.capacity()) {
        std::string bigger;
        bigger.reserve(s.capacity() < 32 ? 64 : 2 * s.capacity());
        bigger.assign(s);
        wipe(s);
        s.swap(bigger);
    }
    s.push_back(c);
}

// Assigns `text` to `s`, wiping what `s` held first.
inline void assignWiping(std::string& s, const char* text)
{
    wipe(s);
    s.assign(text);
}

// Wipes a string when the scope that holds it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& s) : m_s(s) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { wipe(m_s); }

private:
    std::string& m_s;
};

}  // namespace kvwipe
