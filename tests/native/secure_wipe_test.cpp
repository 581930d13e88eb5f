// Wiping passwords: every byte of a buffer or of a string's whole storage,
// and strings that grow without leaving their earlier text behind.
#include "secure_wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

bool allZero(const char* p, size_t n) { return std::all_of(p, p + n, [](char c) { return c == 0; }); }

TEST(SecureWipe, ZeroesEveryByteOfABuffer)
{
    char b[7];
    std::memset(b, 'x', sizeof b);
    kvwipe::wipe(b + 1, 5);
    EXPECT_EQ(b[0], 'x');
    EXPECT_TRUE(allZero(b + 1, 5));
    EXPECT_EQ(b[6], 'x');
    kvwipe::wipe(nullptr, 3);  // nothing to wipe: no fault
}

// Short strings live inside the object, long ones on the heap: both wiped
// through their capacity, past the text's length, and left empty.
TEST(SecureWipe, ZeroesAStringsWholeStorage)
{
    for (size_t length : {size_t(6), size_t(200)}) {
        SCOPED_TRACE(length);
        std::string s(length, 'p');
        s.resize(length / 2);  // the tail of the buffer still holds text
        const char* storage = s.data();
        const size_t capacity = s.capacity();
        kvwipe::wipe(s);
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.data(), storage);
        EXPECT_TRUE(allZero(storage, capacity));
    }
}

TEST(SecureWipe, GrowingKeepsTheTextAndTheWipeOnExitClearsIt)
{
    std::string s;
    {
        kvwipe::WipeOnExit guard(s);
        for (int i = 0; i < 300; ++i)
            kvwipe::appendWiping(s, static_cast<char>('a' + i % 26));
        ASSERT_EQ(s.size(), 300u);
        EXPECT_EQ(s.substr(0, 4), "abcd");
        EXPECT_EQ(s[299], static_cast<char>('a' + 299 % 26));
        kvwipe::assignWiping(s, "secret");
        EXPECT_EQ(s, "secret");
    }
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(allZero(s.data(), s.capacity()));
}

}  // namespace
