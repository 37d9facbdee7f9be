#pragma once
// A spreadsheet value: empty, number, text, boolean or error. This is what a cell holds, what a
// host hands the engine through its context, and what an evaluation answers.
#include <cstdint>
#include <string>
#include <string_view>

namespace formula {

enum class ErrorCode : std::uint8_t { Null, Div0, Value, Ref, Name, Num, NA };

// "#DIV/0!" and friends, exactly as the spreadsheet writes them.
std::string_view errorText(ErrorCode code);
// The code of an error literal such as "#N/A" (case-insensitive); false when it is none.
bool parseErrorText(std::string_view text, ErrorCode& code);

struct Value {
  enum class Kind : std::uint8_t { Empty, Number, Text, Boolean, Error };

  Kind kind = Kind::Empty;
  ErrorCode error = ErrorCode::Value;  // meaningful only for Kind::Error
  double number = 0;                   // the number, or 0/1 for a boolean
  std::string text;                    // the text, or the message of an error

  static Value empty() { return {}; }
  static Value num(double d) {
    Value v;
    v.kind = Kind::Number;
    v.number = d;
    return v;
  }
  static Value str(std::string s) {
    Value v;
    v.kind = Kind::Text;
    v.text = std::move(s);
    return v;
  }
  static Value boolean(bool b) {
    Value v;
    v.kind = Kind::Boolean;
    v.number = b ? 1 : 0;
    return v;
  }
  // An error value; `message` says why, for the caller (it is not part of the value's text).
  static Value err(ErrorCode code, std::string message = {}) {
    Value v;
    v.kind = Kind::Error;
    v.error = code;
    v.text = std::move(message);
    return v;
  }

  bool isEmpty() const { return kind == Kind::Empty; }
  bool isNumber() const { return kind == Kind::Number; }
  bool isText() const { return kind == Kind::Text; }
  bool isBoolean() const { return kind == Kind::Boolean; }
  bool isError() const { return kind == Kind::Error; }
  bool boolValue() const { return number != 0; }
};

}  // namespace formula
