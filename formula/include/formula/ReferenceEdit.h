#pragma once
// Rewriting the references in formula texts, on the engine's own tokenizer (so function names,
// strings and sheet names are never mistaken for references): shifting for inserted and deleted
// rows or columns, offsetting a copied formula, and spelling out a range cell by cell.
#include <cstdint>
#include <string>
#include <string_view>

namespace formula {

enum class Axis { Rows, Columns };

struct SheetEdit {
  Axis axis = Axis::Rows;
  std::int32_t at = 0;     // first row or column (from 0) inserted before, or deleted
  std::int32_t count = 0;  // > 0 inserts that many; < 0 deletes -count starting at `at`
  std::string_view sheet;         // the sheet whose rows or columns change
  std::string_view formulaSheet;  // the sheet the formula lives on (its unqualified references)
};

// The formula with its references into `edit.sheet` moved as the cells move; a reference into
// deleted cells (a range wholly deleted) becomes #REF!, a range partly deleted shrinks, a range an
// insertion falls inside grows. False (and `out` the formula unchanged) when the text cannot be
// tokenized.
bool shiftReferences(std::string_view formula, const SheetEdit& edit, std::string& out);

// One reference ("B7", "$C$3", "B$2", "Sheet1!B2", "A1:B3") with its relative parts moved by rows
// and columns and its `$` parts kept; "#REF!" when the result leaves the sheet. Text that is not a
// reference comes back unchanged.
std::string offsetReference(std::string_view reference, std::int32_t rows, std::int32_t columns);

// Every reference of a formula offset as above (what copying the formula to another cell does).
// False (and `out` the formula unchanged) when the text cannot be tokenized.
bool offsetFormula(std::string_view formula, std::int32_t rows, std::int32_t columns, std::string& out);

// The cells of a range, row by row, joined by commas: "B2:C4" gives "B2,C2,B3,C3,B4,C4" (no `$`;
// a sheet prefix is repeated on each cell). A single cell gives itself. "#REF!" for text that is
// not a range or cell reference, or a range of more than kMaxExpandedCells cells; the answer never
// contains a range, so a caller that expands until none is left always stops.
std::string expandRange(std::string_view range);
inline constexpr std::int64_t kMaxExpandedCells = 10000;

}  // namespace formula
