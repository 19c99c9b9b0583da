// One table for both builds: the Win32 calls and the portable codec must
// accept and refuse the same texts with the same error codes.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skt::platform {
namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;  // expected result when error is 0
    int error;
};

const std::vector<Utf8Case>& utf8Cases() {
    static const std::vector<Utf8Case> cases = {
        {"ascii", "A", u"A", 0},
        {"two bytes", "J\xC3\xB6rg", u"J\u00F6rg", 0},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC", 0},
        {"four bytes", "\xF0\x9D\x84\x9E", u"\U0001D11E", 0},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", 0},
        {"noncharacter FFFF", "\xEF\xBF\xBF", u"\uFFFF", 0},
        {"below surrogates", "\xED\x9F\xBF", u"\uD7FF", 0},
        {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), 0},
        {"empty", "", u"", kErrorInvalidParameter},
        {"bad trail", "\xC3\x28", u"", kErrorNoUnicodeTranslation},
        {"lone trail byte", "\x80", u"", kErrorNoUnicodeTranslation},
        {"overlong nul", "\xC0\x80", u"", kErrorNoUnicodeTranslation},
        {"overlong C1", "\xC1\xBF", u"", kErrorNoUnicodeTranslation},
        {"overlong three", "\xE0\x80\xAF", u"", kErrorNoUnicodeTranslation},
        {"overlong four", "\xF0\x82\x82\xAC", u"", kErrorNoUnicodeTranslation},
        {"encoded high surrogate", "\xED\xA0\x80", u"", kErrorNoUnicodeTranslation},
        {"encoded low surrogate", "\xED\xBF\xBF", u"", kErrorNoUnicodeTranslation},
        {"above 10FFFF", "\xF4\x90\x80\x80", u"", kErrorNoUnicodeTranslation},
        {"F5 lead", "\xF5\x80\x80\x80", u"", kErrorNoUnicodeTranslation},
        {"five bytes", "\xF8\x88\x80\x80\x80", u"", kErrorNoUnicodeTranslation},
        {"FE", "\xFE", u"", kErrorNoUnicodeTranslation},
        {"FF", "a\xFF", u"", kErrorNoUnicodeTranslation},
        {"truncated three", "\xE2\x82", u"", kErrorNoUnicodeTranslation},
        {"truncated at end", "abc\xF0\x9D\x84", u"", kErrorNoUnicodeTranslation},
        {"trail missing mid-text", "\xE2\x82x", u"", kErrorNoUnicodeTranslation},
    };
    return cases;
}

TEST(CodecTest, Utf8ToUtf16Table) {
    for (const auto& c : utf8Cases()) {
        SCOPED_TRACE(c.name);
        const CodecStep length = utf16LengthOfUtf8(c.utf8);
        EXPECT_EQ(length.error, c.error);
        if (c.error != 0) {
            EXPECT_EQ(length.length, 0);
            std::u16string out(8, u'\0');
            const CodecStep converted = utf8ToUtf16(c.utf8, out.data(), static_cast<int>(out.size()));
            EXPECT_EQ(converted.length, 0);
            EXPECT_EQ(converted.error, c.error);
            continue;
        }
        ASSERT_EQ(length.length, static_cast<int>(c.utf16.size()));
        std::u16string out(c.utf16.size(), u'\0');
        const CodecStep converted = utf8ToUtf16(c.utf8, out.data(), length.length);
        EXPECT_EQ(converted.length, length.length);
        EXPECT_EQ(out, c.utf16);
    }
}

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;  // expected result when error is 0
    int error;
};

TEST(CodecTest, Utf16ToUtf8Table) {
    const std::vector<Utf16Case> cases = {
        {"ascii", u"A", "A", 0},
        {"two bytes", u"J\u00F6rg", "J\xC3\xB6rg", 0},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC", 0},
        {"surrogate pair", u"\U0001D11E", "\xF0\x9D\x84\x9E", 0},
        {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", 0},
        {"noncharacter FFFF", u"\uFFFF", "\xEF\xBF\xBF", 0},
        {"embedded nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3), 0},
        {"empty", u"", "", kErrorInvalidParameter},
        {"lone high surrogate", std::u16string{0xD800}, "", kErrorNoUnicodeTranslation},
        {"lone low surrogate", std::u16string{u'a', 0xDC00}, "", kErrorNoUnicodeTranslation},
        {"high then letter", std::u16string{0xD834, u'A'}, "", kErrorNoUnicodeTranslation},
        {"pair reversed", std::u16string{0xDD1E, 0xD834}, "", kErrorNoUnicodeTranslation},
        {"high at end", std::u16string{u'x', 0xDBFF}, "", kErrorNoUnicodeTranslation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CodecStep length = utf8LengthOfUtf16(c.utf16);
        EXPECT_EQ(length.error, c.error);
        if (c.error != 0) {
            EXPECT_EQ(length.length, 0);
            std::string out(16, '\0');
            const CodecStep converted = utf16ToUtf8(c.utf16, out.data(), static_cast<int>(out.size()));
            EXPECT_EQ(converted.length, 0);
            EXPECT_EQ(converted.error, c.error);
            continue;
        }
        ASSERT_EQ(length.length, static_cast<int>(c.utf8.size()));
        std::string out(c.utf8.size(), '\0');
        const CodecStep converted = utf16ToUtf8(c.utf16, out.data(), length.length);
        EXPECT_EQ(converted.length, length.length);
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(CodecTest, TooSmallOutputIsInsufficientBuffer) {
    char16_t wide[2];
    EXPECT_EQ(utf8ToUtf16("abc", wide, 2).error, kErrorInsufficientBuffer);
    char narrow[2];
    EXPECT_EQ(utf16ToUtf8(u"\u20AC", narrow, 2).error, kErrorInsufficientBuffer);
}

TEST(KnownFolderTest, RoamingAndLocalAreDistinctAndPresent) {
    const std::u16string roaming = knownFolder(kCsidlAppData);
    const std::u16string local = knownFolder(kCsidlLocalAppData);
    EXPECT_FALSE(roaming.empty());
    EXPECT_FALSE(local.empty());
    EXPECT_NE(roaming, local);
    EXPECT_TRUE(knownFolder(12345).empty());
}

}  // namespace
}  // namespace skt::platform
