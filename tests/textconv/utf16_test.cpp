// UTF-16 to and from the code pages: the console's lenient UTF-8 and the
// strict conversions the GBK text is built on.
#include "utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf16, ConsoleTextBothWays)
{
    const struct {
        const char* name;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"empty", L"", ""},
        {"ASCII", L"G:  ok", "G:  ok"},
        {"Chinese", L"\x4EAC" L"A12345", "\xE4\xBA\xAC" "A12345"},
        {"surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textconv::utf8FromUtf16(c.wide.data(), c.wide.size()), c.utf8);
        EXPECT_EQ(textconv::utf16FromUtf8(c.utf8), c.wide);
    }
    // What is not text becomes U+FFFD rather than vanishing.
    const wchar_t lone[] = {L'a', 0xD800, L'b'};
    EXPECT_EQ(textconv::utf8FromUtf16(lone, 3), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(textconv::utf16FromUtf8("a\xFF" "b"), std::wstring(L"a\xFFFD" L"b"));
    // Only the length given is read.
    EXPECT_EQ(textconv::utf8FromUtf16(L"abc", 2), "ab");
}

TEST(Utf16, StrictConversionsRefuse)
{
    std::wstring wide = L"left over";
    EXPECT_FALSE(textconv::toUtf16(936, MB_ERR_INVALID_CHARS, "\xBE", 1, &wide));  // a lead byte alone
    EXPECT_TRUE(wide.empty());
    ASSERT_TRUE(textconv::toUtf16(936, MB_ERR_INVALID_CHARS, "\xBE\xA9" "A", 3, &wide));
    EXPECT_EQ(wide, std::wstring(L"\x4EAC" L"A"));

    std::string bytes;
    BOOL usedDefault = FALSE;
    ASSERT_TRUE(textconv::fromUtf16(936, WC_NO_BEST_FIT_CHARS, L"\x4EAC", 1, &bytes, &usedDefault));
    EXPECT_EQ(bytes, "\xBE\xA9");
    EXPECT_FALSE(usedDefault);
    textconv::fromUtf16(936, WC_NO_BEST_FIT_CHARS, L"\x0E01", 1, &bytes, &usedDefault);  // Thai
    EXPECT_TRUE(usedDefault);

    const wchar_t lone[] = {0xDC00};
    EXPECT_FALSE(textconv::fromUtf16(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, &bytes, nullptr));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
