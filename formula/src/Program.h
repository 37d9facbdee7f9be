#pragma once
// The compiled form of a formula: postfix code over an operand stack. Number and text literals
// are not part of the code; they are read from a per-evaluation slot list, so one program serves
// every formula of the same shape.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/Value.h"

namespace formula::detail {

enum class Op : std::uint8_t {
  Literal,  // push literal slot `arg`
  Const,    // push constant `arg` (booleans, errors)
  Array,    // push array constant `arg`
  Ref,      // push reference `arg` (a cell or a range)
  Missing,  // an omitted argument
  Neg, Percent,
  Pow, Mul, Div, Add, Sub, Concat, Eq, Ne, Lt, Gt, Le, Ge,
  Call,     // function `fn` with `arg` operands
};

struct Instr {
  Op op;
  std::uint16_t fn = 0;
  std::uint32_t arg = 0;
};

struct RefOperand {
  std::int32_t sheet = -1;  // index into Program::sheets, -1 for the formula's own sheet
  std::int32_t row1 = 0, col1 = 0, row2 = 0, col2 = 0;  // inclusive, normalised
  bool isCell() const { return row1 == row2 && col1 == col2; }
};

struct ArrayValue {
  std::int32_t rows = 0, cols = 0;
  std::vector<Value> cells;  // row by row
  const Value& at(std::int32_t r, std::int32_t c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
};

struct Program {
  std::vector<Instr> code;
  std::vector<Value> consts;
  std::vector<std::shared_ptr<const ArrayValue>> arrays;
  std::vector<RefOperand> refs;
  std::vector<std::string> sheets;
  std::uint32_t literalCount = 0;
  std::uint32_t maxStack = 0;
};

// Nesting deeper than this (parentheses, unary operators, function calls) is refused with an
// error value rather than risking the stack.
inline constexpr int kMaxNesting = 256;

struct Token;
// Builds the program of a token list (as made by lex). On failure `error` says why and the program
// is unusable.
bool parseTokens(const std::vector<Token>& tokens, Program& program, std::string& error);

}  // namespace formula::detail
