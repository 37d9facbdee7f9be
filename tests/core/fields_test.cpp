/*
 * Exercises the field side of the network against a small arithmetic test spreadsheet. It covers
 * field ids and their text, status-code names, report-line formatting, and a field collection
 * holding constant setters, default setters and calculators. The fixture creates fields by address
 * on demand. It resolves a reference by matching the address and then looking the field up by id
 * in whichever collection asks, so rules copied into a trial collection bind to that copy's own
 * fields. The tests check setter replacement, dependency bookkeeping, firing and reset outcomes
 * with their log lines, trial copies, the printed form and a long calculator chain.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "network/TSTCode.h"
#include "network/TSTFieldCollection.h"
#include "network/TSTFieldID.h"
#include "network/TSTReportLog.h"
#include "rules/TSTRuntimeCalculator.h"
#include "rules/TSTRuntimeSetConstant.h"
#include "rules/TSTRuntimeSetDefault.h"
#include "tests/support/TestSpreadsheet.h"

namespace tarvex {
namespace {

using testing::CompareValues;
using testing::EvaluateArithmetic;

TEST(FieldIdTest, FreshIdsDifferAndTextRoundTrips) {
  std::set<std::string> seen;
  // Each default-constructed id must give a text not seen before across 100 draws.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(seen.insert(TSTFieldID().Text()).second);
  const TSTFieldID id;
  const std::string text = id.Text();
  // 36 characters is the 8-4-4-4-12 hex form with four dashes.
  ASSERT_EQ(text.size(), 36u);
  auto parsed = TSTFieldID::FromText(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, id);
  EXPECT_EQ(parsed->Hash(), id.Hash());
  EXPECT_FALSE(TSTFieldID::FromText("not a uuid"));

  const TSTFieldID fixed(0x01234567, 0x89ABCDEF, 0x03020100, 0x07060504);
  // The first word prints as is, the second prints its low half before its high half, and the last
  // two words print their bytes lowest first.
  EXPECT_EQ(fixed.Text(), "01234567-cdef-89ab-0001-020304050607");
  EXPECT_EQ(*TSTFieldID::FromText(fixed.Text()), fixed);
}

TEST(CodeTest, NamesAndPrinting) {
  EXPECT_EQ(TSTCode().name(), "Clear");
  EXPECT_EQ(TSTCode(1).name(), "Set");
  EXPECT_EQ(TSTCode(2).name(), "Calced");
  EXPECT_EQ(TSTCode(3).name(), "Default");
  // Codes past 3 have an empty name, so streaming TSTCode(4) writes nothing and only "Calced"
  // appears.
  EXPECT_EQ(TSTCode(4).name(), "");
  std::ostringstream out;
  out << TSTCode(4) << TSTCode(2);
  EXPECT_EQ(out.str(), "Calced");
  EXPECT_TRUE(TSTCode(2) == TSTCode::Calced);
}

TEST(ReportLogTest, LineFormat) {
  TSTReportLog log;
  log.AddLine(true, "A1", "ConSetter", "", "5", "", "on clear field");
  // Lines added before SetReporting(true) are dropped, not held back.
  EXPECT_TRUE(log.lines().empty()) << "nothing is recorded while reporting is off";
  log.SetReporting(true);
  log.AddLine(true, "B1", "Calculator", "A1*2", "10", "", " on clear field");
  log.AddLine(false, "A1", "ConSetter", "", "5", "5", "already set");
  log.AddLine(false, "C1", "DefSetter", "=A1", "", "", " cannot compute");
  log.AddLine(true, "D1", "DefSetter", "1", "1", "1", "");
  // A line starts with a space when the first flag is true and '*' when it is false. An expression
  // appears in braces only when non-empty; a tab and one space come before the message, so a
  // message with a leading space gives two spaces.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{" B1\tCalculator\t{A1*2}\tnew(10)\told()\t  on clear field",
                                                   "*A1\tConSetter\t\tnew(5)\told(5)\t already set",
                                                   "*C1\tDefSetter\t{=A1}\tnew()\told()\t  cannot compute",
                                                   " D1\tDefSetter\t{1}\tnew(1)\told(1)\t "}));
}

// A collection with fields A1.. addressed directly, and rules made on it.
class CollectionTest : public ::testing::Test {
 protected:
  TSTField* Field(const std::string& address) {
    for (const auto& f : collection_.fields()) {
      if (f->address() == address) return f.get();
    }
    // An unknown address gets a new field with a fresh id, so later calls with the same address
    // return that same field.
    return collection_.AddField(std::make_unique<TSTRuntimeField>(&collection_, TSTFieldID(), address));
  }
  TSTSetter* Constant(const std::string& address, const std::string& value) {
    return collection_.AdoptSetter(std::make_unique<TSTRuntimeSetConstant>(&collection_, Field(address), value, 1));
  }
  TSTRuntimeCalculator* Calculator(const std::string& address, const std::string& expression) {
    Field(address);
    return static_cast<TSTRuntimeCalculator*>(collection_.AddCalculator(std::make_unique<TSTRuntimeCalculator>(
        &collection_, address, expression, resolver_, EvaluateArithmetic, CompareValues)));
  }
  static TSTField* Resolve(void* self, std::string_view reference, TSTFieldCollection& collection) {
    auto* test = static_cast<CollectionTest*>(self);
    for (const auto& f : test->collection_.fields()) {
      // Looking the field up by id in the collection passed in, not in collection_, lets a rule
      // copied into a trial collection resolve to the copy's field.
      if (f->address() == reference) return collection.FindFieldById(f->id());
    }
    return nullptr;
  }

  TSTFieldCollection collection_;
  TSTFieldResolver resolver_{&CollectionTest::Resolve, this};
};

TEST_F(CollectionTest, ConstantsReplaceEachOtherAndPositionsFollowTheList) {
  TSTSetter* first = Constant("A1", "1");
  EXPECT_EQ(collection_.SetterPosition(first), 1u);
  TSTSetter* second = Constant("A1", "2");
  // A second constant for the same field replaces the first instead of being added beside it, and
  // its value is stored at once.
  ASSERT_EQ(collection_.setters().size(), 1u);
  EXPECT_EQ(collection_.setters()[0].get(), second);
  EXPECT_EQ(Field("A1")->value(), "2");
  collection_.RemoveSetter(second);
  // Positions count from 1, and 0 means the setter is no longer in the list.
  EXPECT_EQ(collection_.SetterPosition(second), 0u);
  EXPECT_TRUE(Field("A1")->FireDependents()) << "no dependents: true";
}

TEST_F(CollectionTest, InputsListDuplicatesButDependentsDoNot) {
  Field("A1");
  auto* calc = Calculator("B1", "A1+A1");
  // The inputs list keeps one entry per reference, so "A1+A1" lists A1 twice, while A1 records the
  // calculator as a dependent only once.
  EXPECT_EQ(calc->inputs(), (std::vector<TSTField*>{Field("A1"), Field("A1")}));
  EXPECT_EQ(Field("A1")->dependents().size(), 1u);
  collection_.RemoveCalculator(calc);
  EXPECT_TRUE(Field("A1")->dependents().empty());
  // Removing the calculator also removes the graph edge from A1 to B1.
  EXPECT_FALSE(collection_.graph().IsConnected(Field("A1")->graphNode(), Field("B1")->graphNode()));
}

TEST_F(CollectionTest, CalculatorFiringSetsThenComparesAndDisagreementKeepsTheTarget) {
  collection_.SetReporting(true);
  Field("A1");
  auto* calc = Calculator("B1", "A1+1");
  Field("A1")->StoreValue("4", TSTCode::Set);
  // With A1 at 4, the expression evaluates to 5. The first fire writes it into the clear B1, and
  // the second finds 5 already there and agrees.
  EXPECT_TRUE(calc->Fire());
  EXPECT_TRUE(calc->Fire());
  EXPECT_EQ(Field("B1")->value(), "5");
  Field("B1")->StoreValue("4", TSTCode::Default);
  // B1 now holds 4 as a default, which disagrees with the computed 5; Fire answers false and
  // leaves both the value and the status.
  EXPECT_FALSE(calc->Fire());
  EXPECT_EQ(Field("B1")->value(), "4");
  EXPECT_EQ(Field("B1")->status(), TSTCode::Default);
  // Reset clears the target's status and logs a line with an empty new value.
  calc->Reset();
  EXPECT_EQ(Field("B1")->status(), TSTCode::Clear);
  EXPECT_EQ(collection_.ReportLines(),
            (std::vector<std::string>{" B1\tCalculator\t{A1+1}\tnew(5)\told()\t  on clear field",
                                      " B1\tCalculator\t{A1+1}\tnew(5)\told(5)\t agrees",
                                      "*B1\tCalculator\t{A1+1}\tnew(5)\told(4)\t does not agree",
                                      "*B1\tCalculator\t{A1+1}\tnew()\told(4)\t resetting"}));
}

TEST_F(CollectionTest, CalculatorWithoutInputsIsNeverFiredByARecalculation) {
  Calculator("B1", "=2+3");
  Constant("A1", "1");
  // The expression has no references, so the calculator has no inputs and no field change reaches
  // it; B1 stays clear.
  EXPECT_EQ(Field("B1")->status(), TSTCode::Clear);
}

TEST_F(CollectionTest, TrialCopyHoldsEveryFieldAndRuleUnderTheSameIds) {
  Constant("A1", "2");
  Field("B1");
  Calculator("B1", "A1*3");
  collection_.AdoptSetter(std::make_unique<TSTRuntimeSetDefault>(&collection_, Field("C1"), "B1+1", resolver_,
                                                                 EvaluateArithmetic, 1));
  collection_.SetReporting(true);
  collection_.SetAutoRecalculate(false);
  // The source is reporting and not recalculating automatically; the copy is checked to be doing
  // neither.
  auto copy = TSTFieldCollection::MakeTrialCopy(collection_);
  EXPECT_FALSE(copy->IsReporting());
  EXPECT_FALSE(copy->autoRecalculate());
  ASSERT_EQ(copy->fields().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->fields()[i]->id(), collection_.fields()[i]->id());
    // Field ids carry over, but values and statuses start clear in the copy.
    EXPECT_EQ(copy->fields()[i]->status(), TSTCode::Clear);
    EXPECT_EQ(copy->fields()[i]->value(), "");
  }
  EXPECT_EQ(copy->setters().size(), 2u);
  ASSERT_EQ(copy->calculators().size(), 1u);
  EXPECT_EQ(copy->calculators()[0]->Target(), copy->fields()[1].get());
  copy->Recalculate();
  // Recalculating the copy gives A1 2, so B1 becomes 2*3, which is 6, and C1 becomes 6+1, which is
  // 7.
  EXPECT_EQ(copy->fields()[1]->value(), "6");
  EXPECT_EQ(copy->fields()[2]->value(), "7");
  EXPECT_TRUE(copy->ReportLines().empty());
  EXPECT_EQ(collection_.fields()[2]->value(), "7") << "the source is untouched by the copy's recalculation";
}

TEST_F(CollectionTest, PrintListsSettersFieldsAndCalculators) {
  Constant("A1", "5");
  Calculator("B1", "A1*2");
  collection_.Recalculate();  // a calculator added after the constant fires only now
  std::ostringstream out;
  collection_.Print(out);
  const std::string text = out.str();
  // The text between braces is not checked, so each search begins at or after a closing brace.
  EXPECT_EQ(text.rfind("Setters(1):\n{", 0), 0u);
  EXPECT_NE(text.find("}RuntimeSetConst <Set> A1(5)[5](number of calcs: 0)\n--------\nFields(2):\n<Set> A1(5)\n"
                      "<Calced> B1(10)\n--------\nFCalculators(1):\nRuntimeCalc  {"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("}Calc (<Calced> B1(10){A1*2})\n========\n\n"), std::string::npos) << text;
}

TEST_F(CollectionTest, ChainOfAHundredThousandCalculatorsRecalculatesWithoutDeepRecursion) {
  constexpr int kLength = 100000;
  // Automatic recalculation is off, so adding 100000 calculators triggers no firing until the
  // single Recalculate call.
  collection_.SetAutoRecalculate(false);
  std::vector<TSTField*> fields;
  for (int i = 0; i <= kLength; ++i) {
    fields.push_back(collection_.AddField(
        std::make_unique<TSTRuntimeField>(&collection_, TSTFieldID(), "A" + std::to_string(i + 1))));
  }
  auto resolveByIndex = [](void* context, std::string_view reference, TSTFieldCollection&) -> TSTField* {
    auto& list = *static_cast<std::vector<TSTField*>*>(context);
    // References are "A" followed by a 1-based number, so "A5" maps to fields[4].
    return list[std::stoul(std::string(reference.substr(1))) - 1];
  };
  TSTFieldResolver resolver(resolveByIndex, &fields);
  for (int i = 1; i <= kLength; ++i) {
    collection_.AddCalculator(std::make_unique<TSTRuntimeCalculator>(
        &collection_, "A" + std::to_string(i + 1), "A" + std::to_string(i) + "+1", resolver, EvaluateArithmetic,
        CompareValues));
  }
  collection_.AdoptSetter(std::make_unique<TSTRuntimeSetConstant>(&collection_, fields[0], "1", 1));
  collection_.Recalculate();
  // A1 is 1, and each of the 100000 links adds one, giving 100001 in the last field.
  EXPECT_EQ(fields.back()->value(), std::to_string(kLength + 1));
  EXPECT_EQ(fields.back()->status(), TSTCode::Calced);
}

}  // namespace
}  // namespace tarvex
