/*
 * Splits formula text into tokens, starting at a given offset, and writes them into a LexResult.
 * Token objects left from the previous call are reset and reused in place, and the vector is
 * trimmed to the new count only when the End token is written. Each branch reads one number,
 * string, error literal, sheet-qualified reference, word (function, cell, boolean or name) or
 * operator, and records the token's byte span. The first problem sets the message and position and
 * empties the token list, so callers see either a complete list ending in End or none at all.
 */
#include "Lexer.h"

#include <charconv>
#include <cmath>

namespace formula::detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// '$' and '\\' may start a word, so an absolute reference such as $A$1 is read as a single word
// and handed to parseCellAddress.
bool isNameStart(char c) { return isLetter(c) || c == '_' || c == '\\' || c == '$'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '.'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-insensitive comparison for ASCII, against a word already written in upper case.
bool equalsUpper(std::string_view s, std::string_view upperWord) {
  if (s.size() != upperWord.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (upper(s[i]) != upperWord[i]) return false;
  return true;
}

}  // namespace

void lex(std::string_view src, std::uint32_t offset, LexResult& out) {
  out.error.clear();
  out.errorAt = 0;
  // Tokens are reused from the previous call: a formula of the same shape as the last one lexes
  // without constructing or allocating anything.
  std::size_t count = 0;
  // Reuses the next slot, growing the vector only past its old size. It clears the fields some
  // kinds leave untouched (op, hasSheet, text, sheet), so nothing from the previous call leaks;
  // kind, begin and end are set for every token.
  auto next = [&]() -> Token& {
    if (count == out.tokens.size()) out.tokens.emplace_back();
    Token& t = out.tokens[count++];
    t.op = 0;
    t.hasSheet = false;
    t.text.clear();
    t.sheet.clear();
    return t;
  };
  // Emptying the tokens marks the failure for callers; `return fail(...)` works because both fail
  // and lex return void.
  auto fail = [&](std::size_t at, std::string message) {
    out.error = std::move(message);
    out.errorAt = static_cast<std::uint32_t>(at);
    out.tokens.clear();
  };
  std::size_t i = offset;
  const std::size_t n = src.size();
  while (true) {
    while (i < n && (src[i] == ' ' || src[i] == '\t' || src[i] == '\r' || src[i] == '\n')) ++i;
    Token& t = next();
    t.begin = static_cast<std::uint32_t>(i);
    // The End token spans zero characters at the end of the text; the resize drops tokens left
    // over from a longer earlier formula.
    if (i >= n) {
      t.kind = Tok::End;
      t.end = t.begin;
      out.tokens.resize(count);
      return;
    }
    char c = src[i];
    // A number may start with '.' when a digit follows, as in .5.
    if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(src[i + 1]))) {
      std::size_t j = i;
      while (j < n && isDigit(src[j])) ++j;
      if (j < n && src[j] == '.') {
        ++j;
        while (j < n && isDigit(src[j])) ++j;
      }
      // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" are errors
      // rather than a number followed by a name.
      if (j < n && (src[j] == 'e' || src[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (src[k] == '+' || src[k] == '-')) ++k;
        if (k < n && isDigit(src[k])) {
          while (k < n && isDigit(src[k])) ++k;
          j = k;
        } else {
          return fail(i, "malformed number");
        }
      }
      // A number running straight into a letter or '_', as in 12abc, is rejected rather than split
      // into two tokens.
      if (j < n && (isLetter(src[j]) || src[j] == '_')) return fail(i, "malformed number");
      double v = 0;
      auto r = std::from_chars(src.data() + i, src.data() + j, v);
      // Overflow, or any value that is not finite, is reported as out of range.
      if (r.ec != std::errc() || !std::isfinite(v)) return fail(i, "number out of range");
      t.kind = Tok::Number;
      t.number = v;
      i = j;
    } else if (c == '"') {
      t.kind = Tok::String;
      t.text.clear();
      // Inside a string a doubled quote stands for one quote: "say ""hi""" decodes to say "hi".
      std::size_t j = i + 1;
      while (true) {
        if (j >= n) return fail(i, "unterminated text");
        if (src[j] == '"') {
          if (j + 1 < n && src[j + 1] == '"') {
            t.text.push_back('"');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        t.text.push_back(src[j++]);
      }
      i = j;
    } else if (c == '#') {
      static constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                     "#NAME?", "#NUM!",   "#N/A"};
      bool found = false;
      for (int e = 0; e < 7 && !found; ++e) {
        std::string_view word = kErrors[e];
        if (n - i >= word.size() && equalsUpper(src.substr(i, word.size()), word)) {
          t.kind = Tok::Error;
          // The list index is cast straight to ErrorCode, so the order of kErrors has to follow
          // that enum's order. Matching ignores case, so #n/a is accepted.
          t.error = static_cast<ErrorCode>(e);
          i += word.size();
          found = true;
        }
      }
      if (!found) return fail(i, "unknown error literal");
    } else if (c == '\'' || isNameStart(c)) {
      std::size_t j = i;
      std::string sheet;
      bool quoted = c == '\'';
      if (quoted) {
        ++j;
        while (true) {
          if (j >= n) return fail(i, "unterminated sheet name");
          if (src[j] == '\'') {
            if (j + 1 < n && src[j + 1] == '\'') {
              sheet.push_back('\'');
              j += 2;
              continue;
            }
            ++j;
            break;
          }
          sheet.push_back(src[j++]);
        }
        // A quoted sheet name is only valid as a prefix, so the '!' must follow at once; doubled
        // apostrophes inside it stand for one.
        if (j >= n || src[j] != '!') return fail(i, "quoted sheet name without '!'");
      } else {
        while (j < n && isNameChar(src[j])) ++j;
      }
      if (j < n && src[j] == '!') {
        if (!quoted) sheet.assign(src.substr(i, j - i));
        std::size_t k = ++j;
        while (k < n && (isLetter(src[k]) || isDigit(src[k]) || src[k] == '$')) ++k;
        // The address after '!' may hold letters, digits and '$'; it is checked before the sheet
        // name, so a bad address is reported first.
        if (!parseCellAddress(src.substr(j, k - j), t.cell)) return fail(j, "bad reference after '!'");
        if (sheet.empty()) return fail(i, "empty sheet name");
        t.kind = Tok::Cell;
        t.sheet = std::move(sheet);
        t.hasSheet = true;
        i = k;
      } else {
        std::string_view word = src.substr(i, j - i);
        // Only a '(' directly after the word makes a function, upper-cased; with a space in
        // between, the word is read as a cell, boolean or name.
        if (j < n && src[j] == '(') {
          t.kind = Tok::Function;
          t.text.resize(word.size());
          for (std::size_t k = 0; k < word.size(); ++k) t.text[k] = upper(word[k]);
        } else if (parseCellAddress(word, t.cell)) {
          t.kind = Tok::Cell;
        } else if (equalsUpper(word, "TRUE") || equalsUpper(word, "FALSE")) {
          t.kind = Tok::Boolean;
          t.number = upper(word[0]) == 'T' ? 1 : 0;
        } else {
          t.kind = Tok::Name;
          t.text.assign(word);
        }
        i = j;
      }
    } else {
      // Single-character operators keep their own character; <=, >= and <> become the letters
      // OpLe, OpGe and OpNe so each fits in one char.
      t.kind = Tok::Op;
      std::size_t len = 1;
      switch (c) {
        case '(': t.kind = Tok::LParen; break;
        case ')': t.kind = Tok::RParen; break;
        case ',': t.kind = Tok::Comma; break;
        case ';': t.kind = Tok::Semicolon; break;
        case '{': t.kind = Tok::LBrace; break;
        case '}': t.kind = Tok::RBrace; break;
        case '+': case '-': case '*': case '/': case '^': case '&': case '%': case '=': case ':':
          t.op = c;
          break;
        case '<':
          if (i + 1 < n && src[i + 1] == '=') t.op = OpLe, len = 2;
          else if (i + 1 < n && src[i + 1] == '>') t.op = OpNe, len = 2;
          else t.op = '<';
          break;
        case '>':
          if (i + 1 < n && src[i + 1] == '=') t.op = OpGe, len = 2;
          else t.op = '>';
          break;
        default: return fail(i, std::string("unexpected character '") + c + "'");
      }
      i += len;
    }
    // Every token except End gets its end here, after its branch has advanced i.
    t.end = static_cast<std::uint32_t>(i);
  }
}

}  // namespace formula::detail
