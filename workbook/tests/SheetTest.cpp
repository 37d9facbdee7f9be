#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include "workbook/SheetObjects.h"

namespace {

using workbook::CellPos;
using workbook::Workbook;

CellPos At(const char* a1) {
  workbook::Area area;
  EXPECT_TRUE(workbook::parseArea(a1, area)) << a1;
  return area.first;
}

std::string Input(const workbook::Sheet& sheet, const char* a1) {
  const workbook::Cell* cell = sheet.find(At(a1));
  return cell ? cell->input : "<none>";
}

TEST(CellContentTest, TypedConstantsReadAsASpreadsheetReadsThem) {
  struct Case {
    const char* typed;
    formula::Value::Kind kind;
    const char* retyped;  // what typedConstant gives back for the value
  };
  using K = formula::Value::Kind;
  // Percent text becomes a fraction (5% gives 0.05). A leading apostrophe keeps text that would
  // otherwise read as a number or a formula, and typedConstant writes the apostrophe back.
  for (const Case& c : {Case{"12.5", K::Number, "12.5"}, Case{"5%", K::Number, "0.05"},
                        Case{"true", K::Boolean, "TRUE"}, Case{"#N/A", K::Error, "#N/A"},
                        Case{"Q1 Sales", K::Text, "Q1 Sales"}, Case{"'007", K::Text, "'007"},
                        Case{"'=A1", K::Text, "'=A1"}}) {
    const formula::Value v = workbook::constantValue(c.typed);
    EXPECT_EQ(v.kind, c.kind) << c.typed;
    EXPECT_EQ(workbook::typedConstant(v), c.retyped) << c.typed;
  }
}

TEST(SheetTest, InputValueAndClear) {
  workbook::Sheet sheet("Model");
  sheet.setInput(At("B2"), "=A1*2");
  sheet.setInput(At("A1"), "3");
  EXPECT_TRUE(sheet.find(At("B2"))->isFormula());
  // A formula's value stays empty until setValue writes one. Nothing here evaluates it, and
  // writing the value leaves the input text as it was.
  EXPECT_TRUE(sheet.value(At("B2")).isEmpty());
  sheet.setValue(At("B2"), formula::Value::num(6));
  EXPECT_EQ(sheet.value(At("B2")).number, 6);
  EXPECT_EQ(sheet.find(At("B2"))->input, "=A1*2");
  EXPECT_EQ(sheet.value(At("A1")).number, 3);
  // Setting empty input removes the cell, so find returns null and cells() lists only B2.
  sheet.setInput(At("A1"), "");
  EXPECT_EQ(sheet.find(At("A1")), nullptr);
  const auto cells = sheet.cells();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].first, At("B2"));
}

struct EditCase {
  const char* name;
  // This is a pointer to a Workbook edit member, so one test body covers all four edits. at is a
  // zero-based index and count is how many rows or columns.
  bool (Workbook::*edit)(workbook::Sheet&, std::int32_t, std::int32_t);
  std::int32_t at, count;
  // After the edit: where the formula of C3 is now, and its text; where A1's constant is now.
  const char* formulaAt;
  const char* formula;
  const char* otherSheetFormula;
  const char* constantAt;
};

class SheetEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SheetEditTest, CellsMoveAndEveryFormulaFollows) {
  const EditCase& c = GetParam();
  Workbook book;
  workbook::Sheet& model = *book.addSheet("Model");
  workbook::Sheet& other = *book.addSheet("Other");
  // The formula holds relative, absolute, range and other-sheet references. Together with Other's
  // formula pointing back at Model, it shows which references an edit on Model rewrites.
  model.setInput(At("C3"), "=A1+B2*SUM(A1:B2)+$B$2+Other!B2");
  model.setInput(At("A1"), "4");
  other.setInput(At("A1"), "=Model!B2+B2");
  // Edits go through the Workbook rather than the Sheet, so formulas on every sheet can follow
  // them.
  ASSERT_TRUE((book.*c.edit)(model, c.at, c.count));
  EXPECT_EQ(Input(model, c.formulaAt), c.formula);
  EXPECT_EQ(Input(other, "A1"), c.otherSheetFormula);
  EXPECT_EQ(Input(model, c.constantAt), "4");
  // Model holds only C3 and A1, both before and after every edit.
  EXPECT_EQ(model.cellCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SheetEditTest,
    ::testing::Values(
        EditCase{"InsertRowAboveB", &Workbook::insertRows, 1, 2, "C5",
                 "=A1+B4*SUM(A1:B4)+$B$4+Other!B2", "=Model!B4+B2", "A1"},
        EditCase{"InsertColumnBeforeA", &Workbook::insertColumns, 0, 1, "D3",
                 "=B1+C2*SUM(B1:C2)+$C$2+Other!B2", "=Model!C2+B2", "B1"},
        EditCase{"DeleteRow2", &Workbook::deleteRows, 1, 1, "C2",
                 "=A1+#REF!*SUM(A1:B1)+#REF!+Other!B2", "=#REF!+B2", "A1"},
        EditCase{"DeleteColumnB", &Workbook::deleteColumns, 1, 1, "B3",
                 "=A1+#REF!*SUM(A1:A2)+#REF!+Other!B2", "=#REF!+B2", "A1"},
        EditCase{"InsertBelowEverything", &Workbook::insertRows, 10, 3, "C3",
                 "=A1+B2*SUM(A1:B2)+$B$2+Other!B2", "=Model!B2+B2", "A1"}),
    [](const auto& info) { return info.param.name; });

TEST(SheetEditTest, DeletingACellsRowRemovesIt) {
  Workbook book;
  workbook::Sheet& model = *book.addSheet("Model");
  model.setInput(At("B2"), "1");
  model.setInput(At("B5"), "=B2");
  // B2's row is deleted, so that cell is gone. B5 moves to B4, and its only reference is now
  // #REF!.
  ASSERT_TRUE(book.deleteRows(model, 1, 1));
  EXPECT_EQ(model.find(At("B2")), nullptr);
  EXPECT_EQ(Input(model, "B4"), "=#REF!");
}

TEST(SheetEditTest, EditsThatWouldLoseCellsOrLeaveTheSheetAreRefused) {
  Workbook book;
  workbook::Sheet& model = *book.addSheet("Model");
  // An insert before these cells would push one of them off the sheet, so both inserts are
  // refused. A delete running past the last row, a negative index and a zero count are refused as
  // well, and nothing moves.
  model.setInput(At("A1048576"), "1");
  model.setInput(At("XFD1"), "2");
  EXPECT_FALSE(book.insertRows(model, 0, 1));
  EXPECT_FALSE(book.insertColumns(model, 5, 1));
  EXPECT_FALSE(book.deleteRows(model, 1048570, 10));
  EXPECT_FALSE(book.deleteRows(model, -1, 1));
  EXPECT_FALSE(book.insertRows(model, 0, 0));
  EXPECT_EQ(Input(model, "A1048576"), "1");
  EXPECT_EQ(Input(model, "XFD1"), "2");
}

TEST(WorkbookTest, SheetNamesAreUniqueWithoutRegardToCase) {
  Workbook book;
  ASSERT_NE(book.addSheet("Model"), nullptr);
  // A duplicate that differs only in case gives null, and so does an empty name. Looking a sheet
  // up by name also ignores case.
  EXPECT_EQ(book.addSheet("MODEL"), nullptr);
  EXPECT_EQ(book.addSheet(""), nullptr);
  EXPECT_EQ(book.sheet("model"), &book.sheetAt(0));
  EXPECT_EQ(book.sheet("Rules"), nullptr);
}

TEST(RuleKindTest, NamesReadBack) {
  for (auto kind : {workbook::RuleKind::Calculator, workbook::RuleKind::DesignDefault,
                    workbook::RuleKind::UserDefault, workbook::RuleKind::BackSolver})
    EXPECT_EQ(workbook::parseRuleKind(workbook::ruleKindName(kind)), kind);
  // Surrounding spaces are trimmed, and an unknown name gives a false result.
  EXPECT_EQ(workbook::parseRuleKind(" Back Solver "), workbook::RuleKind::BackSolver);
  EXPECT_FALSE(workbook::parseRuleKind("solver"));
}

}  // namespace
