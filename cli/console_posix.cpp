// The console on POSIX systems: text in the locale's encoding on the terminal,
// in the environment and in the arguments, UTF-8 inside.
#include "console.h"
#include "iconv_text.h"
#include "secure_wipe.h"

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

namespace kvcli {
namespace {

// The locale's encoding, with the plain C locale read as UTF-8.
std::string localeCodeset()
{
    const char* c = nl_langinfo(CODESET);
    std::string s = c ? c : "";
    if (s.empty() || s == "ANSI_X3.4-1968" || s == "ASCII" || s == "US-ASCII")
        return "UTF-8";
    return s;
}

bool isUtf8(const std::string& codeset)
{
    return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
}

bool convert(const std::string& from, const std::string& to, const std::string& in, std::string* out)
{
    return textconv::convertWithIconv(from.c_str(), to.c_str(), in, out).ok();
}

void write(int fd, const std::string& utf8)
{
    const std::string codeset = localeCodeset();
    std::string text = utf8;
    std::string local;
    if (!isUtf8(codeset) && convert("UTF-8", codeset + "//TRANSLIT", utf8, &local))
        text = local;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The terminal whose echo a prompt turned off, and its settings before: put
// back by a signal that ends the process during the prompt.
volatile sig_atomic_t g_quietTerminal = -1;
termios g_loudSettings{};
constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previousActions[sizeof kRestoringSignals / sizeof kRestoringSignals[0]];

void restoreEchoAndRaise(int signal)
{
    const int fd = g_quietTerminal;
    if (fd >= 0)
        tcsetattr(fd, TCSAFLUSH, &g_loudSettings);
    for (size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
        if (kRestoringSignals[i] == signal)
            sigaction(signal, &g_previousActions[i], nullptr);
    raise(signal);
}

// Echo off on `fd` for as long as it lives, with the signals above putting it
// back. on() is false when the terminal would not turn echo off.
class QuietTerminal {
public:
    QuietTerminal(int fd, const termios& saved) : m_fd(fd)
    {
        g_loudSettings = saved;
        struct sigaction restore {};
        restore.sa_handler = restoreEchoAndRaise;
        sigemptyset(&restore.sa_mask);
        for (int s : kRestoringSignals)
            sigaddset(&restore.sa_mask, s);
        for (size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
            sigaction(kRestoringSignals[i], &restore, &g_previousActions[i]);
        g_quietTerminal = fd;

        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ICANON;
        // tcsetattr succeeds when any one change took: read back what holds.
        termios now{};
        m_on = tcsetattr(fd, TCSAFLUSH, &quiet) == 0 && tcgetattr(fd, &now) == 0 && (now.c_lflag & ECHO) == 0;
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;
    ~QuietTerminal()
    {
        tcsetattr(m_fd, TCSAFLUSH, &g_loudSettings);
        g_quietTerminal = -1;
        for (size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
            sigaction(kRestoringSignals[i], &g_previousActions[i], nullptr);
    }

    bool on() const { return m_on; }

private:
    int m_fd;
    bool m_on = false;
};

}  // namespace

Console::Console() { std::setlocale(LC_ALL, ""); }

const char* Console::variable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return nullptr;
    // The variable may be a password: what the last one held goes first.
    kvwipe::wipe(m_variable);
    const std::string codeset = localeCodeset();
    if (isUtf8(codeset) || !convert(codeset, "UTF-8", value, &m_variable))
        kvwipe::assignWiping(m_variable, value);
    return m_variable.c_str();
}

bool Console::readHidden(const std::string& prompt, std::string* line)
{
    kvwipe::wipe(*line);
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return false;
    }
    bool gotLine = false;
    {
        QuietTerminal quiet(fd, saved);
        if (quiet.on()) {
            write(fd, prompt);
            char c = 0;
            while (::read(fd, &c, 1) == 1 && c != '\n')
                kvwipe::appendWiping(*line, c);
            kvwipe::wipe(&c, sizeof c);
            gotLine = true;
        }
    }
    if (!gotLine) {
        ::close(fd);
        err("korvane-cli: the terminal would not stop showing what is typed, so no password was asked for.\n");
        return false;
    }
    write(fd, "\n");
    ::close(fd);
    stripLineEnd(line);
    return true;
}

void Console::out(const std::string& text) { write(1, text); }

void Console::err(const std::string& text) { write(2, text); }

bool argumentsAsUtf8(int argc, char** argv, std::vector<std::string>* out, std::string* bad)
{
    const std::string codeset = localeCodeset();
    for (int i = 1; i < argc; ++i) {
        std::string text;
        if (isUtf8(codeset)) {
            text = argv[i];
            // Checked by converting it to itself: invalid UTF-8 fails.
            std::string check;
            if (!convert("UTF-8", "UTF-8", text, &check)) {
                *bad = argv[i];
                return false;
            }
        } else if (!convert(codeset, "UTF-8", argv[i], &text)) {
            *bad = argv[i];
            return false;
        }
        out->push_back(text);
    }
    return true;
}

}  // namespace kvcli
