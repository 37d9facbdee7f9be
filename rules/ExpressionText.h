#pragma once
// How rules read their expression text: which fields it names (binding) and the text handed to
// the spreadsheet with the input values written in (substitution).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

class TSTCalculator;
class TSTField;
class TSTFieldCollection;
class TSTFieldResolver;

// Appends to `inputs` the field of every cell reference in `expression` that the resolver knows,
// in the order the references are taken out of the text (leftmost first, the text searched again
// after each one is removed). A reference written twice is listed twice. When `dependent` is
// given it joins each such field's dependents (once per field).
void BindInputs(std::string_view expression, const TSTFieldResolver& resolver, TSTFieldCollection& collection,
                std::vector<TSTField*>& inputs, TSTCalculator* dependent);

// The text for the spreadsheet: upper-cased, and every occurrence of each input's address that
// stands between a non-letter and a non-digit replaced by open-mark, value, close-mark. The search
// for further occurrences goes on after the inserted value, so a value holding its own address
// cannot make it loop. With `failOnClear`, a Clear input means there is nothing to evaluate.
std::optional<std::string> SubstituteValues(std::string_view text, const std::vector<TSTField*>& inputs,
                                            char open, char close, bool failOnClear);

// The same, input by input: each input's occurrences are searched through the whole text. It is
// the definition; `SubstituteValues` gives its result in one pass over the text whenever no value
// can hold an address (no upper-case letter) and every address is plain letters and digits.
std::optional<std::string> SubstituteValuesOneByOne(std::string_view text, const std::vector<TSTField*>& inputs,
                                                    char open, char close, bool failOnClear);

}  // namespace tarvex
