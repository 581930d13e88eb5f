// The console on Windows: UTF-16 to and from the console, the wide command
// line and environment, all as UTF-8 inside.
#include "console.h"
#include "secure_wipe.h"
#include "utf16.h"

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>

namespace kvcli {
namespace {

// A console gets UTF-16; a pipe or file gets the UTF-8 bytes.
void write(DWORD which, const std::string& text)
{
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(h, &mode)) {
        const std::wstring wide = textconv::utf16FromUtf8(text);
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

}  // namespace

Console::Console() {}

const char* Console::variable(const char* name)
{
    const std::wstring wide = textconv::utf16FromUtf8(name);
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr)
        return nullptr;
    // The variable may be a password: what the last one held goes first.
    kvwipe::wipe(m_variable);
    m_variable = textconv::utf8FromUtf16(value, wcslen(value));
    return m_variable.c_str();
}

bool Console::readHidden(const std::string& prompt, std::string* line)
{
    kvwipe::wipe(*line);
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
        CloseHandle(in);
        return false;
    }
    if (!SetConsoleMode(in, (mode | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
        CloseHandle(in);
        err("korvane-cli: the console would not stop showing what is typed, so no password was asked for.\n");
        return false;
    }
    write(STD_ERROR_HANDLE, prompt);
    wchar_t buffer[256];
    DWORD read = 0;
    const BOOL ok = ReadConsoleW(in, buffer, 255, &read, nullptr);
    SetConsoleMode(in, mode);
    CloseHandle(in);
    write(STD_ERROR_HANDLE, "\n");
    if (ok)
        *line = textconv::utf8FromUtf16(buffer, read);
    SecureZeroMemory(buffer, sizeof buffer);
    if (!ok)
        return false;
    stripLineEnd(line);
    return true;
}

void Console::out(const std::string& text) { write(STD_OUTPUT_HANDLE, text); }

void Console::err(const std::string& text) { write(STD_ERROR_HANDLE, text); }

std::vector<std::string> commandLineArguments()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> out;
    for (int i = 1; argv != nullptr && i < argc; ++i)
        out.push_back(textconv::utf8FromUtf16(argv[i], wcslen(argv[i])));
    if (argv != nullptr)
        LocalFree(argv);
    return out;
}

}  // namespace kvcli
