#pragma once
// The tokenizer shared by the parser, the parse cache's shape key and the reference editing
// utilities. Tokens keep their place in the source so editors can rewrite the text around them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/CellAddress.h"
#include "formula/Value.h"

namespace formula::detail {

enum class Tok : std::uint8_t {
  Number,     // number literal, value in `number`
  String,     // string literal, decoded in `text`
  Boolean,    // TRUE / FALSE not followed by '('
  Error,      // error literal, code in `error`
  Cell,       // cell reference, in `cell`, sheet (if any) in `sheet`
  Function,   // identifier directly followed by '(' (the '(' is its own token)
  Name,       // any other identifier (a defined name; we know none)
  Op,         // operator in `op`
  LParen,
  RParen,
  Comma,
  Semicolon,  // row separator inside an array constant
  LBrace,
  RBrace,
  End,
};

// Operator codes; two-character comparisons get their own letters.
enum OpChar : char { OpLe = 'l', OpGe = 'g', OpNe = 'n' };

struct Token {
  Tok kind = Tok::End;
  char op = 0;
  ErrorCode error = ErrorCode::Value;
  std::uint32_t begin = 0;  // source span of the whole token, sheet prefix included
  std::uint32_t end = 0;
  double number = 0;
  std::string text;        // decoded string literal, or upper-case function/name
  std::string sheet;       // unquoted sheet name of a qualified reference
  bool hasSheet = false;
  CellAddress cell;
};

struct LexResult {
  std::vector<Token> tokens;  // ends with a Tok::End token
  std::string error;          // empty when the text was read
  std::uint32_t errorAt = 0;
};

// Reads `text` (a leading '=' is skipped by the caller). Whitespace separates tokens only.
void lex(std::string_view text, std::uint32_t offset, LexResult& out);

}  // namespace formula::detail
