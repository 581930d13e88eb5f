// The console on POSIX systems: text in the locale's encoding on the terminal,
// in the environment and in the arguments, UTF-8 inside.
#include "console.h"
#include "iconv_text.h"

#include <cerrno>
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

}  // namespace

Console::Console() { std::setlocale(LC_ALL, ""); }

const char* Console::variable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return nullptr;
    const std::string codeset = localeCodeset();
    if (isUtf8(codeset) || !convert(codeset, "UTF-8", value, &m_variable))
        m_variable = value;
    return m_variable.c_str();
}

bool Console::readHidden(const std::string& prompt, std::string* line)
{
    line->clear();
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd < 0)
        return false;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return false;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    write(fd, prompt);
    tcsetattr(fd, TCSAFLUSH, &quiet);
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line->push_back(c);
    tcsetattr(fd, TCSAFLUSH, &saved);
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
