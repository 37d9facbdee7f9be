/*
 * Rewrites cell and range references inside formula text in three ways: it shifts them when rows
 * or columns are inserted or deleted, it offsets their relative parts, and it lists the cells of a
 * range. rewrite lexes the formula and offers each cell or cell:cell reference to a callback. It
 * splices in any new text and copies everything else verbatim. formatRef rebuilds a reference with
 * its original sheet prefixes, and a result that falls off the sheet becomes #REF!.
 */
#include "formula/ReferenceEdit.h"

#include <algorithm>
#include <optional>

#include "Compile.h"
#include "formula/CellAddress.h"

namespace formula {

namespace {

using detail::Tok;
using detail::Token;

// Equal only with the same length; ASCII letters compare case-insensitively and every other byte
// must match exactly.
bool sameSheetName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

// The text of a token up to and including its '!' ("" when unqualified).
std::string_view sheetPrefix(std::string_view text, const Token& t) {
  if (!t.hasSheet) return {};
  std::string_view span = text.substr(t.begin, t.end - t.begin);
  // Cuts at the last '!', so a quoted name that holds '!' keeps its whole prefix.
  return span.substr(0, span.rfind('!') + 1);
}

// A reference in a formula: one cell token, or two joined by ':'.
struct RefTokens {
  const Token* first;
  const Token* second;  // null for a single cell
};

// Calls `replace` for every reference; it answers the new text, or nullopt to keep the old.
template <class F>
bool rewrite(std::string_view formula, std::string& out, F replace) {
  detail::LexResult lexed;
  std::string error;
  // Out is set first, so a blank or unreadable formula leaves the original text in out; only the
  // unreadable case answers false.
  out.assign(formula);
  switch (detail::readFormula(formula, lexed, error)) {
    case detail::ReadStatus::Blank: return true;
    case detail::ReadStatus::Error: return false;
    case detail::ReadStatus::Ok: break;
  }
  const std::vector<Token>& t = lexed.tokens;
  std::string result;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != Tok::Cell) continue;
    RefTokens ref{&t[i], nullptr};
    std::size_t last = i;
    // A range is only the exact run cell, ':' operator, cell; any other neighbour makes each cell
    // a reference of its own.
    if (i + 2 < t.size() && t[i + 1].kind == Tok::Op && t[i + 1].op == ':' && t[i + 2].kind == Tok::Cell) {
      ref.second = &t[i + 2];
      last = i + 2;
    }
    if (std::optional<std::string> text = replace(ref)) {
      // For example, replacing B1 in "=A1+B1" with "C1" appends "=A1+", then "C1", and moves
      // copied past B1's end.
      result.append(formula, copied, t[i].begin - copied);
      result += *text;
      copied = t[last].end;
    }
    i = last;
  }
  result.append(formula, copied);
  out = std::move(result);
  return true;
}

std::string formatRef(std::string_view formula, const RefTokens& ref, const CellAddress& a,
                      const CellAddress* b) {
  std::string s(sheetPrefix(formula, *ref.first));
  s += formatCellAddress(a);
  if (b) {
    s.push_back(':');
    s += sheetPrefix(formula, *ref.second);
    s += formatCellAddress(*b);
  }
  return s;
}

// Moves one coordinate of a range end; `low` says whether it is the range's lower end on the axis.
std::int32_t shiftEnd(std::int32_t v, bool low, const SheetEdit& e) {
  // Delete removes n = -count lines starting at e.at; an end inside them clamps to e.at if it is
  // the low end, or to e.at - 1 if high. For example, deleting 2 at 3 turns 2..5 into 2..3 and
  // 3..6 into 3..4.
  if (e.count > 0) return v >= e.at ? v + e.count : v;
  std::int32_t n = -e.count;
  if (v < e.at) return v;
  if (v >= e.at + n) return v - n;
  return low ? e.at : e.at - 1;
}

bool offsetAddress(CellAddress& a, std::int32_t rows, std::int32_t cols) {
  // Absolute parts stay put; the 64-bit sums cannot overflow before the bounds check, and on
  // failure a is left unchanged.
  std::int64_t r = a.row + (a.rowAbsolute ? 0 : static_cast<std::int64_t>(rows));
  std::int64_t c = a.column + (a.columnAbsolute ? 0 : static_cast<std::int64_t>(cols));
  if (r < 0 || r >= kMaxRows || c < 0 || c >= kMaxColumns) return false;
  a.row = static_cast<std::int32_t>(r);
  a.column = static_cast<std::int32_t>(c);
  return true;
}

std::optional<std::string> offsetRef(std::string_view formula, const RefTokens& ref, std::int32_t rows,
                                     std::int32_t cols) {
  CellAddress a = ref.first->cell, b;
  // Text is always returned, so every reference is regenerated even with a zero offset; one end
  // off the sheet turns the whole reference, prefix included, into #REF!.
  if (!offsetAddress(a, rows, cols)) return std::string("#REF!");
  if (ref.second) {
    b = ref.second->cell;
    if (!offsetAddress(b, rows, cols)) return std::string("#REF!");
  }
  return formatRef(formula, ref, a, ref.second ? &b : nullptr);
}

}  // namespace

