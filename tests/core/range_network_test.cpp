// The range network against a stand-in worksheet: fields and rule texts follow their cells, and
// every Range reference taken is given back.
#include <gtest/gtest.h>

#include <memory>

#include "automation_fakes/FakeSpreadsheet.h"
#include "network/TSTRuntimeRangeField.h"
#include "network/TSTRuntimeRangeNetwork.h"
#include "rules/TSTRuntimeCalculator.h"
#include "rules/TSTRuntimeSetImply.h"
#include "tests/support/TestSpreadsheet.h"

namespace tarvex {
namespace {

using automation_fakes::FakeRange;
using automation_fakes::FakeWorksheet;

class RangeNetworkTest : public ::testing::Test {
 protected:
  // The network is reset before the balance check so that its Range references are released by
  // then; otherwise they would still be held.
  void TearDown() override {
    network_.reset();
    EXPECT_TRUE(sheet_.Balanced()) << "every Range reference is released with the network";
  }
  // Adds the cell to the fake sheet before registering it and returns the Range, so tests can
  // inspect its reference count.
  FakeRange& Register(const char* address) {
    FakeRange& range = sheet_.AddRange(address);
    network_->RegisterRangeField(address, &range);
    return range;
  }

  FakeWorksheet sheet_;
  std::unique_ptr<TSTRuntimeRangeNetwork> network_ = std::make_unique<TSTRuntimeRangeNetwork>(
      testing::EvaluateArithmetic, testing::CompareValues, testing::OffsetReference, testing::ExpandRangeText);
};

TEST_F(RangeNetworkTest, RegisteringAnAddressTwiceKeepsTheFirstFieldAndRange) {
  FakeRange& first = Register("A1");
  FakeRange& second = sheet_.AddRange("A1");
  network_->RegisterRangeField("A1", &second);
  // After AddRange the count is 1, so a count still at 1 shows the network took no reference on
  // the second Range.
  EXPECT_EQ(second.References(), 1u) << "the second Range is not taken";
  // The cast relies on fields registered through RegisterRangeField being range fields.
  auto* field = static_cast<TSTRuntimeRangeField*>(network_->FindField("A1", network_->collection()));
  EXPECT_EQ(field->range(), &first);
  EXPECT_EQ(network_->collection().fields().size(), 1u);
}

TEST_F(RangeNetworkTest, RuleTextsFollowTheirCellsAndDeletedCellsReadAsRef) {
  Register("A1");
  Register("B2");
  // The stored text comes back with its addresses uppercased and its dollar signs kept, while the
  // evaluation text drops them. For example, "$b2" shows as "$B2" and evaluates as "B2".
  EXPECT_EQ(network_->StoreCellContent("A1", "=$b2*2+LOG10(B2)+Sheet1!B2"), TSTCode::Calced);
  EXPECT_EQ(network_->CalculatorText("A1", 0), "=$B2*2+LOG10(B2)+Sheet1!B2");
  auto found = network_->FindCalculator("A1", 0);
  EXPECT_EQ(found.rule->EvaluationText(), "=B2*2+LOG10(B2)+Sheet1!B2");
  // Inserting one column at column 2 moves B to C, and the displayed text follows at once.
  sheet_.InsertColumns(2, 1);
  EXPECT_EQ(network_->CalculatorText("A1", 0), "=$C2*2+LOG10(C2)+Sheet1!C2");
  // The evaluation text follows at the map refresh, together with the fields' addresses.
  EXPECT_EQ(found.rule->EvaluationText(), "=B2*2+LOG10(B2)+Sheet1!B2");
  network_->RefreshMap();
  EXPECT_EQ(found.rule->EvaluationText(), "=C2*2+LOG10(C2)+Sheet1!C2");
  // Deleting column 3 (C) turns every reference to it into #REF!, including the sheet-qualified
  // one.
  sheet_.DeleteColumns(3, 1);
  EXPECT_EQ(network_->CalculatorText("A1", 0), "=#REF!*2+LOG10(#REF!)+Sheet1!#REF!");
}

TEST_F(RangeNetworkTest, RefreshFollowsInsertedRowsAndDropsDeletedCells) {
  Register("A1");
  Register("B2");
  Register("B3");
  network_->StoreCellContent("B2", "5");
  // The chain is B2 = 5, B3 = 5*2 = 10 and A1 = 10+1 = 11.
  network_->StoreCellContent("B3", "=B2*2");
  network_->StoreCellContent("A1", "=B3+1");
  network_->RecalculateAll();
  EXPECT_EQ(network_->CellValue("A1"), "11");

  // Inserting a row at 2 moves B2 to B3 and B3 to B4; the refresh counts those two moves, and A1
  // stays where it is.
  sheet_.InsertRows(2, 1);
  EXPECT_EQ(network_->RefreshMap(), 2);
  EXPECT_FALSE(network_->IsCellRegistered("B2"));
  EXPECT_EQ(network_->CellValue("B3"), "5");
  EXPECT_EQ(network_->CellValue("B4"), "10");
  EXPECT_EQ(network_->CalculatorText("B4", 0), "=B3*2");
  EXPECT_EQ(network_->RefreshMap(), 0) << "a second refresh finds nothing new";
  network_->RecalculateAll();
  EXPECT_EQ(network_->CellValue("A1"), "11") << "substitution finds the moved cells";

  sheet_.DeleteRows(3, 1);
  EXPECT_EQ(network_->RefreshMap(), 1);  // B4 moved up to B3; the cell at B3 is gone
  EXPECT_EQ(network_->CountCalculators("B3"), 0) << "the rule reading the deleted cell went with it";
  EXPECT_EQ(network_->CountConstantSetters(), 0u);
  EXPECT_EQ(network_->CalculatorText("A1", 0), "=B3+1");
}

TEST_F(RangeNetworkTest, PasteRegistersTheDestinationWithItsRange) {
  Register("A1");
  Register("B1");
  Register("B3");
  network_->StoreCellContent("A1", "=B1*2");
  FakeRange& destination = sheet_.AddRange("A3");
  // The rows "2" and columns "0" shift =B1*2 to =B3*2. With the move flag set, A1 loses its
  // calculator but stays registered.
  network_->PasteCell("A1", "A3", &destination, "2", "0", true);
  // The count of 2 is the sheet's own reference plus the one the network took for the pasted
  // field.
  EXPECT_EQ(destination.References(), 2u);
  EXPECT_EQ(network_->CalculatorText("A3", 0), "=B3*2");
  EXPECT_EQ(network_->CountCalculators("A1"), 0);
  EXPECT_TRUE(network_->IsCellRegistered("A1"));
}

TEST_F(RangeNetworkTest, BackSolverProbesThroughRangeDefaults) {
  Register("A1");
  Register("B1");
  network_->StoreCellContent("A1", "7");
  // A1 first gets the constant 7 and then the formula =B1*2+1. The implier probes B1 until A1
  // matches, giving 3 because 3*2+1 = 7, and the stored guess stays "0".
  network_->StoreCellContent("A1", "=B1*2+1");
  network_->MakeImplier("B1", "A1", "0");
  network_->RecalculateAll();
  EXPECT_EQ(network_->CellValue("B1"), "3");
  EXPECT_EQ(network_->CellStatus("B1"), TSTCode::Calced);
  EXPECT_EQ(network_->ImplierAt(0).guess, "0");
}

TEST_F(RangeNetworkTest, ValueChangedAnswersOnceForEachNewValue) {
  Register("A1");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R8;
  value.dblVal = 2;
  // The answer is true only when a registered cell sees a value that differs from the last one it
  // saw: a repeat gives false, and so does the unregistered Z9.
  EXPECT_TRUE(network_->CellNeedsUpdating("A1", value));
  EXPECT_FALSE(network_->CellNeedsUpdating("A1", value));
  value.dblVal = 3;
  EXPECT_TRUE(network_->CellNeedsUpdating("A1", value));
  EXPECT_FALSE(network_->CellNeedsUpdating("Z9", value));
}

}  // namespace
}  // namespace tarvex
