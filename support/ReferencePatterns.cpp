/*
 * Implements the four pattern searches by scanning the text directly, without a regular-expression
 * engine. The cell and range searches share one matcher for an optional dollar, a letter run, an
 * optional dollar and a digit run. That matcher is parameterized on which characters count as
 * letters, and after a failure it jumps past the letter run it read. The function-call search
 * skips a whole identifier when it fails. The address search uses string find with one character
 * of context on each side.
 */
#include "support/ReferencePatterns.h"

namespace tarvex {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrUnderscore(char c) { return IsLetter(c) || c == '_'; }
bool IsIdentifierChar(char c) { return IsLetterOrUnderscore(c) || IsDigit(c); }

// One `\$?[letters]+\$?[0-9]+` part starting at `pos`. Answers the end of the part, or npos.
// `lettersEnd` receives where the letter run stopped, so that a failed search can skip
// the start positions inside that run: they all end the run at the same place and fail alike.
template <bool (*Letter)(char)>
std::size_t MatchReferencePart(std::string_view text, std::size_t pos, std::size_t& lettersEnd) {
  const std::size_t n = text.size();
  std::size_t i = pos;
  if (i < n && text[i] == '$') ++i;
  std::size_t j = i;
  while (j < n && Letter(text[j])) ++j;
  lettersEnd = j;
  // With no letters there is no part; at a bare '$' lettersEnd is pos+1, so the caller moves on by
  // one.
  if (j == i) return std::string_view::npos;
  std::size_t k = j;
  if (k < n && text[k] == '$') ++k;
  std::size_t m = k;
  while (m < n && IsDigit(text[m])) ++m;
  // Letters without digits fail; in "AB+1" from 0 the letters stop at 2 and the '+' ends the
  // match.
  if (m == k) return std::string_view::npos;
  return m;
}

std::size_t NextStart(std::size_t pos, std::size_t lettersEnd) {
  // In "AB+1", a failure at 0 resumes at 2 rather than 1, because a start at 1 would stop at the
  // same '+'.
  return lettersEnd > pos + 1 ? lettersEnd : pos + 1;
}

}  // namespace

std::optional<PatternMatch> FindCellReference(std::string_view text, std::size_t from) {
  for (std::size_t pos = from; pos < text.size();) {
    std::size_t lettersEnd = pos;
    const std::size_t end = MatchReferencePart<IsLetterOrUnderscore>(text, pos, lettersEnd);
    if (end != std::string_view::npos) return PatternMatch{pos, end - pos};
    pos = NextStart(pos, lettersEnd);
  }
  return std::nullopt;
}

std::optional<PatternMatch> FindRangeReference(std::string_view text, std::size_t from) {
  for (std::size_t pos = from; pos < text.size();) {
    std::size_t lettersEnd = pos;
    const std::size_t first = MatchReferencePart<IsLetter>(text, pos, lettersEnd);
    // The first part must be followed at once by ':'; otherwise the scan moves on without trying a
    // second part.
    if (first != std::string_view::npos && first < text.size() && text[first] == ':') {
      std::size_t ignored = 0;
      const std::size_t end = MatchReferencePart<IsLetter>(text, first + 1, ignored);
      if (end != std::string_view::npos) return PatternMatch{pos, end - pos};
    }
    pos = NextStart(pos, lettersEnd);
  }
  return std::nullopt;
}

std::optional<PatternMatch> FindFunctionCall(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  for (std::size_t pos = from; pos < n;) {
    if (!IsLetterOrUnderscore(text[pos])) {
      ++pos;
      continue;
    }
    std::size_t j = pos + 1;
    while (j < n && IsIdentifierChar(text[j])) ++j;
    // The match includes the '('; in "SUM(A1)" it is start 0, length 4.
    if (j < n && text[j] == '(') return PatternMatch{pos, j + 1 - pos};
    // Every start inside this identifier stops at the same place and fails alike.
    pos = j;
  }
  return std::nullopt;
}

std::optional<PatternMatch> FindAddressOccurrence(std::string_view text, std::string_view address,
                                                  std::size_t from) {
  const std::size_t len = address.size();
  // A match spans one character before the address and one after it, so shorter texts cannot hold
  // one.
  if (len == 0 || text.size() < len + 2) return std::nullopt;
  // Searching from from+1 makes pos at least 1, so text[pos - 1] always exists; the match still
  // starts at or after from.
  for (std::size_t pos = text.find(address, from + 1); pos != std::string_view::npos;
       pos = text.find(address, pos + 1)) {
    const std::size_t after = pos + len;
    // An address ending the text has no following character, and every later find lies further
    // right, so the search stops.
    if (after >= text.size()) break;
    // For "=A1+2" with address "A1", pos 1 is preceded by '=' and followed by '+', giving start 0
    // and length 4.
    if (!IsLetter(text[pos - 1]) && !IsDigit(text[after])) return PatternMatch{pos - 1, len + 2};
  }
  return std::nullopt;
}

std::size_t CellReferenceSearchRestart(std::string_view text, std::size_t removedAt) {
  std::size_t from = removedAt;
  while (from > 0 && (IsLetterOrUnderscore(text[from - 1]) || text[from - 1] == '$')) --from;
  return from;
}

}  // namespace tarvex
