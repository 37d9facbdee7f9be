/*
 * Converts between values and text. Error codes map through a table indexed by the enum, and
 * numbers print in either the shortest round-trip form or a 15-significant-digit general form.
 * Text is parsed as a number with optional blanks, sign, point, exponent and trailing percent.
 * resultText is the display form used for results.
 */
#include "formula/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace formula {

namespace {
constexpr std::string_view kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                            "#NAME?", "#NUM!",   "#N/A"};
}

// The enum's underlying value indexes kErrorTexts, so the table's order is the mapping.
std::string_view errorText(ErrorCode code) { return kErrorTexts[static_cast<int>(code)]; }

bool parseErrorText(std::string_view text, ErrorCode& code) {
  // There are seven entries; lower-case letters in the input are raised, so "#div/0!" matches
  // index 1.
  for (int i = 0; i < 7; ++i) {
    std::string_view e = kErrorTexts[i];
    if (e.size() != text.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < e.size() && same; ++k) {
      char c = text[k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == e[k];
    }
    if (same) {
      code = static_cast<ErrorCode>(i);
      return true;
    }
  }
  return false;
}

std::string shortestNumberText(double number) {
  // Zero is handled first so -0 prints "0"; to_chars gives the shortest text that reads back, such
  // as "0.30000000000000004" or "1e+21".
  if (number == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, number);
  return std::string(buf, r.ptr);
}

std::string generalNumberText(double x) {
  // Zero and non-finite values both print "0".
  if (x == 0 || !std::isfinite(x)) return "0";
  char buf[48];
  // 15 significant digits: d.dddddddddddddde+XX
  std::snprintf(buf, sizeof buf, "%.14e", x);
  std::string_view s(buf);
  bool negative = s[0] == '-';
  if (negative) s.remove_prefix(1);
  std::size_t ePos = s.find('e');
  int exponent = std::atoi(s.data() + ePos + 1);
  std::string digits;
  digits.push_back(s[0]);
  // Skips the '.' at index 1 to collect the 15 digits, then trailing zeros are trimmed.
  for (std::size_t i = 2; i < ePos; ++i) digits.push_back(s[i]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  if (negative) out.push_back('-');
  // Large or tiny exponents use E notation with at least two exponent digits: 1E15 gives digits
  // "1", exponent 15, "1E+15".
  if (exponent >= 15 || exponent < -19) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    int e = std::abs(exponent);
    if (e < 10) out.push_back('0');
    out += std::to_string(e);
    return out;
  }
  // Exponent e means e + 1 integer digits: 123.45 gives digits "12345" and exponent 2, so
  // "123.45"; 1E-5 gives "0." plus four zeros plus "1".
  if (exponent >= 0) {
    std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out.push_back('.');
      out.append(digits, intDigits);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

// Trims spaces and tabs, then allows a trailing % (dividing by 100, with spaces before it) and one
// leading sign; "5%" gives 0.05, while "+-5" fails.
bool parseNumericText(std::string_view t, double& out) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return false;
  bool percent = false;
  if (t.back() == '%') {
    percent = true;
    t.remove_suffix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  }
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.front() == '+' || t.front() == '-') return false;
  // from_chars accepts "inf" and "nan"; arithmetic must not.
  std::size_t i = 0, mantissaDigits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissaDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissaDigits;
  }
  // A digit is needed on either side of the point, so "." fails but ".5" and "5." pass.
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // Out-of-range text such as "1E999" fails here; out is written only on success.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  if (percent) v /= 100;
  out = negative ? -v : v;
  return true;
}

std::string resultText(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Empty: return {};
    // Results use the shortest form, not the 15-digit general form.
    case Value::Kind::Number: return shortestNumberText(v.number);
    case Value::Kind::Text: return v.text;
    case Value::Kind::Boolean: return v.boolValue() ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(errorText(v.error));
  }
  return {};
}

}  // namespace formula
