// The one iconv loop: a text longer than its buffer, and where and why it stops.
#include "iconv_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

std::string repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

TEST(IconvText, ALongTextComesThroughWhole)
{
    // 900 bytes of UTF-8 into 600 of GBK and back: several rounds of the buffer.
    const std::string utf8 = repeat("\xE4\xBA\xAC", 299) + "A";  // 京 ... A
    const std::string gbk = repeat("\xBE\xA9", 299) + "A";
    std::string out = "left over";
    textconv::IconvResult r = textconv::convertWithIconv("UTF-8", "GBK", utf8, &out);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.irreversible, 0u);
    EXPECT_EQ(out, gbk);
    r = textconv::convertWithIconv("GBK", "UTF-8", gbk, &out);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(out, utf8);
}

TEST(IconvText, StopsWhereTheInputIsNotText)
{
    const struct {
        const char* name;
        std::string in;
        int error;
        std::string converted;  // what came out before the stop
    } cases[] = {
        {"invalid byte", "AB\xFF" "CD", EILSEQ, std::string("A\0B\0", 4)},
        {"cut short", "A\xE4\xBA", EINVAL, std::string("A\0", 2)},
        {"invalid after a long run", repeat("x", 300) + "\xFF", EILSEQ, repeat(std::string("x\0", 2), 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const textconv::IconvResult r = textconv::convertWithIconv("UTF-8", "UTF-16LE", c.in, &out);
        EXPECT_TRUE(r.opened);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(out, c.converted);
    }
}

TEST(IconvText, ACharacterTheTargetLacks)
{
    std::string out;
    // Refused outright...
    textconv::IconvResult r = textconv::convertWithIconv("UTF-8", "GBK", "A\xE0\xB8\x81", &out);  // Thai
    EXPECT_EQ(r.error, EILSEQ);
    EXPECT_EQ(out, "A");
    // ...or given another form, and counted, when asked to transliterate.
    r = textconv::convertWithIconv("UTF-8", "ASCII//TRANSLIT", "A\xE0\xB8\x81" "B", &out);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.irreversible, 1u);
    EXPECT_EQ(out, "A?B");
}

TEST(IconvText, AnUnknownEncodingConvertsNothing)
{
    std::string out = "left over";
    const textconv::IconvResult r = textconv::convertWithIconv("UTF-8", "NO-SUCH-ENCODING", "abc", &out);
    EXPECT_FALSE(r.opened);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(out.empty());
}

TEST(IconvText, NothingIn)
{
    std::string out = "left over";
    EXPECT_TRUE(textconv::convertWithIconv("UTF-8", "GBK", "", &out).ok());
    EXPECT_TRUE(out.empty());
}

}  // namespace
