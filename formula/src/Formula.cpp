/*
 * Implements the one-off compile and evaluate path, and the steps the cached engine shares with
 * it. readFormula skips leading blanks and '=' and then lexes, takeLiterals moves number and
 * string literals into slots and can spell the shape key, and parseTokens builds the program. A
 * failure at any step is stored as a #VALUE! value rather than thrown, and evaluate turns
 * exceptions from run into error values as well.
 */
#include "formula/Formula.h"

#include <new>

#include "Compile.h"
#include "Evaluator.h"
#include "Program.h"

namespace formula {

namespace detail {

ReadStatus readFormula(std::string_view text, LexResult& lexed, std::string& error) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  // Only text that is blank and has no '=' reads as Blank; "=" alone goes on to the lexer.
  if (start < text.size() && text[start] == '=') {
    ++start;
  } else if (start == text.size()) {
    return ReadStatus::Blank;
  }
  // Keeps positions within std::uint32_t, the type in which the start offset is passed to the
  // lexer.
  if (text.size() > 0xFFFFFFF0u) {
    error = "formula too long";
    return ReadStatus::Error;
  }
  lex(text, static_cast<std::uint32_t>(start), lexed);
  if (!lexed.error.empty()) {
    // errorAt is 0-based; the message reports a 1-based character position.
    error = lexed.error + " (at character " + std::to_string(lexed.errorAt + 1) + ")";
    return ReadStatus::Error;
  }
  return ReadStatus::Ok;
}

void takeLiterals(std::string_view text, std::vector<Token>& tokens, std::vector<Value>& literals,
                  std::string* key) {
  if (key) {
    key->clear();
    key->reserve(text.size() + 2 * tokens.size());
  }
  int braces = 0;
  std::size_t count = 0;
  for (Token& t : tokens) {
    if (t.kind == Tok::LBrace) ++braces;
    if (t.kind == Tok::RBrace) --braces;
    // Numbers and strings inside an array constant stay in the key's text, so they belong to the
    // shape rather than to the slots.
    bool literal = braces == 0 && (t.kind == Tok::Number || t.kind == Tok::String);
    if (literal) {
      // Slots are overwritten in place so that the same shape evaluated again allocates nothing.
      if (count == literals.size()) literals.emplace_back();
      Value& v = literals[count++];
      if (t.kind == Tok::Number) {
        v.kind = Value::Kind::Number;
        v.number = t.number;
        v.text.clear();
      } else {
        v.kind = Value::Kind::Text;
        v.number = 0;
        // Swaps the text out of the token, which leaves the token's text empty.
        v.text.swap(t.text);
      }
    }
    if (key) {
      // Each token contributes a letter for its kind and, unless it is a literal, its source text,
      // followed by 0x1f. So =A1+1 and =A1+2 share a key, while =A1+"1" does not.
      key->push_back(static_cast<char>('A' + static_cast<int>(t.kind)));
      if (!literal) key->append(text.substr(t.begin, t.end - t.begin));
      key->push_back('\x1f');
    }
  }
  // Drops slots left over from an earlier, longer use of the same vector.
  literals.resize(count);
}

Value parseErrorValue(const std::string& message) {
  return Value::err(ErrorCode::Value, "cannot read the formula: " + message);
}

}  // namespace detail

Formula Formula::compile(std::string_view text) {
  Formula f;
  try {
    detail::LexResult lexed;
    std::string error;
    switch (detail::readFormula(text, lexed, error)) {
      case detail::ReadStatus::Blank: f.blank_ = true; return f;
      case detail::ReadStatus::Error: f.error_ = detail::parseErrorValue(error); return f;
      case detail::ReadStatus::Ok: break;
    }
    detail::takeLiterals(text, lexed.tokens, f.literals_, nullptr);
    auto program = std::make_shared<detail::Program>();
    if (!detail::parseTokens(lexed.tokens, *program, error)) {
      f.error_ = detail::parseErrorValue(error);
      // A formula that fails to parse keeps no literal values.
      f.literals_.clear();
      return f;
    }
    f.program_ = std::move(program);
  } catch (const std::bad_alloc&) {
    // Replaces the formula entirely, so nothing from a partly built state remains.
    f = Formula();
    f.error_ = Value::err(ErrorCode::Value, "out of memory reading the formula");
  }
  return f;
}

Value Formula::evaluate(const EvalContext& context) const {
  // Without a program, this answers the stored parse error, or the empty value for blank text.
  if (!program_) return error_;
  try {
    return detail::run(*program_, literals_, context);
  } catch (const std::exception& e) {
    return Value::err(ErrorCode::Value, std::string("evaluation failed: ") + e.what());
  } catch (...) {
    return Value::err(ErrorCode::Value, "evaluation failed");
  }
}

Value evaluate(std::string_view text, const EvalContext& context) {
  return Formula::compile(text).evaluate(context);
}

}  // namespace formula
