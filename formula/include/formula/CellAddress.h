#pragma once
// A1-style cell addresses: parsing and printing a reference with its `$` parts, within the
// sheet's bounds (1,048,576 rows by 16,384 columns, A to XFD). Rows and columns count from 0.
#include <cstdint>
#include <string>
#include <string_view>

namespace formula {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxColumns = 16384;

struct CellAddress {
  std::int32_t row = 0;
  std::int32_t column = 0;
  bool rowAbsolute = false;
  bool columnAbsolute = false;
};

// Reads a whole text such as "B2", "$B$2", "xfd1048576" (letters in either case). False when the
// text is not exactly one in-bounds reference.
bool parseCellAddress(std::string_view text, CellAddress& out);
// "B$2" style, upper-case column letters.
std::string formatCellAddress(const CellAddress& address);
// "A", "Z", "AA", ...; the column must be in bounds.
std::string columnName(std::int32_t column);

}  // namespace formula
