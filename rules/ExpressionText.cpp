#include "rules/ExpressionText.h"

#include "network/TSTField.h"
#include "rules/TSTFieldResolver.h"
#include "support/AddressText.h"
#include "support/ReferencePatterns.h"

namespace tarvex {
namespace {

bool CanStartReference(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

}  // namespace

void BindInputs(std::string_view expression, const TSTFieldResolver& resolver, TSTFieldCollection& collection,
                std::vector<TSTField*>& inputs, TSTCalculator* dependent) {
  if (!resolver) return;
  std::string working(expression);
  std::size_t from = 0;
  while (auto match = FindCellReference(working, from)) {
    if (TSTField* field = resolver(std::string_view(working).substr(match->start, match->length), collection)) {
      if (dependent) field->AddDependent(dependent);
      inputs.push_back(field);
    }
    working.erase(match->start, match->length);
    // Removing the match can join the letters before it with what follows into a new reference;
    // no match can start before that run of letters, so the search resumes at its start.
    from = match->start;
    while (from > 0 && CanStartReference(working[from - 1])) --from;
  }
}

std::optional<std::string> SubstituteValues(std::string_view text, const std::vector<TSTField*>& inputs,
                                            char open, char close, bool failOnClear) {
  std::string result;
  result.reserve(text.size() + 2);
  result += ' ';
  result += text;
  result += ' ';
  ToUpperAscii(result);
  for (const TSTField* field : inputs) {
    if (failOnClear && field->status() == TSTCode::Clear) return std::nullopt;
    const std::string& address = field->address();
    const std::string& value = field->value();
    std::size_t from = 0;
    while (auto match = FindAddressOccurrence(result, address, from)) {
      std::string replacement;
      replacement.reserve(value.size() + 4);
      replacement += result[match->start];
      replacement += open;
      replacement += value;
      replacement += close;
      replacement += result[match->end() - 1];
      result.replace(match->start, match->length, replacement);
      // Go on from the closing mark: it can itself be the non-letter in front of the next one.
      from = match->start + replacement.size() - 2;
    }
  }
  return result.substr(1, result.size() - 2);
}

}  // namespace tarvex
