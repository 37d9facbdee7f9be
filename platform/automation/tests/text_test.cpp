/*
 * Tests conversion between UTF-16 and UTF-8 through the C++ wrappers and the C entry points.
 * Parameterized tables pair inputs with expected outputs, each case named for the test report.
 * They show that malformed input becomes replacement characters rather than failing. The remaining
 * tests cover short output buffers, BSTR round trips and refused arguments.
 */
#include <gtest/gtest.h>

#include "automation/text.h"

namespace {

struct Utf16Case {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8Test, Converts) {
  EXPECT_EQ(automation::ToUtf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16ToUtf8Test,
    ::testing::Values(
        Utf16Case{"Ascii", u"B7*2", "B7*2"},
        Utf16Case{"Bmp", u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
        Utf16Case{"NonBmpPair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        Utf16Case{"LoneHighAtEnd", std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        Utf16Case{"LoneLow", std::u16string{char16_t(0xDE00), u'b'}, "\xEF\xBF\xBD" "b"},
        Utf16Case{"HighThenNonLow", std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
        Utf16Case{"ReversedPair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
                  "\xEF\xBF\xBD\xEF\xBF\xBD"},
        Utf16Case{"EmbeddedZero", std::u16string(u"a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return info.param.name; });

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, Converts) {
  EXPECT_EQ(automation::ToUtf16(GetParam().utf8), GetParam().utf16);
}

// The replacement character written for malformed input.
constexpr char16_t kBad = 0xFFFD;

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToUtf16Test,
    ::testing::Values(
        Utf8Case{"Ascii", "SUM(B2,C2)", u"SUM(B2,C2)"},
        Utf8Case{"Bmp", "\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
        Utf8Case{"NonBmp", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        Utf8Case{"StrayByte", "a\xFF" "b", std::u16string{u'a', kBad, u'b'}},
        Utf8Case{"Overlong", "\xC0\x80", std::u16string{kBad, kBad}},
        Utf8Case{"Truncated", "\xE2\x82" "x", std::u16string{kBad, u'x'}},
        Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", std::u16string{kBad, kBad, kBad}},
        Utf8Case{"PastMaximum", "\xF4\x90\x80\x80", std::u16string{kBad, kBad, kBad, kBad}},
        Utf8Case{"CutAtEnd", "ab\xF0\x9F", std::u16string{u'a', u'b', kBad}}),
    [](const auto& info) { return info.param.name; });

// Output is written up to the capacity and the full needed length is returned, so a caller can
// size a second call. Here five units need 6 bytes, only 2 are written, and the third byte of out
// is untouched.
TEST(TextConversionTest, ShortBufferGetsAPrefixAndTheFullLength) {
  char out[3] = {'?', '?', '?'};
  EXPECT_EQ(AutomationUtf16ToUtf8(u"h\u00e9llo", 5, out, 2), 6u);
  EXPECT_EQ(std::string(out, 3), "h\xC3?");
  OLECHAR wide[2] = {u'?', u'?'};
  // Four bytes give a surrogate pair of 2 units; with room for 1, only the high surrogate is
  // written.
  EXPECT_EQ(AutomationUtf8ToUtf16("\xF0\x9F\x98\x80", 4, wide, 1), 2u);
  EXPECT_EQ(wide[0], char16_t(0xD83D));
  EXPECT_EQ(wide[1], u'?');
}

TEST(TextConversionTest, BstrRoundTrip) {
  const std::string text = "Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80";
  automation::UniqueBstr bstr = automation::ToBstr(text);
  // SysStringLen counts UTF-16 units, so the length differs from the UTF-8 byte count.
  EXPECT_EQ(SysStringLen(bstr.get()), 8u);
  EXPECT_EQ(automation::ToUtf8(bstr.get()), text);
  // A null BSTR converts to empty text, while empty text still gives a non-null BSTR.
  EXPECT_EQ(automation::ToUtf8(static_cast<BSTR>(nullptr)), "");
  automation::UniqueBstr empty = automation::ToBstr("");
  EXPECT_NE(empty.get(), nullptr);
  EXPECT_EQ(SysStringLen(empty.get()), 0u);
}

TEST(TextConversionTest, BadArgumentsAreRefused) {
  // Preset to non-null to show that a refused call still sets the output to null.
  BSTR out = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(AutomationBstrFromUtf8(nullptr, 3, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(AutomationBstrFromUtf8("x", 1, nullptr), E_POINTER);
  EXPECT_EQ(AutomationUtf16ToUtf8(nullptr, 5, nullptr, 0), 0u);
}

}  // namespace