bool shiftReferences(std::string_view formula, const SheetEdit& edit, std::string& out) {
  // Returns the text unchanged without reading it, so even an unreadable formula answers true.
  if (edit.count == 0 || edit.at < 0) {
    out.assign(formula);
    return true;
  }
  return rewrite(formula, out, [&](const RefTokens& ref) -> std::optional<std::string> {
    const Token& f = *ref.first;
    // Unqualified references use the formula's own sheet; only the first end's sheet is checked.
    std::string_view sheet = f.hasSheet ? std::string_view(f.sheet) : edit.formulaSheet;
    if (!sameSheetName(sheet, edit.sheet)) return std::nullopt;
    CellAddress a = f.cell;
    CellAddress b = ref.second ? ref.second->cell : a;
    bool rows = edit.axis == Axis::Rows;
    // va and vb alias the edited axis of a and b, so the other axis is never touched.
    std::int32_t& va = rows ? a.row : a.column;
    std::int32_t& vb = rows ? b.row : b.column;
    std::int32_t lo = std::min(va, vb), hi = std::max(va, vb);
    std::int32_t limit = rows ? kMaxRows : kMaxColumns;
    // The reference lies wholly inside the deleted lines, for example rows 3..4 when deleting 2 at
    // 3.
    if (edit.count < 0 && lo >= edit.at && hi < edit.at - edit.count) return std::string("#REF!");
    // Tracking which end is lower keeps a reversed range such as A5:A1 in its written order while
    // each end clamps the right way.
    bool aLow = va == lo;
    std::int32_t na = shiftEnd(va, aLow, edit);
    std::int32_t nb = shiftEnd(vb, !aLow || va == vb, edit);
    if (va == vb) nb = na;
    if (na >= limit || nb >= limit) return std::string("#REF!");
    // Unmoved references keep their exact original text.
    if (na == va && nb == vb) return std::nullopt;
    va = na;
    vb = nb;
    return formatRef(formula, ref, a, ref.second ? &b : nullptr);
  });
}

bool offsetFormula(std::string_view formula, std::int32_t rows, std::int32_t columns, std::string& out) {
  return rewrite(formula, out, [&](const RefTokens& ref) { return offsetRef(formula, ref, rows, columns); });
}

std::string offsetReference(std::string_view reference, std::int32_t rows, std::int32_t columns) {
  detail::LexResult lexed;
  detail::lex(reference, 0, lexed);
  const auto& t = lexed.tokens;
  // Only a lone cell or cell:cell qualifies, starting at offset 0 and with its last token
  // beginning at the text's end; anything else, such as a leading '=' or a lex error, comes back
  // unchanged.
  bool cell = t.size() == 2 && t[0].kind == Tok::Cell;
  bool range = t.size() == 4 && t[0].kind == Tok::Cell && t[1].kind == Tok::Op && t[1].op == ':' &&
               t[2].kind == Tok::Cell;
  if (!lexed.error.empty() || !(cell || range) || t[0].begin != 0 || t.back().begin != reference.size())
    return std::string(reference);
  return *offsetRef(reference, RefTokens{&t[0], range ? &t[2] : nullptr}, rows, columns);
}

std::string expandRange(std::string_view range) {
  detail::LexResult lexed;
  detail::lex(range, 0, lexed);
  const auto& t = lexed.tokens;
  bool cell = t.size() == 2 && t[0].kind == Tok::Cell;
  // The second end may have no sheet, or the first end's sheet spelled identically; unlike
  // offsetReference, leading text is not checked here.
  bool isRange = t.size() == 4 && t[0].kind == Tok::Cell && t[1].kind == Tok::Op && t[1].op == ':' &&
                 t[2].kind == Tok::Cell && (!t[2].hasSheet || t[2].sheet == t[0].sheet);
  if (!lexed.error.empty() || !(cell || isRange)) return "#REF!";
  const CellAddress& a = t[0].cell;
  const CellAddress& b = isRange ? t[2].cell : a;
  // Ends are normalised and absolute markers dropped; cells are listed row by row, so "B1:A2"
  // gives A1,B1,A2,B2, each with the first end's prefix.
  std::int32_t r1 = std::min(a.row, b.row), r2 = std::max(a.row, b.row);
  std::int32_t c1 = std::min(a.column, b.column), c2 = std::max(a.column, b.column);
  // Counted in 64 bits so a huge range cannot overflow before the limit check.
  std::int64_t cells = static_cast<std::int64_t>(r2 - r1 + 1) * (c2 - c1 + 1);
  if (cells > kMaxExpandedCells) return "#REF!";
  std::string_view prefix = sheetPrefix(range, t[0]);
  std::string out;
  for (std::int32_t r = r1; r <= r2; ++r)
    for (std::int32_t c = c1; c <= c2; ++c) {
      if (!out.empty()) out.push_back(',');
      out += prefix;
      out += formatCellAddress(CellAddress{r, c, false, false});
    }
  return out;
}

}  // namespace formula
