/*
 * Reads and writes A1-style cell addresses with optional `$` markers, converting between the
 * 1-based letter-and-digit spelling and 0-based row and column indices.
 */
#include "formula/CellAddress.h"

namespace formula {

bool parseCellAddress(std::string_view text, CellAddress& out) {
  std::size_t i = 0;
  CellAddress a;
  if (i < text.size() && text[i] == '$') {
    a.columnAbsolute = true;
    ++i;
  }
  std::int64_t column = 0;
  std::size_t letters = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    // Bijective base 26, where A is 1, Z is 26 and AA is 27; "AB" gives 1*26+2 = 28, stored as
    // column 27.
    column = column * 26 + (c - 'A' + 1);
    ++i;
    if (++letters > 3) return false;
  }
  if (letters == 0 || column > kMaxColumns) return false;
  if (i < text.size() && text[i] == '$') {
    a.rowAbsolute = true;
    ++i;
  }
  std::int64_t row = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    row = row * 10 + (text[i] - '0');
    ++i;
    if (++digits > 7) return false;
  }
  // Any text after the digits rejects the whole address, and `out` is left untouched on every
  // failure.
  if (digits == 0 || i != text.size() || row < 1 || row > kMaxRows) return false;
  a.row = static_cast<std::int32_t>(row - 1);
  a.column = static_cast<std::int32_t>(column - 1);
  out = a;
  return true;
}

std::string columnName(std::int32_t column) {
  char buf[4];
  int n = 0;
  // Subtracting 1 before each step makes the digits run 1..26. Column 27 starts at c=28: (28-1)%26
  // gives B, then c=1 gives A. The letters land in `buf` last-first and are reversed below, giving
  // "AB".
  for (std::int32_t c = column + 1; c > 0; c = (c - 1) / 26) buf[n++] = static_cast<char>('A' + (c - 1) % 26);
  std::string s;
  while (n > 0) s.push_back(buf[--n]);
  return s;
}

std::string formatCellAddress(const CellAddress& a) {
  std::string s;
  if (a.columnAbsolute) s.push_back('$');
  s += columnName(a.column);
  if (a.rowAbsolute) s.push_back('$');
  s += std::to_string(a.row + 1);
  return s;
}

}  // namespace formula
