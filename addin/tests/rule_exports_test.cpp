// Storing, listing, editing and removing rules through the exports.
#include <climits>

#include "addin/tests/ExportsFixture.h"

namespace tarvex_tests {
namespace {

TEST_F(ExportsTest, StoreCalcMakesWhatTheEntrySays) {
  struct Case {
    const char* entry;
    bool registerB1;
    int constants, calculators, designDefaults;
  };
  // A plain value, or a formula with no reference such as "=7", becomes a constant. "=B1+1"
  // becomes a calculator only when B1 is registered and otherwise a design default, and "=SUM(4)"
  // also becomes a design default.
  const Case cases[] = {
      {"12", false, 1, 0, 0},      {"=7", false, 1, 0, 0}, {"=B1+1", true, 0, 1, 0},
      {"=B1+1", false, 0, 0, 1},   {"=SUM(4)", false, 0, 0, 1},
  };
  // Closes the fixture's library so each case loads its own network, because NumSettersInNetwork
  // counts across the whole network.
  ASSERT_TRUE(lib_.Close()) << "each case loads its own network";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // lib is destroyed at the end of each iteration, so it unloads before the next case loads.
    TarvexLibrary lib;
    Variant a1("A1"), b1("B1"), entry(c.entry);
    lib->RegisterACell(a1.get(), &sheet_.AddRange("A1"));
    if (c.registerB1) lib->RegisterACell(b1.get(), &sheet_.AddRange("B1"));
    lib->StoreCalc(a1.get(), entry.get());
    EXPECT_EQ(lib->NumSettersInNetwork(), c.constants);
    EXPECT_EQ(lib->NumCalcsAtCell(a1.get()), c.calculators);
    EXPECT_EQ(lib->NumDefSettersAtCell(a1.get()), c.designDefaults);
  }
}

TEST_F(ExportsTest, StoreCalcWithAnEmptyTextRemovesTheConstantAndWithANumberStoresNothing) {
  Register("A1");
  Store("A1", "5");
  Variant cell("A1"), number(5.0), empty("");
  // A numeric VARIANT stores nothing through any of the three Store exports, and the constant
  // stored by Store survives.
  lib_->StoreCalc(cell.get(), number.get());
  lib_->StoreDefSetter(cell.get(), number.get());
  lib_->StoreUserDefSetter(cell.get(), number.get());
  EXPECT_EQ(lib_->NumSettersInNetwork(), 1);
  EXPECT_EQ(Count(lib_->NumDefSettersAtCell, "A1"), 0);
  EXPECT_EQ(Count(lib_->NumUserDefSettersAtCell, "A1"), 0);
  // Storing empty text removes the cell's constant.
  lib_->StoreCalc(cell.get(), empty.get());
  EXPECT_EQ(lib_->NumSettersInNetwork(), 0);
}

TEST_F(ExportsTest, AFormulaStoredWhileThePageIsLockedBecomesAUserDefault) {
  Register("A1");
  Register("B1");
  lib_->SetPageLocked(VARIANT_TRUE);
  // While the page is locked, a formula that would otherwise be a calculator is kept as a user
  // default, and unlocking does not turn it back.
  Store("A1", "=B1+1");
  lib_->SetPageLocked(VARIANT_FALSE);
  EXPECT_EQ(Count(lib_->NumCalcsAtCell, "A1"), 0);
  EXPECT_EQ(Count(lib_->NumUserDefSettersAtCell, "A1"), 1);
  EXPECT_EQ(Fetch(lib_->AdoptUserDefSetterAtCell, "A1", 0), "=B1+1");
}

TEST_F(ExportsTest, DefaultSettersListInStoringOrderAndAbsentPositionsAreEmpty) {
  Register("A1");
  Variant cell("A1");
  for (const char* text : {"=1", "=2", "=3"}) {
    Variant expression(text);
    lib_->StoreDefSetter(cell.get(), expression.get());
  }
  EXPECT_EQ(Count(lib_->NumDefSettersAtCell, "A1"), 3);
  EXPECT_EQ(Fetch(lib_->AdoptDefSetterAtCell, "A1", 0), "=1");
  EXPECT_EQ(Fetch(lib_->AdoptDefSetterAtCell, "A1", 2), "=3");
  // Past the end, negative and both extreme indexes all give empty text from the three getters,
  // and removing at them changes nothing.
  for (std::int32_t index : {3, -1, INT_MAX, INT_MIN}) {
    EXPECT_EQ(Fetch(lib_->AdoptDefSetterAtCell, "A1", index), "");
    EXPECT_EQ(Fetch(lib_->AdoptCalcAtCell, "A1", index), "");
    EXPECT_EQ(Fetch(lib_->AdoptUserDefSetterAtCell, "A1", index), "");
    lib_->RemoveDefSetterFromCell(cell.get(), index);
  }
  EXPECT_EQ(Count(lib_->NumDefSettersAtCell, "A1"), 3);
  Variant edited("=22");
  // Editing position 1 and then removing position 0 shifts "=22" to the front.
  lib_->EditDefSetter(cell.get(), 1, edited.get());
  lib_->RemoveDefSetterFromCell(cell.get(), 0);
  EXPECT_EQ(Fetch(lib_->AdoptDefSetterAtCell, "A1", 0), "=22");
  // An unregistered cell counts 0 and gives empty text.
  EXPECT_EQ(Count(lib_->NumDefSettersAtCell, "Z9"), 0);
  EXPECT_EQ(Fetch(lib_->AdoptDefSetterAtCell, "Z9", 0), "");
}

TEST_F(ExportsTest, CalculatorsEditInPlaceAndRemovalShiftsTheRest) {
  Register("A1");
  Register("B1");
  Store("A1", "=B1+1");
  Store("A1", "=B1+2");
  Variant cell("A1"), edited("=B1*3");
  // EditCalc replaces the formula in place. Removing index 0 then shifts "=B1+2" down to index 0.
  lib_->EditCalc(cell.get(), 0, edited.get());
  EXPECT_EQ(Fetch(lib_->AdoptCalcAtCell, "A1", 0), "=B1*3");
  lib_->RemoveCalcFromCell(cell.get(), 0);
  EXPECT_EQ(Count(lib_->NumCalcsAtCell, "A1"), 1);
  EXPECT_EQ(Fetch(lib_->AdoptCalcAtCell, "A1", 0), "=B1+2");
}

TEST_F(ExportsTest, ATextResultVariantIsClearedBeforeReuse) {
  Register("A1");
  Store("A1", "=SUM(1)");
  Variant cell("A1"), out("something the caller left here");
  // Twice into the same VARIANT: the leak checker sees any string not freed.
  lib_->AdoptDefSetterAtCell(cell.get(), 0, out.get());
  lib_->AdoptDefSetterAtCell(cell.get(), 0, out.get());
  EXPECT_EQ(out.text(), "=SUM(1)");
  // AdoptDllVersion writes into the same VARIANT, replacing the formula text.
  lib_->AdoptDllVersion(out.get());
  EXPECT_EQ(out.text(), "1.00");
}

TEST_F(ExportsTest, BackSolversListSourceThenGuessAndAnEditKeepsItsPlace) {
  for (const char* cell : {"A1", "B1", "C1", "D1"}) Register(cell);
  Variant target("A1");
  for (const char* source : {"B1", "C1", "D1"}) {
    Variant from(source), guess(std::string("=") + source + "+1");
    lib_->MakeImplier(target.get(), from.get(), guess.get());
  }
  // Each MakeImplier adds one back-solver at A1, listed in making order.
  EXPECT_EQ(lib_->NumImpliersAtCell(target.get()), 3);
  Variant newSource("D1"), newGuess("=9");
  // Editing index 0 changes both its source and its guess in place, so B1 becomes D1 while C1
  // stays at index 1.
  lib_->EditImplySetter(target.get(), 0, newSource.get(), newGuess.get());
  Variant source, guess;
  lib_->Adopt2ImplierInNetwork(target.get(), source.get(), guess.get(), 0);
  EXPECT_EQ(source.text(), "D1");
  EXPECT_EQ(guess.text(), "=9");
  lib_->Adopt2ImplierInNetwork(target.get(), source.get(), guess.get(), 1);
  EXPECT_EQ(source.text(), "C1");
  // An out-of-range index sets both outputs to null strings, not to the empty text that the single
  // getters give.
  for (std::int32_t index : {3, -1, INT_MAX}) {
    lib_->Adopt2ImplierInNetwork(target.get(), source.get(), guess.get(), index);
    EXPECT_TRUE(source.isNullString());
    EXPECT_TRUE(guess.isNullString());
  }
  lib_->RemoveImplierFromCell(target.get(), 0);
  EXPECT_EQ(lib_->NumImpliersAtCell(target.get()), 2);
}

TEST_F(ExportsTest, ConstantSettersCountOverTheNetworkAndAnIndexPastTheEndAnswersEmptyTexts) {
  Register("A1");
  Register("B2");
  Store("A1", "1");
  Store("B2", "2");
  EXPECT_EQ(lib_->NumSettersInNetwork(), 2);
  Variant value, address;
  // Index 1 gives the second constant, "2" at B2.
  lib_->Adopt2SetterAndAddressInNetwork(value.get(), address.get(), 1);
  EXPECT_EQ(value.text(), "2");
  EXPECT_EQ(address.text(), "B2");
  // Every out-of-range index leaves both outputs as null strings.
  for (std::int32_t index : {2, -1, INT_MAX, INT_MIN}) {
    lib_->Adopt2SetterAndAddressInNetwork(value.get(), address.get(), index);
    EXPECT_TRUE(value.isNullString());
    EXPECT_TRUE(address.isNullString());
  }
}

// Null pointers, null BSTRs and non-string VARIANTs are all read as empty text, so none of these
// calls stores anything.
TEST_F(ExportsTest, NullAndNonStringArgumentsReadAsEmptyText) {
  Register("A1");
  VARIANT nullString;
  VariantInit(&nullString);
  nullString.vt = VT_BSTR;
  nullString.bstrVal = nullptr;
  Variant cell("A1"), number(3.0), out;
  lib_->StoreCalc(cell.get(), &nullString);  // the empty entry: nothing to remove
  // An empty address names no cell, so nothing is stored.
  lib_->StoreCalc(&nullString, &nullString);
  lib_->StoreCalc(nullptr, nullptr);
  EXPECT_EQ(lib_->NumCalcsAtCell(nullptr), 0);
  EXPECT_EQ(lib_->IsCellInRange(number.get()), 0);
  // A null output pointer is accepted.
  lib_->AdoptCalcAtCell(cell.get(), 0, nullptr);
  // The number as rows and the null columns read as empty text, and the null formula gives empty
  // output.
  lib_->AdoptOffsetFormula(out.get(), &nullString, number.get(), nullptr);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(lib_->NumSettersInNetwork(), 0);
}

TEST_F(ExportsTest, LoneSurrogatesBecomeReplacementCharacters) {
  Register("A1");
  VARIANT entry;
  VariantInit(&entry);
  // The units are '7', a lone high surrogate, 'x' and a lone low surrogate. Each lone surrogate
  // comes back as U+FFFD, which is the three bytes EF BF BD in UTF-8.
  const char16_t units[] = {u'7', 0xD800, u'x', 0xDC00};
  entry.vt = VT_BSTR;
  entry.bstrVal = SysAllocStringLen(units, 4);
  Variant cell("A1"), value, address;
  lib_->StoreCalc(cell.get(), &entry);
  // The entry is freed before the read-back, which shows that the stored text does not depend on
  // the caller's BSTR.
  VariantClear(&entry);
  lib_->Adopt2SetterAndAddressInNetwork(value.get(), address.get(), 0);
  EXPECT_EQ(value.text(), "7\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(address.text(), "A1");
}

}  // namespace
}  // namespace tarvex_tests
