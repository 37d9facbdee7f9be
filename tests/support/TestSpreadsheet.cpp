/*
 * Evaluates small spreadsheet-style arithmetic for tests and handles A1-style references. Parser
 * reads the text by recursive descent: Sum handles + and -, Product handles * and /, Unary handles
 * minus, and Primary handles numbers, quoted text and parentheses. A failure at any level returns
 * nullopt, which EvaluateArithmetic turns into "#VALUE!". A value stays text until an operator
 * needs a number, and then AsNumber reads it. The reference helpers share ReadCellRef and
 * ColumnName, which convert between letters and 1-based column numbers.
 */
#include "tests/support/TestSpreadsheet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace tarvex::testing {
namespace {

using Value = std::variant<double, std::string>;

// Blanks at both ends are ignored, but everything left must be one number, so "2x" and "" give
// nullopt; from_chars also rejects a leading '+'.
std::optional<double> ReadNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string WriteNumber(double value) {
  // This also catches -0, so it prints "0" and not "-0".
  if (value == 0) return "0";
  char buffer[64];
  // Without a format, to_chars gives the shortest text that reads back to the same double, so 0.1
  // stays "0.1".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<Value> Parse() {
    Skip();
    if (At('=')) ++pos_;
    auto value = Sum();
    Skip();
    // Text left over after a complete sum, as in "2 3", fails the whole parse.
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Skip() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool At(char c) {
    Skip();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  // A text operand counts as a number when its content reads as one: ="5"*2 gives 10, while "a"*2
  // fails.
  static std::optional<double> AsNumber(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    return ReadNumber(std::get<std::string>(v));
  }
  std::optional<Value> Sum() {
    auto left = Product();
    // At skips blanks first, so pos_ then points at the operator. The loop is left-associative:
    // 8-3-2 is (8-3)-2 = 3.
    while (left && (At('+') || At('-'))) {
      const char op = text_[pos_++];
      auto right = Product();
      if (!right) return std::nullopt;
      auto a = AsNumber(*left), b = AsNumber(*right);
      if (!a || !b) return std::nullopt;
      left = op == '+' ? *a + *b : *a - *b;
    }
    return left;
  }
  std::optional<Value> Product() {
    auto left = Unary();
    while (left && (At('*') || At('/'))) {
      const char op = text_[pos_++];
      auto right = Unary();
      if (!right) return std::nullopt;
      auto a = AsNumber(*left), b = AsNumber(*right);
      // Division by zero fails the parse, so it gives "#VALUE!" and not "#NUM!".
      if (!a || !b || (op == '/' && *b == 0)) return std::nullopt;
      left = op == '*' ? *a * *b : *a / *b;
    }
    return left;
  }
  std::optional<Value> Unary() {
    // Unary is recursive, so "--5" reads as 5, and it binds tighter than * and /.
    if (At('-')) {
      ++pos_;
      auto inner = Unary();
      if (!inner) return std::nullopt;
      auto a = AsNumber(*inner);
      if (!a) return std::nullopt;
      return Value(-*a);
    }
    return Primary();
  }
  std::optional<Value> Primary() {
    Skip();
    if (pos_ >= text_.size()) return std::nullopt;
    if (text_[pos_] == '(') {
      ++pos_;
      auto inner = Sum();
      if (!inner || !At(')')) return std::nullopt;
      ++pos_;
      return inner;
    }
    if (text_[pos_] == '"') {
      std::string text;
      for (++pos_; pos_ < text_.size(); ++pos_) {
        if (text_[pos_] == '"') {
          // A doubled quote inside quoted text stands for one quote character; text with no
          // closing quote fails.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
            text += '"';
            ++pos_;
            continue;
          }
          ++pos_;
          return Value(text);
        }
        text += text_[pos_];
      }
      return std::nullopt;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // A sign is part of the number only right after e or E, so "1e-3" is one number, while in
      // "1-3" the minus ends it.
      const bool exponentSign = (c == '-' || c == '+') && pos_ > start && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E');
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'E' && c != 'e' && !exponentSign) break;
      ++pos_;
    }
    // The scanned span may still be malformed ("1.2.3", "e"), and ReadNumber rejects it; an empty
    // span, from an operator with no operand, also fails here.
    auto number = ReadNumber(text_.substr(start, pos_ - start));
    if (!number) return std::nullopt;
    return Value(*number);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string EvaluateArithmetic(const std::string& expression) {
  auto value = Parser(expression).Parse();
  if (!value) return "#VALUE!";
  // Only finite numbers are printed; an overflow such as 1e308*10 gives "#NUM!".
  if (auto d = std::get_if<double>(&*value)) return std::isfinite(*d) ? WriteNumber(*d) : "#NUM!";
  return std::get<std::string>(*value);
}

bool CompareValues(const std::string& held, const std::string& computed) {
  auto a = ReadNumber(held), b = ReadNumber(computed);
  // The tolerance is relative: 1 and 1+1e-13 match, and two zeros match because 0 <= 0.
  if (a && b) return std::fabs(*a - *b) <= 1e-12 * std::max(std::fabs(*a), std::fabs(*b));
  // Texts must have equal length and compare with ASCII case ignored, so "abc" matches "ABC".
  return held.size() == computed.size() &&
         std::equal(held.begin(), held.end(), computed.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string>& EvaluatedTexts() {
  // This one list is shared by every caller of RecordingEvaluate for the life of the program, and
  // nothing in this code clears it.
  static std::vector<std::string> texts;
  return texts;
}

std::string RecordingEvaluate(const std::string& expression) {
  EvaluatedTexts().push_back(expression);
  return EvaluateArithmetic(expression);
}

namespace {

struct CellRef {
  bool absoluteColumn = false;
  long column = 0;  // 1-based
  bool absoluteRow = false;
  long row = 0;
};

std::optional<CellRef> ReadCellRef(std::string_view text) {
  CellRef ref;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') ref.absoluteColumn = true, ++i;
  const std::size_t letters = i;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
    // Letters read as bijective base 26: A=1, Z=26, and AB = 1*26+2 = 28.
    ref.column = ref.column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
    ++i;
  }
  if (i == letters || i - letters > 3) return std::nullopt;
  if (i < text.size() && text[i] == '$') ref.absoluteRow = true, ++i;
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ref.row = ref.row * 10 + (text[i++] - '0');
  // Digits must follow the letters and end the text, and row 0 is rejected.
  if (i == digits || i != text.size() || ref.row < 1) return std::nullopt;
  return ref;
}

std::string ColumnName(long column) {
  std::string name;
  // This is the inverse of the letter reading: 28 gives (27%26)=1, which is 'B'; then (28-1)/26 =
  // 1 gives 'A', so the result is "AB".
  for (; column > 0; column = (column - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
  return name;
}

std::string WriteCellRef(const CellRef& ref) {
  return (ref.absoluteColumn ? "$" : "") + ColumnName(ref.column) + (ref.absoluteRow ? "$" : "") +
         std::to_string(ref.row);
}

}  // namespace

std::string OffsetReference(const std::string& reference, const std::string& rows, const std::string& columns) {
  auto ref = ReadCellRef(reference);
  auto dr = ReadNumber(rows), dc = ReadNumber(columns);
  if (!ref || !dr || !dc) return "#REF!";
  // Fractional offsets truncate toward zero, so "1.7" moves by 1. Absolute parts stay put: B$2
  // moved by 3 rows and 1 column gives C$2.
  if (!ref->absoluteRow) ref->row += static_cast<long>(*dr);
  if (!ref->absoluteColumn) ref->column += static_cast<long>(*dc);
  // A shift past the first row or column, or past 1048576 rows or 16384 columns, gives "#REF!".
  if (ref->row < 1 || ref->column < 1 || ref->row > 1048576 || ref->column > 16384) return "#REF!";
  return WriteCellRef(*ref);
}

std::string ExpandRangeText(const std::string& range) {
  const auto colon = range.find(':');
  // Text with no colon comes back as it is, without any check.
  if (colon == std::string::npos) return range;
  auto a = ReadCellRef(range.substr(0, colon)), b = ReadCellRef(range.substr(colon + 1));
  if (!a || !b) return "#REF!";
  std::string cells;
  // The corners may come in either order. Cells go row by row, and '$' signs are dropped from the
  // output.
  for (long r = std::min(a->row, b->row); r <= std::max(a->row, b->row); ++r) {
    for (long c = std::min(a->column, b->column); c <= std::max(a->column, b->column); ++c) {
      if (!cells.empty()) cells += ',';
      cells += ColumnName(c) + std::to_string(r);
    }
  }
  return cells;
}

std::string ThrowingEvaluate(const std::string& expression) {
  throw std::runtime_error("evaluation of " + expression + " failed");
}

}  // namespace tarvex::testing
