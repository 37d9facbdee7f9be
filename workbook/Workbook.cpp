/*
 * Keeps a workbook's sheets in insertion order and finds them by name without regard to ASCII
 * letter case. Each row or column insertion or deletion becomes one signed edit: it is checked,
 * applied to the edited sheet's cells, and then applied to the formulas of every sheet. Rule kinds
 * map to and from their names through one fixed table.
 */
#include "workbook/Workbook.h"

#include <algorithm>
#include <array>

#include "formula/CellAddress.h"

namespace workbook {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

constexpr std::array<std::pair<RuleKind, std::string_view>, 4> kKinds{{
    {RuleKind::Calculator, "calculator"},
    {RuleKind::DesignDefault, "design default"},
    {RuleKind::UserDefault, "user default"},
    {RuleKind::BackSolver, "back solver"},
}};

}  // namespace

std::string_view ruleKindName(RuleKind kind) {
  for (const auto& [k, name] : kKinds)
    if (k == kind) return name;
  return {};
}

// Blanks and tabs around the text are ignored and case does not matter, so " Back Solver" gives
// BackSolver; a kind missing from the table gives an empty name the other way.
std::optional<RuleKind> parseRuleKind(std::string_view text) {
  text = trim(text);
  for (const auto& [k, name] : kKinds)
    if (sameName(text, name)) return k;
  return std::nullopt;
}

Sheet* Workbook::addSheet(std::string name) {
  // Sheets are owned through unique_ptr, so the pointer returned stays valid as more sheets are
  // added.
  if (name.empty() || sheet(name)) return nullptr;
  sheets_.push_back(std::make_unique<Sheet>(std::move(name)));
  return sheets_.back().get();
}

Sheet* Workbook::sheet(std::string_view name) const {
  for (const auto& s : sheets_)
    if (sameName(s->name(), name)) return s.get();
  return nullptr;
}

// A positive count inserts before at; a negative one deletes -count lines starting at at. The
// sheet is asked before anything changes, so a refusal leaves every sheet untouched. Then its
// cells move, and every sheet, the edited one included, rewrites its formulas.
bool Workbook::edit(Sheet& sheet, formula::Axis axis, std::int32_t at, std::int32_t count) {
  const std::int32_t limit = axis == formula::Axis::Rows ? formula::kMaxRows : formula::kMaxColumns;
  if (count == 0 || at < 0 || at >= limit) return false;
  // Done in 64 bits so that at plus the deleted count cannot overflow; e.g. deleting 3 starting at
  // limit - 2 ends at limit + 1 and fails.
  if (count < 0 && static_cast<std::int64_t>(at) - count > limit) return false;
  const formula::SheetEdit edit{axis, at, count, sheet.name(), {}};
  if (!sheet.canInsert(edit)) return false;
  sheet.moveCells(edit);
  for (const auto& s : sheets_) s->shiftFormulas(edit);
  return true;
}

bool Workbook::insertRows(Sheet& sheet, std::int32_t before, std::int32_t count) {
  return count > 0 && edit(sheet, formula::Axis::Rows, before, count);
}

bool Workbook::deleteRows(Sheet& sheet, std::int32_t first, std::int32_t count) {
  return count > 0 && edit(sheet, formula::Axis::Rows, first, -count);
}

bool Workbook::insertColumns(Sheet& sheet, std::int32_t before, std::int32_t count) {
  return count > 0 && edit(sheet, formula::Axis::Columns, before, count);
}

bool Workbook::deleteColumns(Sheet& sheet, std::int32_t first, std::int32_t count) {
  return count > 0 && edit(sheet, formula::Axis::Columns, first, -count);
}

}  // namespace workbook
