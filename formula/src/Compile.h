#pragma once
// The steps shared by one-off compilation and the cached engine: lexing a formula text and taking
// its literals out (optionally spelling its shape key on the way).
#include <string>
#include <string_view>
#include <vector>

#include "Lexer.h"

namespace formula::detail {

enum class ReadStatus { Ok, Blank, Error };

// Lexes `text` after an optional leading '='. On Error, `error` holds the message.
ReadStatus readFormula(std::string_view text, LexResult& lexed, std::string& error);

// Moves the literals out of the tokens, in program slot order; when `key` is given, writes the
// shape key: the token sequence with literal values replaced by their kind.
void takeLiterals(std::string_view text, std::vector<Token>& tokens, std::vector<Value>& literals,
                  std::string* key);

Value parseErrorValue(const std::string& message);

}  // namespace formula::detail
