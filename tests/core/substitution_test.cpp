// Writing input values into an expression: the one-pass form must give exactly what replacing
// input by input gives, whenever it is used.
#include <gtest/gtest.h>

#include <random>

#include "network/TSTFieldCollection.h"
#include "rules/ExpressionText.h"

namespace tarvex {
namespace {

// Each round stores new values in all five fields, picks 0–4 inputs (repeats allowed) and builds a
// text from the random pieces. The pieces include B20 next to B2, lowercase and dollar forms,
// quotes and sheet prefixes.
TEST(SubstitutionTest, OnePassAgreesWithInputByInput) {
  TSTFieldCollection collection;
  const char* addresses[] = {"A1", "B2", "AB12", "B20", "C3"};
  std::vector<TSTField*> fields;
  for (const char* a : addresses) {
    fields.push_back(collection.AddField(std::make_unique<TSTRuntimeField>(&collection, TSTFieldID(), a)));
  }
  const char* pieces[] = {"A1", "b2", "$B$2", "B$2", "$B2", "AB12", "B20", "c3", "x", "LOG10(", "+", "*", "\"",
                          " ", "1", "(", ")", "!", "Sheet1!", "A", "2"};
  const char* values[] = {"5", "-1.5e-07", "", "text", "#VALUE!", "B2", "(A1)", "1e+05"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), value(0, std::size(values) - 1),
      count(0, 9), input(0, fields.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    for (TSTField* f : fields) f->StoreValue(values[value(random)], TSTCode::Set);
    std::vector<TSTField*> inputs;
    for (std::size_t i = 0, n = count(random) % 5; i < n; ++i) inputs.push_back(fields[input(random)]);
    std::string text;
    for (std::size_t i = 0, n = count(random) + 1; i < n; ++i) text += pieces[piece(random)];
    // Both modes are checked: setter mode wraps values in parentheses, and the other mode wraps
    // them in quotes.
    for (bool setter : {false, true}) {
      const char open = setter ? '(' : '"';
      const char close = setter ? ')' : '"';
      ASSERT_EQ(SubstituteValues(text, inputs, open, close, setter),
                SubstituteValuesOneByOne(text, inputs, open, close, setter))
          << text;
    }
  }
}

// The two hundred inputs B1..B200 include prefixes of one another, such as B2, B20 and B200, so
// the one-pass form must not replace B2 inside B20.
TEST(SubstitutionTest, ManyInputsOfASpelledOutRange) {
  TSTFieldCollection collection;
  std::vector<TSTField*> inputs;
  std::string text = "=SUM(";
  for (int row = 1; row <= 200; ++row) {
    const std::string address = "B" + std::to_string(row);
    TSTField* f = collection.AddField(std::make_unique<TSTRuntimeField>(&collection, TSTFieldID(), address));
    f->StoreValue(std::to_string(row), TSTCode::Set);
    inputs.push_back(f);
    text += (row > 1 ? "," : "") + address;
  }
  text += ")";
  const auto result = SubstituteValues(text, inputs, '"', '"', false);
  EXPECT_EQ(result, SubstituteValuesOneByOne(text, inputs, '"', '"', false));
  // The first twenty characters are "=SUM(" followed by the quoted values 1 to 4, separated by
  // commas.
  EXPECT_EQ(result->substr(0, 20), "=SUM(\"1\",\"2\",\"3\",\"4\"");
}

}  // namespace
}  // namespace tarvex
