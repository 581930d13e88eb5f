// The password prompt on a terminal: echo off while it waits, back on after
// the line, and back on when a signal ends the program at the prompt.
#include "console.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

// The program at the prompt, on a terminal of its own: exits 0 when it read
// "abc", 1 for another line, 2 when the prompt failed.
class Prompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_child = forkpty(&m_terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            kvcli::Console console;
            std::string line;
            const bool ok = console.readHidden("password: ", &line);
            _exit(!ok ? 2 : line == "abc" ? 0 : 1);
        }
        ASSERT_TRUE(waitFor("password: "));
    }
    void TearDown() override
    {
        if (m_terminal >= 0)
            close(m_terminal);
    }

    // Reads the terminal until `text` has come (true) or 10 s pass.
    bool waitFor(const std::string& text)
    {
        for (int i = 0; i < 100 && m_shown.find(text) == std::string::npos; ++i) {
            pollfd p{m_terminal, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char b[256];
                const ssize_t n = read(m_terminal, b, sizeof b);
                if (n <= 0)
                    break;
                m_shown.append(b, static_cast<size_t>(n));
            }
        }
        return m_shown.find(text) != std::string::npos;
    }

    bool echoOn()
    {
        termios t{};
        return tcgetattr(m_terminal, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }

    int waitChild()
    {
        int status = 0;
        EXPECT_EQ(waitpid(m_child, &status, 0), m_child);
        return status;
    }

    pid_t m_child = -1;
    int m_terminal = -1;
    std::string m_shown;
};

TEST_F(Prompt, TheLineIsReadWithoutEchoAndEchoComesBack)
{
    EXPECT_FALSE(echoOn());
    ASSERT_EQ(write(m_terminal, "abc\n", 4), 4);
    const int status = waitChild();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(echoOn());
    waitFor("never shown");
    EXPECT_EQ(m_shown.find("abc"), std::string::npos) << m_shown;
}

TEST_F(Prompt, ASignalAtThePromptPutsEchoBack)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        if (signal != SIGINT) {
            TearDown();
            m_shown.clear();
            SetUp();
        }
        EXPECT_FALSE(echoOn());
        ASSERT_EQ(kill(m_child, signal), 0);
        const int status = waitChild();
        // The signal still ends the program, as it would have without the prompt.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(echoOn());
    }
}

}  // namespace
