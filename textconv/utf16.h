// Text between the Windows code pages and UTF-16, for the Windows builds.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <string>

namespace textconv {

// `length` bytes of `text` in `codePage` as UTF-16, with MultiByteToWideChar's
// `flags`. False, with `out` empty, when it refuses them (with
// MB_ERR_INVALID_CHARS: bytes that are not text in the code page).
bool toUtf16(UINT codePage, DWORD flags, const char* text, size_t length, std::wstring* out);

// `length` UTF-16 units of `text` in `codePage`, with WideCharToMultiByte's
// `flags`. False, with `out` empty, when it refuses them. `usedDefault`, when
// given (never for UTF-8), says whether a character had no code there.
bool fromUtf16(UINT codePage, DWORD flags, const wchar_t* text, size_t length, std::string* out,
               BOOL* usedDefault);

// UTF-8 and UTF-16 as the console and the command line exchange them: what is
// not valid text becomes U+FFFD.
std::string utf8FromUtf16(const wchar_t* text, size_t length);
std::wstring utf16FromUtf8(const std::string& text);

}  // namespace textconv
