// Reference shifting, offsetting, range expansion and value-text comparison.
#include <gtest/gtest.h>

#include "formula/CellAddress.h"
#include "formula/ReferenceEdit.h"
#include "formula/ValueCompare.h"

namespace {

using formula::Axis;
using formula::SheetEdit;

// `at` is a zero-based index along `axis`; a positive `count` inserts that many rows or columns
// before it, a negative one deletes from it on.
struct ShiftCase {
  const char* formula;
  Axis axis;
  int at;
  int count;
  const char* expected;
};

class Shift : public testing::TestWithParam<ShiftCase> {};

// Both sheet names are Sheet1, so unqualified references follow the edit.
TEST_P(Shift, MovesReferencesWithTheirCells) {
  const ShiftCase& c = GetParam();
  std::string out;
  ASSERT_TRUE(formula::shiftReferences(c.formula, SheetEdit{c.axis, c.at, c.count, "Sheet1", "Sheet1"}, out));
  EXPECT_EQ(out, c.expected) << c.formula;
}

// Deleting indexes 2 and 3: a reference in the gap becomes #REF!, one below moves up 2 (A5 to A3),
// a range loses only its deleted rows (A4:A9 to A3:A7) and becomes #REF! only when all of it goes;
// a reversed range stays reversed.
INSTANTIATE_TEST_SUITE_P(RowsAndColumns, Shift, testing::Values(
    // Insert two rows before row 3 (index 2).
    ShiftCase{"=A1+A3+$B$4", Axis::Rows, 2, 2, "=A1+A5+$B$6"},
    ShiftCase{"=SUM(A1:A5)", Axis::Rows, 2, 2, "=SUM(A1:A7)"},
    ShiftCase{"=SUM(A3:A5)", Axis::Rows, 2, 2, "=SUM(A5:A7)"},
    // Delete rows 3 and 4 (indexes 2, 3).
    ShiftCase{"=A1+A3+A5", Axis::Rows, 2, -2, "=A1+#REF!+A3"},
    ShiftCase{"=SUM(A1:A5)", Axis::Rows, 2, -2, "=SUM(A1:A3)"},
    ShiftCase{"=SUM(A3:A4)", Axis::Rows, 2, -2, "=SUM(#REF!)"},
    ShiftCase{"=SUM(A4:A9)", Axis::Rows, 2, -2, "=SUM(A3:A7)"},
    ShiftCase{"=SUM(A5:A1)", Axis::Rows, 2, -2, "=SUM(A3:A1)"},
    // Columns; function names, strings and other sheets stay.
    ShiftCase{"=LOG10(B1)&\"B1\"+Other!B1+Sheet1!B1", Axis::Columns, 1, 1, "=LOG10(C1)&\"B1\"+Other!B1+Sheet1!C1"},
    ShiftCase{"=XFD1", Axis::Columns, 0, 1, "=#REF!"},
    ShiftCase{"=A1", Axis::Columns, 3, -1, "=A1"}));

// Unclosed string text makes the call return false and hand back the input unchanged; when the two
// sheet names differ, unqualified references keep their place.
TEST(Shift, UnreadableTextIsReportedAndKept) {
  std::string out;
  EXPECT_FALSE(formula::shiftReferences("=\"open", SheetEdit{Axis::Rows, 0, 1, "Sheet1", "Sheet1"}, out));
  EXPECT_EQ(out, "=\"open");
  ASSERT_TRUE(formula::shiftReferences("=A1", SheetEdit{Axis::Rows, 0, 1, "Sheet1", "Sheet2"}, out));
  EXPECT_EQ(out, "=A1");  // the formula lives on another sheet
}

struct OffsetCase {
  const char* reference;
  int rows;
  int columns;
  const char* expected;
};

class Offset : public testing::TestWithParam<OffsetCase> {};

TEST_P(Offset, ShiftsRelativePartsOnly) {
  const OffsetCase& c = GetParam();
  EXPECT_EQ(formula::offsetReference(c.reference, c.rows, c.columns), c.expected) << c.reference;
}

// $ parts stay put, letters come back upper case, a result outside A1:XFD1048576 is #REF!, A_1 is
// no reference and stays, and LOG10 alone reads as a cell (column LOG, row 10).
INSTANTIATE_TEST_SUITE_P(References, Offset, testing::Values(
    OffsetCase{"B7", 1, 2, "D8"}, OffsetCase{"$C$3", 5, 5, "$C$3"}, OffsetCase{"B$2", 3, 1, "C$2"},
    OffsetCase{"$B2", 3, 1, "$B5"}, OffsetCase{"b2", 0, 0, "B2"}, OffsetCase{"A1", -1, 0, "#REF!"},
    OffsetCase{"XFD1", 0, 1, "#REF!"}, OffsetCase{"A1048576", 1, 0, "#REF!"}, OffsetCase{"A1:B2", 1, 1, "B2:C3"},
    OffsetCase{"Sheet1!A1", 1, 0, "Sheet1!A2"}, OffsetCase{"A_1", 1, 1, "A_1"}, OffsetCase{"LOG10", 1, 0, "LOG11"}));

// Here LOG10 stands before "(", so it is kept as a function name, and the quoted A1 stays text.
TEST(Offset, WholeFormulaLeavesFunctionNamesAlone) {
  std::string out;
  ASSERT_TRUE(formula::offsetFormula("=LOG10(B2)+$C$3*\"A1\"", 1, 1, out));
  EXPECT_EQ(out, "=LOG10(C3)+$C$3*\"A1\"");
}

// Corners are put in order, $ signs dropped and the sheet prefix repeated on each cell; a
// whole-sheet range, an out-of-bounds column or unparsable text gives #REF!.
TEST(ExpandRange, ListsCellsRowByRow) {
  EXPECT_EQ(formula::expandRange("B2:C4"), "B2,C2,B3,C3,B4,C4");
  EXPECT_EQ(formula::expandRange("c4:b2"), "B2,C2,B3,C3,B4,C4");
  EXPECT_EQ(formula::expandRange("$B$2:$B$3"), "B2,B3");
  EXPECT_EQ(formula::expandRange("A1"), "A1");
  EXPECT_EQ(formula::expandRange("Sheet1!A1:B1"), "Sheet1!A1,Sheet1!B1");
  EXPECT_EQ(formula::expandRange("A1:XFD1048576"), "#REF!");
  EXPECT_EQ(formula::expandRange("ZZZZ1:A2"), "#REF!");
  EXPECT_EQ(formula::expandRange("not a range"), "#REF!");
}

// The tolerance is relative: the million-sized cases place it between 5E-13 and 2E-12, and with no
// absolute floor 0 and 1e-300 differ. Texts that are not both numbers compare ignoring case.
TEST(ValueTexts, NumbersWithinRelativeToleranceElseCaseInsensitiveText) {
  EXPECT_TRUE(formula::valueTextsEqual("42", "42.0"));
  EXPECT_TRUE(formula::valueTextsEqual("1000000", "1000000.0000005"));
  EXPECT_FALSE(formula::valueTextsEqual("1000000", "1000000.000002"));
  EXPECT_TRUE(formula::valueTextsEqual("0", "0"));
  EXPECT_FALSE(formula::valueTextsEqual("0", "1e-300"));
  EXPECT_TRUE(formula::valueTextsEqual("Yes", "yES"));
  EXPECT_FALSE(formula::valueTextsEqual("Yes", "No"));
  EXPECT_FALSE(formula::valueTextsEqual("5", "five"));
  EXPECT_TRUE(formula::valueTextsEqual("#N/A", "#n/a"));
}

// Columns stop at XFD and rows run 1 to 1048576; lower case and $ are read, $ is written back, and
// trailing text fails.
TEST(CellAddress, ParsesWithinSheetBounds) {
  formula::CellAddress a;
  ASSERT_TRUE(formula::parseCellAddress("$xfd$1048576", a));
  EXPECT_EQ(formula::formatCellAddress(a), "$XFD$1048576");
  EXPECT_FALSE(formula::parseCellAddress("XFE1", a));
  EXPECT_FALSE(formula::parseCellAddress("A0", a));
  EXPECT_FALSE(formula::parseCellAddress("A1048577", a));
  EXPECT_FALSE(formula::parseCellAddress("A1B", a));
}

}  // namespace
