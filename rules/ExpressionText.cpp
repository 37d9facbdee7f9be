#include "rules/ExpressionText.h"

#include <unordered_map>

#include "network/TSTField.h"
#include "rules/TSTFieldResolver.h"
#include "support/AddressText.h"
#include "support/ReferencePatterns.h"

namespace tarvex {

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
    // Removing the match can join the letters before it with what follows into a new reference.
    from = CellReferenceSearchRestart(working, match->start);
  }
}

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The text between two blanks, upper-cased: every reference then has a character on each side.
std::string PaddedUpper(std::string_view text) {
  std::string padded;
  padded.reserve(text.size() + 2);
  padded += ' ';
  padded += text;
  padded += ' ';
  ToUpperAscii(padded);
  return padded;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsPlainAddress(const std::string& address) {
  std::size_t i = 0;
  while (i < address.size() && IsUpper(address[i])) ++i;
  if (i == 0 || i == address.size()) return false;
  for (; i < address.size(); ++i) {
    if (!IsDigit(address[i])) return false;
  }
  return true;
}

// A value without upper-case letters cannot hold an address; with plain addresses, a reference
// in the text is then exactly a run of letters after a non-letter followed by its run of digits.
bool OnePassIsExact(const std::vector<TSTField*>& inputs) {
  for (const TSTField* field : inputs) {
    if (!IsPlainAddress(field->address())) return false;
    for (char c : field->value()) {
      if (IsUpper(c)) return false;
    }
  }
  return true;
}

std::string SubstituteInOnePass(std::string_view text, const std::vector<TSTField*>& inputs, char open,
                                char close) {
  const std::string upper = PaddedUpper(text);
  // Few inputs are compared directly; many (a spelled-out range) go through a hash map.
  std::unordered_map<std::string_view, const std::string*> byAddress;
  if (inputs.size() > 16) {
    for (const TSTField* field : inputs) byAddress.emplace(field->address(), &field->value());
  }
  auto valueOf = [&](std::string_view reference) -> const std::string* {
    if (!byAddress.empty()) {
      auto it = byAddress.find(reference);
      return it == byAddress.end() ? nullptr : it->second;
    }
    for (const TSTField* field : inputs) {
      if (field->address() == reference) return &field->value();
    }
    return nullptr;
  };
  std::string result;
  result.reserve(upper.size() + 16);
  std::size_t copied = 1;  // the leading blank is not part of the result
  const std::size_t n = upper.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (IsUpper(upper[i]) || (upper[i] >= 'a' && upper[i] <= 'z')) continue;
    std::size_t j = i + 1;
    while (j < n && IsUpper(upper[j])) ++j;
    if (j == i + 1) continue;
    std::size_t k = j;
    while (k < n && IsDigit(upper[k])) ++k;
    if (k == j || k >= n) continue;
    const std::string* value = valueOf(std::string_view(upper).substr(i + 1, k - i - 1));
    if (!value) continue;
    result.append(upper, copied, i + 1 - copied);
    result += open;
    result += *value;
    result += close;
    copied = k;
    i = k - 2;  // the last digit is the boundary in front of the next reference
  }
  result.append(upper, copied, n - 1 - copied);
  return result;
}

}  // namespace

std::optional<std::string> SubstituteValues(std::string_view text, const std::vector<TSTField*>& inputs,
                                            char open, char close, bool failOnClear) {
  if (failOnClear) {
    for (const TSTField* field : inputs) {
      if (field->status() == TSTCode::Clear) return std::nullopt;
    }
  }
  if (OnePassIsExact(inputs)) return SubstituteInOnePass(text, inputs, open, close);
  return SubstituteValuesOneByOne(text, inputs, open, close, failOnClear);
}

std::optional<std::string> SubstituteValuesOneByOne(std::string_view text, const std::vector<TSTField*>& inputs,
                                                    char open, char close, bool failOnClear) {
  std::string result = PaddedUpper(text);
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
