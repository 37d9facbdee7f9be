/*
 * Reads a value text as a finite decimal number, allowing surrounding blanks or tabs and one
 * leading '+', and writes a number back with up to 16 significant digits.
 */
#include "rules/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvex {

std::optional<double> ReadDecimal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars parses "inf" and "nan", so the finiteness check drops them; any trailing text also
  // makes the read fail.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string WriteDecimal(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.16g", value);
  return buffer;
}

}  // namespace tarvex
