/*
 * Upper-cases ASCII letters and strips every dollar sign from address text, either in place or
 * into a copy. It also sorts cell text into none, constant or formula using the reference-pattern
 * searches.
 */
#include "support/AddressText.h"

#include <algorithm>

#include "support/ReferencePatterns.h"

namespace tarvex {

void ToUpperAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void NormalizeAddress(std::string& address) {
  ToUpperAscii(address);
  address.erase(std::remove(address.begin(), address.end(), '$'), address.end());
}

std::string NormalizedAddress(std::string_view address) {
  std::string text(address);
  NormalizeAddress(text);
  return text;
}

CellContentKind ClassifyCellContent(std::string_view content) {
  if (content.empty()) return CellContentKind::None;
  // A single match from either search, anywhere in the text, makes the content a formula.
  if (!FindCellReference(content) && !FindFunctionCall(content)) return CellContentKind::Constant;
  return CellContentKind::Formula;
}

}  // namespace tarvex
