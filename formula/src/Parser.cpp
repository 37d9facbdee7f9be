/*
 * Turns the lexer's tokens into stack-machine instructions in a Program by recursive descent with
 * precedence climbing. Besides code, the parser appends to the program's refs, arrays, consts and
 * sheets, and gives each number or string literal the next literal index instead of storing its
 * value. Each emitted instruction carries its net effect on the operand stack, which gives the
 * peak depth the program needs. Only the first error message is kept.
 */
#include <algorithm>

#include "Functions.h"
#include "Lexer.h"
#include "Program.h"

namespace formula::detail {

namespace {

// Comparisons bind loosest, then &, + and -, * and /, and ^ tightest. A 0 for any other operator,
// such as ':' or '%', ends the binary-operator loop.
int binaryPrecedence(char op) {
  switch (op) {
    case '=': case '<': case '>': case OpLe: case OpGe: case OpNe: return 1;
    case '&': return 2;
    case '+': case '-': return 3;
    case '*': case '/': return 4;
    case '^': return 5;
    default: return 0;
  }
}

// Only operators with nonzero precedence reach here, so ^ is the only one left for the default.
Op binaryOp(char op) {
  switch (op) {
    case '=': return Op::Eq;
    case '<': return Op::Lt;
    case '>': return Op::Gt;
    case OpLe: return Op::Le;
    case OpGe: return Op::Ge;
    case OpNe: return Op::Ne;
    case '&': return Op::Concat;
    case '+': return Op::Add;
    case '-': return Op::Sub;
    case '*': return Op::Mul;
    case '/': return Op::Div;
    default: return Op::Pow;
  }
}

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, Program& program, std::string& error)
      : t_(tokens), p_(program), error_(error) {}

  bool run() {
    if (!expression(1)) return false;
    if (cur().kind != Tok::End) return fail("unexpected text after the end of the formula");
    return true;
  }

