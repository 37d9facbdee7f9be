#pragma once
// Hand-written searches for the reference patterns that stored expressions are scanned with.
// Each answers the leftmost match at or after `from`, repetitions taking as much as they can,
// exactly as a backtracking regular-expression search of the same pattern would:
//   cell reference   \$?[a-zA-Z_]+\$?[0-9]+
//   range reference  \$?[a-zA-Z]+\$?[0-9]+:\$?[a-zA-Z]+\$?[0-9]+
//   function call    [a-zA-Z_][a-zA-Z0-9_]*(
//   substitution     [^a-zA-Z]ADDRESS[^0-9]   (ADDRESS taken literally; an empty one never matches)
// They run in time linear in the searched text.
#include <cstddef>
#include <optional>
#include <string_view>

namespace tarvex {

struct PatternMatch {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t end() const { return start + length; }
  bool operator==(const PatternMatch&) const = default;
};

std::optional<PatternMatch> FindCellReference(std::string_view text, std::size_t from = 0);
std::optional<PatternMatch> FindRangeReference(std::string_view text, std::size_t from = 0);
std::optional<PatternMatch> FindFunctionCall(std::string_view text, std::size_t from = 0);
std::optional<PatternMatch> FindAddressOccurrence(std::string_view text, std::string_view address,
                                                  std::size_t from = 0);

// After the characters at `removedAt` were cut out of a text, where a leftmost search for a cell
// reference must start again to find what a search from the beginning would: the start of the run
// of letters, underscores and dollar signs just before the cut (they may now join what follows it).
std::size_t CellReferenceSearchRestart(std::string_view text, std::size_t removedAt);

}  // namespace tarvex
