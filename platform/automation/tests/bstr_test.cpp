/*
 * Tests the BSTR allocation functions: the 4-byte length prefix just before the text, the
 * terminator, embedded zeros, null handling and a length too large to allocate.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "automation/bstr.h"

namespace {

// Reads the 32-bit byte count stored in the four bytes before the first character.
std::uint32_t Prefix(BSTR text) {
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - 4, sizeof bytes);
  return bytes;
}

TEST(BstrTest, LengthPrefixCountsBytesWithoutTerminator) {
  BSTR text = SysAllocString(u"abc");
  ASSERT_NE(text, nullptr);
  // Three UTF-16 units give a prefix of 6 bytes, with the terminator not counted.
  EXPECT_EQ(Prefix(text), 6u);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(text[3], u'\0');
  EXPECT_EQ(std::u16string_view(text), u"abc");
  SysFreeString(text);
}

TEST(BstrTest, EmbeddedZerosAreKept) {
  const char16_t source[] = {u'a', u'\0', u'b'};
  BSTR text = SysAllocStringLen(source, 3);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(std::u16string_view(text, 3), std::u16string_view(source, 3));
  EXPECT_EQ(text[3], u'\0');
  SysFreeString(text);
}

// A null BSTR reads as length 0 and may be freed, while an empty literal still gives a non-null
// string.
TEST(BstrTest, NullIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(BstrTest, LengthWithoutTextGivesZeroFilledString) {
  BSTR text = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string_view(text, 5), std::u16string_view(u"\0\0\0\0\0", 5));
  SysFreeString(text);
}

// 0x80000000 units would need 2^32 bytes, which the 32-bit prefix cannot record, so allocation
// returns null.
TEST(BstrTest, UnrepresentableLengthFailsCleanly) {
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

}  // namespace
