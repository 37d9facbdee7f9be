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
  if (value == 0) return "0";
  char buffer[64];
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
  static std::optional<double> AsNumber(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    return ReadNumber(std::get<std::string>(v));
  }
  std::optional<Value> Sum() {
    auto left = Product();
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
      if (!a || !b || (op == '/' && *b == 0)) return std::nullopt;
      left = op == '*' ? *a * *b : *a / *b;
    }
    return left;
  }
  std::optional<Value> Unary() {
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
    while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' ||
                                   text_[pos_] == 'E' || text_[pos_] == 'e')) {
      ++pos_;
    }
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
  if (auto d = std::get_if<double>(&*value)) return std::isfinite(*d) ? WriteNumber(*d) : "#NUM!";
  return std::get<std::string>(*value);
}

bool CompareValues(const std::string& held, const std::string& computed) {
  auto a = ReadNumber(held), b = ReadNumber(computed);
  if (a && b) return std::fabs(*a - *b) <= 1e-12 * std::max(std::fabs(*a), std::fabs(*b));
  return held.size() == computed.size() &&
         std::equal(held.begin(), held.end(), computed.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string>& EvaluatedTexts() {
  static std::vector<std::string> texts;
  return texts;
}

std::string RecordingEvaluate(const std::string& expression) {
  EvaluatedTexts().push_back(expression);
  return EvaluateArithmetic(expression);
}

std::string ThrowingEvaluate(const std::string& expression) {
  throw std::runtime_error("evaluation of " + expression + " failed");
}

}  // namespace tarvex::testing
