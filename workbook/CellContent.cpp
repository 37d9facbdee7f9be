/*
 * Converts between a cell's typed text and its value, and reads area texts. constantValue reads a
 * typed constant, and typedConstant produces text that constantValue reads back as the same value.
 * parseArea turns one or two cell addresses into a rectangle with sorted corners.
 */
#include "workbook/CellContent.h"

#include <algorithm>

#include "formula/CellAddress.h"
#include "formula/ValueText.h"

namespace workbook {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only ASCII letters are folded, and the lengths must match, so "TRU" is not "TRUE".
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

}  // namespace

formula::Value constantValue(std::string_view typed) {
  if (typed.empty()) return {};
  // The apostrophe itself is dropped: "'007" gives the text "007".
  if (typed.front() == '\'') return formula::Value::str(std::string(typed.substr(1)));
  double number = 0;
  // Numbers are tried before TRUE/FALSE and error texts, and anything that matches none of them is
  // text.
  if (formula::parseNumericText(typed, number)) return formula::Value::num(number);
  if (equalsNoCase(typed, "TRUE")) return formula::Value::boolean(true);
  if (equalsNoCase(typed, "FALSE")) return formula::Value::boolean(false);
  formula::ErrorCode code;
  if (formula::parseErrorText(typed, code)) return formula::Value::err(code);
  return formula::Value::str(std::string(typed));
}

std::string typedConstant(const formula::Value& value) {
  if (!value.isText()) return formula::resultText(value);
  const std::string& text = value.text;
  // Text that would read back as a number, boolean, error or formula keeps its apostrophe.
  const bool ambiguous = !text.empty() && (text.front() == '=' || text.front() == '\'' ||
                                           !constantValue(text).isText());
  return ambiguous ? "'" + text : text;
}

bool parseArea(std::string_view text, Area& area) {
  // With no colon, substr(0, npos) is the whole text, and the second corner is then the same as
  // the first.
  const std::size_t colon = text.find(':');
  formula::CellAddress a, b;
  if (!formula::parseCellAddress(text.substr(0, colon), a)) return false;
  b = a;
  if (colon != std::string_view::npos && !formula::parseCellAddress(text.substr(colon + 1), b))
    return false;
  // The corners are sorted so that first is the top-left: "C4:B2" gives the same area as "B2:C4".
  area.first = {std::min(a.row, b.row), std::min(a.column, b.column)};
  area.last = {std::max(a.row, b.row), std::max(a.column, b.column)};
  return true;
}

}  // namespace workbook