 private:
  const Token& cur() const { return t_[pos_]; }
  // Reads past the end stay on the last token, which is End.
  const Token& peek(std::size_t ahead) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }

  bool fail(const std::string& message) {
    // Keeps only the first message and adds the 1-based character position of the current token.
    if (error_.empty()) error_ = message + " (at character " + std::to_string(cur().begin + 1) + ")";
    return false;
  }

  // stackDelta is the net change on the operand stack: +1 for a pushed value, -1 for a binary
  // operator, 0 for unary ones and 1 - argc for a call. maxStack keeps the highest level reached.
  void emit(Op op, std::uint32_t arg = 0, std::uint16_t fn = 0, int stackDelta = 1) {
    p_.code.push_back(Instr{op, fn, arg});
    stack_ += stackDelta;
    p_.maxStack = std::max<std::uint32_t>(p_.maxStack, static_cast<std::uint32_t>(stack_));
  }

  // Each nesting level counts against kMaxNesting; callers undo it on success, and a failed parse
  // stops at once.
  bool enter() {
    if (++depth_ > kMaxNesting) return fail("formula nested too deeply");
    return true;
  }

  bool expression(int minPrecedence) {
    if (!unary()) return false;
    while (cur().kind == Tok::Op) {
      int prec = binaryPrecedence(cur().op);
      if (prec == 0 || prec < minPrecedence) break;
      char op = cur().op;
      ++pos_;
      // The right operand takes only tighter operators, so equal ones associate left: 1-2-3 is
      // (1-2)-3, and 2^3^2 is (2^3)^2.
      if (!expression(prec + 1)) return false;
      emit(binaryOp(op), 0, 0, -1);
    }
    return true;
  }

  bool unary() {
    // A sign binds tighter than every binary operator, so -2^2 is (-2)^2. A '+' sign emits
    // nothing.
    if (cur().kind == Tok::Op && (cur().op == '-' || cur().op == '+')) {
      bool negate = cur().op == '-';
      if (!enter()) return false;
      ++pos_;
      if (!unary()) return false;
      --depth_;
      if (negate) emit(Op::Neg, 0, 0, 0);
      return true;
    }
    if (!primary()) return false;
    // Postfix % applies to the primary before any sign in front of it: -50% is -(50%).
    while (cur().kind == Tok::Op && cur().op == '%') {
      ++pos_;
      emit(Op::Percent, 0, 0, 0);
    }
    return true;
  }

  // Unqualified references get -1; names are compared exactly, and each distinct name is stored
  // once and shares one index.
  std::int32_t sheetIndex(const Token& tok) {
    if (!tok.hasSheet) return -1;
    for (std::size_t i = 0; i < p_.sheets.size(); ++i)
      if (p_.sheets[i] == tok.sheet) return static_cast<std::int32_t>(i);
    p_.sheets.push_back(tok.sheet);
    return static_cast<std::int32_t>(p_.sheets.size() - 1);
  }

  bool reference() {
    const Token& first = cur();
    RefOperand ref;
    ref.sheet = sheetIndex(first);
    ref.row1 = ref.row2 = first.cell.row;
    ref.col1 = ref.col2 = first.cell.column;
    ++pos_;
    if (cur().kind == Tok::Op && cur().op == ':') {
      ++pos_;
      const Token& second = cur();
      if (second.kind != Tok::Cell) return fail("a range needs a cell reference after ':'");
      // A second corner without a sheet takes the first corner's sheet; a second corner with a
      // sheet needs the same sheet on the first.
      if (second.hasSheet && (!first.hasSheet || second.sheet != first.sheet))
        return fail("a range cannot span sheets");
      // Corners are sorted, so B2:A1 becomes the same range as A1:B2.
      ref.row1 = std::min(first.cell.row, second.cell.row);
      ref.row2 = std::max(first.cell.row, second.cell.row);
      ref.col1 = std::min(first.cell.column, second.cell.column);
      ref.col2 = std::max(first.cell.column, second.cell.column);
      ++pos_;
    }
    p_.refs.push_back(ref);
    emit(Op::Ref, static_cast<std::uint32_t>(p_.refs.size() - 1));
    return true;
  }

  // Only literals are allowed, with an optional sign on numbers. ',' separates items and ';' rows;
  // the first row fixes the width: {1,2;3,4} gives 2 rows of 2. An empty {} fails because '}' is
  // not a value.
  bool arrayConstant() {
    auto array = std::make_shared<ArrayValue>();
    ++pos_;  // '{'
    std::int32_t cols = 0;
    while (true) {
      Value v;
      bool negative = false;
      if (cur().kind == Tok::Op && (cur().op == '-' || cur().op == '+')) {
        negative = cur().op == '-';
        ++pos_;
        if (cur().kind != Tok::Number) return fail("a sign in an array constant needs a number");
      }
      switch (cur().kind) {
        case Tok::Number: v = Value::num(negative ? -cur().number : cur().number); break;
        case Tok::String: v = Value::str(cur().text); break;
        case Tok::Boolean: v = Value::boolean(cur().number != 0); break;
        case Tok::Error: v = Value::err(cur().error); break;
        default: return fail("an array constant holds only numbers, texts, booleans and errors");
      }
      ++pos_;
      array->cells.push_back(std::move(v));
      ++cols;
      if (cur().kind == Tok::Comma) {
        ++pos_;
      } else if (cur().kind == Tok::Semicolon || cur().kind == Tok::RBrace) {
        if (array->rows == 0) array->cols = cols;
        else if (cols != array->cols) return fail("the rows of an array constant differ in length");
        ++array->rows;
        cols = 0;
        bool end = cur().kind == Tok::RBrace;
        ++pos_;
        if (end) break;
      } else {
        return fail("expected ',', ';' or '}' in an array constant");
      }
    }
    p_.arrays.push_back(std::move(array));
    emit(Op::Array, static_cast<std::uint32_t>(p_.arrays.size() - 1));
    return true;
  }

  bool call() {
    std::string name = cur().text;
    std::uint16_t id = kUnknownFunction;
    const FunctionInfo* info = findFunction(name, id);
    // An unknown name still compiles, with kUnknownFunction and no argument-count check.
    if (!info) id = kUnknownFunction;
    pos_ += 2;  // name and '('
    if (!enter()) return false;
    std::uint32_t argc = 0;
    if (cur().kind == Tok::RParen) {
      ++pos_;
    } else {
      while (true) {
        // An empty argument slot emits Missing: F(1,,2) passes three arguments with the middle one
        // missing, and F(1,) passes two. F() passes none.
        if (cur().kind == Tok::Comma || cur().kind == Tok::RParen) {
          emit(Op::Missing);
        } else if (!expression(1)) {
          return false;
        }
        ++argc;
        if (argc > 255) return fail("too many arguments to " + name);
        if (cur().kind == Tok::Comma) {
          ++pos_;
          continue;
        }
        if (cur().kind == Tok::RParen) {
          ++pos_;
          break;
        }
        return fail("expected ',' or ')' in the arguments of " + name);
      }
    }
    --depth_;
    // The arity error is written straight to the message rather than through fail, so it has no
    // character position.
    if (info && (argc < info->minArgs || (info->maxArgs != kVariadic && argc > info->maxArgs))) {
      std::string expected = std::to_string(info->minArgs);
      if (info->maxArgs == kVariadic) expected += " or more";
      else if (info->maxArgs != info->minArgs) expected += " to " + std::to_string(info->maxArgs);
      error_ = "wrong number of arguments to " + name + ": " + std::to_string(argc) + " given, " +
               expected + " expected";
      return false;
    }
    emit(Op::Call, argc, id, 1 - static_cast<int>(argc));
    return true;
  }

  bool primary() {
    const Token& tok = cur();
    switch (tok.kind) {
      case Tok::Number:
      case Tok::String:
        ++pos_;
        emit(Op::Literal, p_.literalCount++);
        return true;
      case Tok::Boolean:
        ++pos_;
        p_.consts.push_back(Value::boolean(tok.number != 0));
        emit(Op::Const, static_cast<std::uint32_t>(p_.consts.size() - 1));
        return true;
      case Tok::Error:
        ++pos_;
        p_.consts.push_back(Value::err(tok.error));
        emit(Op::Const, static_cast<std::uint32_t>(p_.consts.size() - 1));
        return true;
      case Tok::Name:
        ++pos_;
        // An unknown name becomes a #NAME? constant produced when the program runs, not a parse
        // error.
        p_.consts.push_back(Value::err(ErrorCode::Name, "unknown name " + tok.text));
        emit(Op::Const, static_cast<std::uint32_t>(p_.consts.size() - 1));
        return true;
      case Tok::Cell: return reference();
      case Tok::Function: return call();
      case Tok::LBrace: return arrayConstant();
      // Parentheses only group and emit nothing, but they count as a nesting level.
      case Tok::LParen: {
        if (!enter()) return false;
        ++pos_;
        if (!expression(1)) return false;
        if (cur().kind != Tok::RParen) return fail("missing ')'");
        ++pos_;
        --depth_;
        return true;
      }
      case Tok::End: return fail("the formula ends where a value was expected");
      default: return fail("a value was expected");
    }
  }

  const std::vector<Token>& t_;
  Program& p_;
  std::string& error_;
  // pos_ indexes the current token; stack_ is the operand stack height so far.
  std::size_t pos_ = 0;
  int depth_ = 0;
  int stack_ = 0;
};

}  // namespace

bool parseTokens(const std::vector<Token>& tokens, Program& program, std::string& error) {
  // Clearing first lets fail record this parse's first error.
  error.clear();
  return Parser(tokens, program, error).run();
}

}  // namespace formula::detail
