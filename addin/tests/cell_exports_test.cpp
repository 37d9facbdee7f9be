// Registering cells, recalculating, reading results, walking the cells, refreshing the address
// index and copying rules through the exports.
#include "addin/tests/ExportsFixture.h"

namespace tarvex_tests {
namespace {

// Drains the cell cursor from wherever it stands, collecting addresses until AdoptNextCell returns
// 0. It does not reset first, so a second Walk with no NextCellReset in between returns nothing.
std::vector<std::string> Walk(const TarvexLibrary& lib) {
  std::vector<std::string> cells;
  Variant address;
  while (lib->AdoptNextCell(address.get())) cells.push_back(address.text());
  EXPECT_TRUE(address.isNullString()) << "the end of the walk is a null string";
  EXPECT_EQ(lib->AdoptNextCell(address.get()), 0) << "and stays at the end until a reset";
  return cells;
}

// Byte order puts "A10" before "A2" because '1' sorts before '2'. Registering new cells does not
// restart a cursor that has already reached its end.
TEST_F(ExportsTest, TheWalkGoesInByteOrderAndEndsUntilReset) {
  EXPECT_EQ(Walk(lib_), std::vector<std::string>{});
  Register("B2");
  Register("A10");
  Register("A2");
  EXPECT_EQ(Walk(lib_), std::vector<std::string>{}) << "still at the end of the first walk";
  lib_->NextCellReset();
  EXPECT_EQ(Walk(lib_), (std::vector<std::string>{"A10", "A2", "B2"}));
}

TEST_F(ExportsTest, RegisteringTwiceKeepsTheFirstRangeAndLookupsNormalise) {
  automation_fakes::FakeRange& first = Register("B2");
  automation_fakes::FakeRange& second = Register("B2");
  // The library keeps its reference to the first range of B2 and takes none on the second, which
  // the test alone still holds.
  EXPECT_EQ(first.References(), 2u);
  EXPECT_EQ(second.References(), 1u);
  // Lookups ignore case and $ anchors, so all three forms name the one cell.
  for (const char* form : {"B2", "$b$2", "b2"}) EXPECT_EQ(Count(lib_->IsCellInRange, form), 1) << form;
  Variant lower("b2");
  // Unregistering through a lowercase address still finds B2 and drops the library's reference to
  // the first range.
  lib_->UnRegisterACell(lower.get());
  EXPECT_EQ(Count(lib_->IsCellInRange, "B2"), 0);
  EXPECT_EQ(first.References(), 1u);
}

TEST_F(ExportsTest, CellContentsGiveValueAndOneStatusByte) {
  Register("A1");
  Register("B1");
  Register("C1");
  Variant a1("A1"), out("left over");
  std::uint8_t bytes[5] = {7, 7, 7, 7, 7};
  // The flags are written to the middle three bytes, so the guard bytes at 0 and 4 catch any write
  // wider than one byte. A registered cell with no rules replaces the left-over text with empty
  // text.
  lib_->AdoptCellContents(a1.get(), out.get(), &bytes[1], &bytes[2], &bytes[3]);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(std::vector<int>(bytes, bytes + 5), (std::vector<int>{7, 0, 0, 0, 7})) << "Clear, neighbours untouched";

  Store("B1", "5");
  Store("A1", "=B1*2");
  Variant c1("C1"), guess("=3");
  lib_->StoreDefSetter(c1.get(), guess.get());
  lib_->ReCalculateAll();
  struct Case {
    const char* cell;
    const char* value;
    std::vector<int> flags;
  };
  // Each cell sets the flag for its kind of rule, in parameter order: B1's constant sets the
  // first, A1's calculator the second and C1's design default the third. Unregistered Z9 gives
  // empty text and all zeros.
  for (const Case& c : {Case{"A1", "10", {0, 1, 0}}, Case{"B1", "5", {1, 0, 0}}, Case{"C1", "3", {0, 0, 1}},
                        Case{"Z9", "", {0, 0, 0}}}) {
    Variant cell(c.cell);
    std::uint8_t flags[3] = {9, 9, 9};
    lib_->AdoptCellContents(cell.get(), out.get(), &flags[0], &flags[1], &flags[2]);
    EXPECT_EQ(out.text(), c.value) << c.cell;
    EXPECT_EQ(std::vector<int>(flags, flags + 3), c.flags) << c.cell;
  }
  Variant latest;
  lib_->AdoptLatestCalc(a1.get(), latest.get());
  EXPECT_EQ(latest.text(), "=B1*2");
  // Once the page is locked, AdoptLatestCalc answers empty text instead of the formula.
  lib_->SetPageLocked(VARIANT_TRUE);
  lib_->AdoptLatestCalc(a1.get(), latest.get());
  EXPECT_EQ(latest.text(), "");
}

TEST_F(ExportsTest, DoesCellNeedUpdatingAnswersTrueOnlyForAChange) {
  Register("A1");
  Variant cell("A1"), value("10"), other(10.0), unregistered("Q7");
  // The first call with a value answers TRUE and the same value again answers FALSE, so the last
  // value is kept per cell. The number 10.0 counts as different from the text "10".
  EXPECT_EQ(lib_->DoesCellNeedUpdating(cell.get(), value.get()), VARIANT_TRUE);
  EXPECT_EQ(lib_->DoesCellNeedUpdating(cell.get(), value.get()), VARIANT_FALSE);
  EXPECT_EQ(lib_->DoesCellNeedUpdating(cell.get(), other.get()), VARIANT_TRUE) << "another type is a change";
  // An unregistered cell and a null value both answer FALSE.
  EXPECT_EQ(lib_->DoesCellNeedUpdating(unregistered.get(), value.get()), VARIANT_FALSE);
  EXPECT_EQ(lib_->DoesCellNeedUpdating(cell.get(), nullptr), VARIANT_FALSE);
}

// InsertRows(2, 1) moves B2 to B3 and B3 to B4 while A1 stays, so RefreshMap reports 2 changed
// addresses. The constant follows its cell to B3.
TEST_F(ExportsTest, RefreshMapFollowsInsertedRowsAndDropsDeletedCells) {
  Register("B2");
  Register("B3");
  Register("A1");
  Store("B2", "4");
  EXPECT_EQ(lib_->RefreshMap(), 0);
  sheet_.InsertRows(2, 1);
  EXPECT_EQ(lib_->RefreshMap(), 2);
  EXPECT_EQ(Count(lib_->IsCellInRange, "B2"), 0);
  EXPECT_EQ(Count(lib_->IsCellInRange, "B3"), 1);
  EXPECT_EQ(Count(lib_->IsCellInRange, "B4"), 1);
  EXPECT_EQ(Value("B3"), "4");
  // Deleting row 3 drops the cell now at B3, the old B2 that holds the constant, and moves B4 up,
  // so one address changes and the constant goes.
  sheet_.DeleteRows(3, 1);
  EXPECT_EQ(lib_->RefreshMap(), 1) << "B4 moves up to B3";
  EXPECT_EQ(Count(lib_->IsCellInRange, "B4"), 0);
  EXPECT_EQ(lib_->NumSettersInNetwork(), 0) << "the deleted cell's constant went with it";
}

TEST_F(ExportsTest, RefreshMapDuringAWalkKeepsTheWalkValid) {
  Register("A1");
  Register("A2");
  Register("A3");
  Variant address;
  ASSERT_EQ(lib_->AdoptNextCell(address.get()), 1);
  EXPECT_EQ(address.text(), "A1");
  // After the walk has answered A1, deleting row 2 drops A2 and moves A3 up to A2; the walk then
  // gives only the new A2.
  sheet_.DeleteRows(2, 1);
  EXPECT_EQ(lib_->RefreshMap(), 1);
  std::vector<std::string> rest;
  while (lib_->AdoptNextCell(address.get())) rest.push_back(address.text());
  EXPECT_EQ(rest, std::vector<std::string>{"A2"}) << "the walk goes on after the key it answered";
}

TEST_F(ExportsTest, DeleteACellRemovesEveryRuleAndKeepsTheCell) {
  Register("A1");
  Register("B1");
  Store("A1", "3");
  Store("A1", "=B1+1");
  Variant cell("A1"), source("B1"), guess("=1"), expression("=5");
  lib_->StoreDefSetter(cell.get(), expression.get());
  lib_->StoreUserDefSetter(cell.get(), expression.get());
  lib_->MakeImplier(cell.get(), source.get(), guess.get());
  lib_->DeleteACell(cell.get());
  // DeleteACell clears every kind of rule at A1, the constant stored first included, yet the cell
  // stays registered.
  EXPECT_EQ(lib_->IsCellInRange(cell.get()), 1);
  for (auto count : {lib_->NumCalcsAtCell, lib_->NumDefSettersAtCell, lib_->NumUserDefSettersAtCell,
                     lib_->NumImpliersAtCell})
    EXPECT_EQ(count(cell.get()), 0);
  EXPECT_EQ(lib_->NumSettersInNetwork(), 0);
}

TEST_F(ExportsTest, PasteCellsMovesOnlyWhenTheLowByteIsSet) {
  struct Case {
    std::int32_t move;
    int sourceCalculators;
  };
  // Only the low byte of move is tested. -1 and 1 move, while 0 and 0x100 copy; a move leaves B1
  // with no calculator and a copy keeps its one.
  for (const Case& c : {Case{-1, 0}, Case{0, 1}, Case{1, 0}, Case{0x100, 1}}) {
    SCOPED_TRACE(c.move);
    Variant source("B1"), destination("B2"), rows("1"), columns("0");
    Register("B1");
    Register("A1");
    Register("A2");
    Store("B1", "=A1+1");
    // Pastes one row down, so the A1 in B1's formula becomes A2 at B2. The B2 range is new and is
    // registered by the paste.
    lib_->PasteCells(source.get(), destination.get(), &sheet_.AddRange("B2"), rows.get(), columns.get(), c.move);
    EXPECT_EQ(Count(lib_->NumCalcsAtCell, "B1"), c.sourceCalculators);
    EXPECT_EQ(Count(lib_->IsCellInRange, "B2"), 1);
    EXPECT_EQ(Fetch(lib_->AdoptCalcAtCell, "B2", 0), "=A2+1");
    // Unregistering all four cells lets the next case register them afresh.
    for (const char* cell : {"A1", "A2", "B1", "B2"}) {
      Variant address(cell);
      lib_->UnRegisterACell(address.get());
    }
  }
}

TEST_F(ExportsTest, OffsetFormulaCallsTheWorkbookOncePerReference) {
  Variant out, plain("=1+2"), rows("1"), columns("1");
  lib_->AdoptOffsetFormula(out.get(), plain.get(), rows.get(), columns.get());
  EXPECT_EQ(out.text(), "=1+2");
  // A formula with no cell references makes no workbook calls.
  EXPECT_TRUE(host_.calls().empty());
  Variant formula("=B2+$B$2+B2");
  lib_->AdoptOffsetFormula(out.get(), formula.get(), rows.get(), columns.get());
  // Each reference gets its own ModelerOffset call, repeats included, and the $-anchored reference
  // comes back unchanged.
  EXPECT_EQ(out.text(), "=C3+$B$2+C3");
  EXPECT_EQ(host_.calls(), (std::vector<std::string>{"ModelerOffset(B2|1|1)", "ModelerOffset($B$2|1|1)",
                                                     "ModelerOffset(B2|1|1)"}));
}

TEST_F(ExportsTest, LongTextsTravelWhole) {
  Register("A1");
  const std::string expression = "=" + std::string(300, '1') + "*0";
  Store("A1", expression);
  Variant cell("A1"), out;
  // Null flag pointers are accepted. The 300 ones go past the 255-character limit of a counted
  // byte string.
  lib_->AdoptCellContents(cell.get(), out.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(out.text(), expression) << "a constant keeps its text whole";
}

}  // namespace
}  // namespace tarvex_tests
