// password change: an empty new password is refused before anything is sent,
// and the change counts as done only once the recorder takes the new password.
#include "cli_fixture.h"

#include <algorithm>

namespace clitest {
namespace {

using Sub = std::vector<std::pair<char, int>>;

class PasswordChange : public CliTest {};

TEST_F(PasswordChange, AnEmptyNewPasswordIsAUsageErrorAndSendsNothing)
{
    const struct {
        const char* name;
        bool fromStdin;
        std::deque<std::string> lines;
    } cases[] = {
        {"standard input, both new lines empty", true, {"old123", "", ""}},
        {"standard input, first new line empty", true, {"old123", "", "new456"}},
        {"prompt, Enter at the new password", false, {"old123", "", ""}},
    };
    machine("password=OLD123");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.stdinLines.clear();
        env.terminalLines.clear();
        env.hasTerminal = !c.fromStdin;
        (c.fromStdin ? env.stdinLines : env.terminalLines) = c.lines;
        std::vector<std::string> args = {"--json", "password", "change"};
        if (c.fromStdin)
            args.insert(args.begin(), "--password-stdin");
        EXPECT_EQ(run(args), 2);
        EXPECT_TRUE(stack.log().empty()) << "discovery and log-in are not even begun";
        EXPECT_EQ(env.outText, "") << "a usage error prints no document";
        EXPECT_EQ(env.errText.rfind("korvane-cli: ", 0), 0u) << env.errText;
        EXPECT_EQ(std::count(env.errText.begin(), env.errText.end(), '\n'), 1) << env.errText;
        EXPECT_NE(env.errText.find("empty"), std::string::npos) << env.errText;
        EXPECT_EQ(std::string(stack.recorder('G')->password.begin(), stack.recorder('G')->password.end()), "OLD123");
    }
}

TEST_F(PasswordChange, TheNewPasswordIsConfirmedByLoggingInWithIt)
{
    // A status 0 to set password (a scripted answer byte) is not looked at:
    // the recorder took the password, and the log-in with it says so.
    machine("password=OLD123");
    for (const bool statusZero : {false, true}) {
        SCOPED_TRACE(statusZero ? "set password answered status 0" : "status 1");
        std::copy_n("OLD123", 6, stack.recorder('G')->password.begin());
        stack.clearLog();
        if (statusZero)
            stack.scriptStatus(kSubSetPassword, 0);
        env.stdinLines = {"old123", "new456", "new456"};
        EXPECT_EQ(run({"--password-stdin", "password", "change"}), 0) << env.errText;
        EXPECT_EQ((Sub{{'G', kSubLogin}, {'G', kSubSetPassword}, {'G', kSubLogin}}), management());
        const std::vector<sim::Call> logins = managementCalls(kSubLogin);
        ASSERT_EQ(logins.size(), 2u);
        EXPECT_EQ(cdbBytes(logins[0], 5, 10), (std::vector<uint8_t>{'O', 'L', 'D', '1', '2', '3'}));
        EXPECT_EQ(cdbBytes(logins[1], 5, 10), (std::vector<uint8_t>{'N', 'E', 'W', '4', '5', '6'}));
        EXPECT_EQ(env.outText, "G:  password changed\n");
        EXPECT_EQ(env.errText, "");
    }
}

TEST_F(PasswordChange, ARecorderThatDidNotTakeTheNewPasswordIsStatusOne)
{
    machine("password=OLD123,refuse-password-change");
    env.stdinLines = {"old123", "new456", "new456"};
    EXPECT_EQ(run({"--password-stdin", "--json", "password", "change"}), 1);
    // The confirming log-in went out with the new bytes and was refused.
    EXPECT_EQ((Sub{{'G', kSubLogin}, {'G', kSubSetPassword}, {'G', kSubLogin}}), management());
    const std::vector<sim::Call> logins = managementCalls(kSubLogin);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(cdbBytes(logins[1], 5, 10), (std::vector<uint8_t>{'N', 'E', 'W', '4', '5', '6'}));
    EXPECT_EQ(std::string(stack.recorder('G')->password.begin(), stack.recorder('G')->password.end()), "OLD123");
    EXPECT_EQ(env.errText, "korvane-cli: G: the recorder did not take the new password.\n");
    const nlohmann::json doc = json();
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0]["ok"], false);
    EXPECT_EQ(doc[0]["code"], 1);
    EXPECT_EQ(doc[0]["error"], "the recorder did not take the new password.");
}

TEST_F(PasswordChange, AllGoesOnPastARecorderThatKeptItsPassword)
{
    // E takes the password, G keeps its own, K takes it.
    machine("password=OLD123,recorder=E,recorder=G,recorder=K");
    stack.recorder('G')->refusedPasswordChanges = 1;
    env.stdinLines = {"old123", "new456", "new456"};
    EXPECT_EQ(run({"--password-stdin", "--all", "password", "change"}), 1);
    EXPECT_EQ((Sub{{'E', kSubLogin}, {'G', kSubLogin}, {'K', kSubLogin}, {'E', kSubSetPassword}, {'E', kSubLogin},
                   {'G', kSubSetPassword}, {'G', kSubLogin}, {'K', kSubSetPassword}, {'K', kSubLogin}}),
              management());
    EXPECT_EQ(env.outText, "E:  password changed\nK:  password changed\n");
    EXPECT_EQ(env.errText, "korvane-cli: G: the recorder did not take the new password.\n");
}

}  // namespace
}  // namespace clitest
