#include "control.h"
#include "disk_fixture.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace usbdev::test {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The keys of `state`, in order, or what the text holds instead.
std::string keysOf(const std::string& text)
{
    std::string keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        keys += line.substr(0, line.find('=')) + ",";
    if (!text.empty() && text.back() != '\n')
        keys += "(unterminated)";
    return keys;
}

class ControlDirTest : public DiskTest {
protected:
    std::string dir;
    void SetUp() override
    {
        char name[] = "/tmp/usbdev-control-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        for (const char* f : {"/state", "/state.tmp", "/log", "/ctl"})
            ::unlink((dir + f).c_str());
        ::rmdir(dir.c_str());
    }
};

// The recorder's own faults reach it through the same `fault` instruction as
// the faults of the transport: a refused password change keeps the old one.
TEST_F(ControlDirTest, ARefusedPasswordChangeKeepsTheOldPassword)
{
    ControlDir control(dir, disk);
    std::string error;
    ASSERT_TRUE(control.open(&error)) << error;
    ASSERT_TRUE(control.apply("fault refuse-password-change", &error)) << error;
    EXPECT_FALSE(control.apply("fault refuse-password-change count=x", &error));

    const Outcome refused = run(management(0x01, {'N', 'E', 'W', '4', '5', '6'}));
    ASSERT_FALSE(refused.dataIn.empty());
    EXPECT_EQ(refused.dataIn[0], 0);
    EXPECT_EQ(std::string(recorder.password.begin(), recorder.password.end()), "000000");

    // Once only: the next change is taken.
    const Outcome taken = run(management(0x01, {'N', 'E', 'W', '4', '5', '6'}));
    ASSERT_FALSE(taken.dataIn.empty());
    EXPECT_NE(taken.dataIn[0], 0);
    EXPECT_EQ(std::string(recorder.password.begin(), recorder.password.end()), "NEW456");
}

TEST_F(ControlDirTest, StateWrittenFromTwoThreadsIsAlwaysWhole)
{
    const std::string keys =
        "password,police_number,clock,clock_offset,udisk_mode,logins,prevent_removal,commands,faults_pending,";
    ControlDir control(dir, disk);
    std::string error;
    ASSERT_TRUE(control.open(&error)) << error;
    ASSERT_EQ(keysOf(readFile(dir + "/state")), keys);

    // The session rewrites the state after each command while the control
    // FIFO's thread applies instructions; a reader must never see half a file.
    std::atomic<bool> done{false};
    std::atomic<int> writersLeft{2};
    std::vector<std::string> torn;
    std::thread reader([&] {
        while (!done) {
            const std::string k = keysOf(readFile(dir + "/state"));
            if (k != keys) {
                torn.push_back(k);
                done = true;
            }
        }
    });
    auto writer = [&](bool viaInstruction) {
        std::string e;
        for (int i = 0; i < 2000 && !done; ++i) {
            if (viaInstruction)
                control.apply("clear-faults", &e);
            else
                control.writeState();
        }
        if (--writersLeft == 0)
            done = true;
    };
    std::thread session(writer, false);
    std::thread fifo(writer, true);
    session.join();
    fifo.join();
    reader.join();
    EXPECT_TRUE(torn.empty()) << "a torn read: \"" << torn.front() << "\"";
    EXPECT_EQ(keysOf(readFile(dir + "/state")), keys);
    EXPECT_NE(::access((dir + "/state.tmp").c_str(), F_OK), 0) << "no temporary file left behind";
}

}  // namespace
}  // namespace usbdev::test
