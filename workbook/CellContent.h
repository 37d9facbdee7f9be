#pragma once
// What a cell holds: the text the user typed (a constant or, beginning with '=', a formula) and
// the value the workbook last wrote into it. A typed constant reads as a spreadsheet reads it:
// numbers (with an optional percent sign), TRUE/FALSE, error literals, otherwise text; a leading
// apostrophe keeps text that would otherwise read as something else ("'007").
#include <cstdint>
#include <string>
#include <string_view>

#include "formula/Value.h"

namespace workbook {

struct Cell {
  std::string input;     // as typed; empty for a cell that only holds a written value
  formula::Value value;  // the value last written (for a constant, the constant itself)

  bool isFormula() const { return !input.empty() && input.front() == '='; }
};

// The value of a typed constant (the text must not be a formula).
formula::Value constantValue(std::string_view typed);

// What a user would type to get `value` back as a constant: the number's shortest text,
// TRUE/FALSE, the error's text, text as it is (apostrophe-prefixed when it would read as
// something else).
std::string typedConstant(const formula::Value& value);

// A cell's position, rows and columns from 0.
struct CellPos {
  std::int32_t row = 0;
  std::int32_t column = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

// A rectangle of cells, corners included, top <= bottom and left <= right.
struct Area {
  CellPos first;
  CellPos last;
  friend bool operator==(const Area&, const Area&) = default;
};

// "B2" or "$B$2:C4" (either corner order); false for anything else.
bool parseArea(std::string_view text, Area& area);

}  // namespace workbook
