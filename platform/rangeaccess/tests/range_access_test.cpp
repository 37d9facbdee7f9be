/*
 * Tests rangeaccess's reading of Address and Parent and its worksheet Range lookup against the
 * fake sheet, checking both the results and the exact calls the fakes record. Every test ends with
 * the sheet's Balanced check, so a reference left held or released twice fails the test.
 */
#include "rangeaccess/RangeAccess.h"

#include <gtest/gtest.h>

#include "automation_fakes/FakeSpreadsheet.h"

namespace {

using automation_fakes::FakeWorksheet;
using Args = std::vector<std::string>;

class RangeAccessTest : public ::testing::Test {
 protected:
  // Runs after every test, including the parameterized ones, so each reference the library took
  // must have been given back.
  void TearDown() override { EXPECT_TRUE(sheet_.Balanced()); }
  FakeWorksheet sheet_;
};

TEST_F(RangeAccessTest, AddressPassesItsArgumentsLastFirst) {
  auto& range = sheet_.AddRange("B7");
  const rangeaccess::AddressRead read = rangeaccess::ReadAddress(&range);
  EXPECT_EQ(read.text, "B7");
  EXPECT_TRUE(read.ok);
  ASSERT_EQ(range.Invokes().size(), 1u);
  const auto& call = range.Invokes()[0];
  EXPECT_EQ(call.member, rangeaccess::kDispidAddress);
  EXPECT_EQ(call.flags, DISPATCH_PROPERTYGET);
  // Arguments are listed as received, last first. The fake reads an error-typed value only as an
  // omitted argument, so the first two are RelativeTo and External left out. Next come
  // ReferenceStyle 1 and two false flags, which is why the text has no '$'.
  EXPECT_EQ(call.arguments,
            (Args{"ERROR:0x80020004", "ERROR:0x80020004", "I4:1", "BOOL:0", "BOOL:0"}));
}

struct FlagCase {
  bool row;
  bool column;
  const char* text;
};

class AddressFlagsTest : public RangeAccessTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(AddressFlagsTest, DollarSignsFollowTheFlags) {
  // The lower case and '$' signs here only set the position; the output follows the flags alone.
  auto& range = sheet_.AddRange("$c$12");
  EXPECT_EQ(rangeaccess::ReadAddress(&range, GetParam().row, GetParam().column).text,
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Flags, AddressFlagsTest,
                         ::testing::Values(FlagCase{false, false, "C12"},
                                           FlagCase{true, false, "C$12"},
                                           FlagCase{false, true, "$C12"},
                                           FlagCase{true, true, "$C$12"}));

TEST_F(RangeAccessTest, AddressFollowsTheCellAndFailsOnceItIsDeleted) {
  auto& range = sheet_.AddRange("B7");
  // A row inserted above row 7 moves B7 to B8. Deleting row 8 then deletes the range, so the next
  // Address fails.
  sheet_.InsertRows(3, 1);
  EXPECT_EQ(rangeaccess::ReadAddress(&range).text, "B8");
  sheet_.DeleteRows(8, 1);
  const rangeaccess::AddressRead read = rangeaccess::ReadAddress(&range);
  EXPECT_EQ(read.text, "#REF!");  // the host's exception record is freed, or the sanitizer objects
  EXPECT_FALSE(read.ok);
}

TEST_F(RangeAccessTest, NullRangeMakesNoCall) {
  const rangeaccess::AddressRead read = rangeaccess::ReadAddress(nullptr);
  EXPECT_EQ(read.text, "");
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(rangeaccess::ReadParent(nullptr), nullptr);
  EXPECT_EQ(rangeaccess::WorksheetRange(nullptr, "B2"), nullptr);
}

TEST_F(RangeAccessTest, ParentIsTheWorksheetWithOneReferenceForTheCaller) {
  auto& range = sheet_.AddRange("B7");
  {
    auto parent = rangeaccess::ReadParent(&range);
    EXPECT_EQ(parent.get(), static_cast<IDispatch*>(&sheet_));
    // Two references: the sheet's own and the one parent holds. Leaving the block releases
    // parent's, bringing the count back to one.
    EXPECT_EQ(sheet_.References(), 2u);
  }
  range.Delete();
  EXPECT_EQ(rangeaccess::ReadParent(&range), nullptr);
}

TEST_F(RangeAccessTest, WorksheetRangeResolvesReferenceTexts) {
  {
    auto one = rangeaccess::WorksheetRange(&sheet_, "b2");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(rangeaccess::ReadAddress(one.get()).text, "B2");
    auto both = rangeaccess::WorksheetRange(&sheet_, "$D$4", "D4");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(rangeaccess::ReadAddress(both.get()).text, "D4");
  }
  // Only the two Range calls reach the sheet; the Address reads are logged on the returned ranges.
  ASSERT_EQ(sheet_.Invokes().size(), 2u);
  EXPECT_EQ(sheet_.Invokes()[0].member, rangeaccess::kDispidRange);
  EXPECT_EQ(sheet_.Invokes()[0].arguments, (Args{"BSTR:b2"}));
  // The second call's arguments are recorded last first, so Cell2 "D4" comes before Cell1 "$D$4".
  EXPECT_EQ(sheet_.Invokes()[1].arguments, (Args{"BSTR:D4", "BSTR:$D$4"}));
}

TEST_F(RangeAccessTest, TextThatIsNoCellGivesNoObject) {
  // "Sheet1" fails on its fourth letter, "" on having no letters, "B0" on row zero and "AAAA1" on
  // four letters.
  for (const char* text : {"Sheet1", "", "B0", "AAAA1"})
    EXPECT_EQ(rangeaccess::WorksheetRange(&sheet_, text), nullptr) << text;
  // A failed lookup creates no range, so nothing is handed out and nothing needs releasing.
  EXPECT_TRUE(sheet_.HandedOut().empty());
}

}  // namespace
