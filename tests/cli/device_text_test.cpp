// Text read from a recorder reaches the terminal with its control characters
// escaped: a recorder must not be able to move the cursor or erase lines.
#include "cli_fixture.h"

#include "shown_text.h"

namespace clitest {
namespace {

// ESC [ 1 A (cursor up a line), ESC [ 2 K (erase that line): valid GBK.
const char kEscapes[] = "police-number=1b5b31411b5b324b";

bool hasControlBytes(const std::string& text)
{
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return true;
    return false;
}

class DeviceText : public CliTest {
protected:
    void SetUp() override { env.variables["KORVANE_PASSWORD"] = "000000"; }
};

TEST_F(DeviceText, ThePoliceNumberIsPrintedWithItsControlCharactersEscaped)
{
    machine(kEscapes);
    EXPECT_EQ(run({"id", "get"}), 0) << env.errText;
    EXPECT_EQ(env.outText, "G:  police number \\x1b[1A\\x1b[2K\n");

    EXPECT_EQ(run({"--verbose", "status"}), 0) << env.errText;
    EXPECT_NE(env.outText.find("  police number \\x1b[1A\\x1b[2K\n"), std::string::npos) << env.outText;
    EXPECT_FALSE(hasControlBytes(env.outText)) << env.outText;
    EXPECT_FALSE(hasControlBytes(env.errText)) << env.errText;
}

TEST_F(DeviceText, UnderAllTheOtherRecordersErrorStaysOnScreen)
{
    machine(std::string(kEscapes) + ",recorder=E::WRONG1,recorder=G");
    EXPECT_EQ(run({"--all", "id", "get"}), 1);
    EXPECT_EQ(env.errText, "korvane-cli: E: the recorder refused the password; check it and try again.\n");
    EXPECT_EQ(env.outText, "G:  police number \\x1b[1A\\x1b[2K\n");
}

TEST_F(DeviceText, JsonEscapesThemAsJsonDoes)
{
    machine(kEscapes);
    EXPECT_EQ(run({"--json", "id", "get"}), 0) << env.errText;
    EXPECT_FALSE(hasControlBytes(env.outText)) << env.outText;
    EXPECT_NE(env.outText.find(R"("id": "\u001b[1A\u001b[2K")"), std::string::npos) << env.outText;
    EXPECT_EQ(json()[0]["id"], "\x1b[1A\x1b[2K");
    EXPECT_EQ(json()[0]["id_hex"], "1b5b31411b5b324b");
}

TEST(ShownText, EscapesControlCharactersOnly)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"京A12345", "京A12345"},
        {"\x1b[2K", "\\x1b[2K"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"\t\r\n\x7f", "\\x09\\x0d\\x0a\\x7f"},
        {"\xc2\x9b" "2K", "\\u009b2K"},  // the one-character CSI of C1
        {"\xc2\xa0", "\xc2\xa0"},        // a no-break space is printable
        {"\xff\xfe", "\\xff\\xfe"},      // not UTF-8: never passed on raw
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvcli::shownText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace clitest
