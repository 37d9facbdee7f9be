/*
 * Tells whether two value texts are equal: within a relative 1e-12 when both parse as numbers (so
 * "1E2" equals "100"), otherwise by length and ASCII case-insensitive bytes.
 */
#include "formula/ValueCompare.h"

#include <algorithm>
#include <cmath>

#include "formula/ValueText.h"

namespace formula {

bool valueTextsEqual(std::string_view a, std::string_view b) {
  double x = 0, y = 0;
  if (parseNumericText(a, x) && parseNumericText(b, y))
    return std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
  if (a.size() != b.size()) return false;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

}  // namespace formula
