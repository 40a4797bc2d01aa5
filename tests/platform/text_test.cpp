#include <gtest/gtest.h>

#include "platform/text.h"

TEST(PercentEncode, EscapesEveryByteOutsideTheUnreservedSetInUpperCaseHex) {
    struct Case {
        std::string bytes, expected;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {" /?&=%+", "%20%2F%3F%26%3D%25%2B"},
        {"\xE1\xB0\xD6\xDB", "%E1%B0%D6%DB"},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.bytes), c.expected) << c.bytes;
}

TEST(CodePages, GbkIsNamedExplicitlyWhateverTheSystemLanguage) {
    std::string gbk;
    ASSERT_TRUE(EncodeCodePage(L"岚舟汉化组", kCodePageGbk, gbk));
    EXPECT_EQ(PercentEncode(gbk), "%E1%B0%D6%DB%BA%BA%BB%AF%D7%E9");

    Text decoded;
    ASSERT_TRUE(DecodeCodePage("\x81\x5C", kCodePageGbk, decoded));  // a trail byte that looks like '\'
    EXPECT_EQ(decoded, L"乗");
    EXPECT_FALSE(EncodeCodePage(L"한국어", kCodePageGbk, gbk)) << "Korean has no GBK form";
    EXPECT_FALSE(DecodeCodePage("\xFF\xFF", kCodePageUtf8, decoded));
    EXPECT_EQ(FromUtf8(ToUtf8(L"《Tovela》汉化版")), L"《Tovela》汉化版");
}

// A character outside the BMP is one unit here and two on Windows: the same bytes either
// way. UTF-8 that encodes a surrogate, and text with half a pair, convert to nothing.
TEST(CodePages, SurrogatesMakeWholeCharactersOrNothing) {
    EXPECT_EQ(ToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), L"\U0001F600");
    Text decoded;
    EXPECT_FALSE(DecodeCodePage("\xED\xA0\xBD", kCodePageUtf8, decoded)) << "a high surrogate, encoded";
    EXPECT_FALSE(DecodeCodePage("\xED\xA0\xBD\xED\xB8\x80", kCodePageUtf8, decoded)) << "a pair, encoded one by one";
    EXPECT_EQ(ToUtf8(Text(1, static_cast<wchar_t>(0xD83D))), "") << "half a pair";
    EXPECT_EQ(ToUtf8(Text{static_cast<wchar_t>(0xDE00), L'a'}), "") << "the other half";
}
