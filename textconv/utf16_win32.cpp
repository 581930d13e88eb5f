#include "utf16.h"

#include <climits>

namespace textconv {

bool toUtf16(UINT codePage, DWORD flags, const char* text, size_t length, std::wstring* out)
{
    out->clear();
    if (length == 0)
        return true;
    if (length > INT_MAX)
        return false;
    const int size = static_cast<int>(length);
    const int n = MultiByteToWideChar(codePage, flags, text, size, nullptr, 0);
    if (n <= 0)
        return false;
    out->resize(static_cast<size_t>(n));
    if (MultiByteToWideChar(codePage, flags, text, size, &(*out)[0], n) != n) {
        out->clear();
        return false;
    }
    return true;
}

bool fromUtf16(UINT codePage, DWORD flags, const wchar_t* text, size_t length, std::string* out,
               BOOL* usedDefault)
{
    out->clear();
    if (usedDefault != nullptr)
        *usedDefault = FALSE;
    if (length == 0)
        return true;
    if (length > INT_MAX)
        return false;
    const int size = static_cast<int>(length);
    const int n = WideCharToMultiByte(codePage, flags, text, size, nullptr, 0, nullptr, usedDefault);
    if (n <= 0)
        return false;
    out->resize(static_cast<size_t>(n));
    if (WideCharToMultiByte(codePage, flags, text, size, &(*out)[0], n, nullptr, usedDefault) != n) {
        out->clear();
        return false;
    }
    return true;
}

std::string utf8FromUtf16(const wchar_t* text, size_t length)
{
    std::string out;
    fromUtf16(CP_UTF8, 0, text, length, &out, nullptr);
    return out;
}

std::wstring utf16FromUtf8(const std::string& text)
{
    std::wstring out;
    toUtf16(CP_UTF8, 0, text.data(), text.size(), &out);
    return out;
}

}  // namespace textconv
