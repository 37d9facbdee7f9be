/*
 * Keeps a worksheet's cells in a hash map keyed by their position packed into 64 bits, and carries
 * out the cell side of structural edits. Typed input and computed value share one Cell: setValue
 * keeps what was typed, and an entry left with neither is removed. For an insertion, canInsert
 * checks that no cell would leave the sheet; moveCells then rekeys every cell and shifts the live
 * Range objects by the same edit. shiftFormulas rewrites this sheet's formula text for an edit on
 * any sheet.
 */
#include "workbook/Sheet.h"

#include <algorithm>

#include "formula/CellAddress.h"
#include "workbook/SheetObjects.h"

namespace workbook {
namespace {

// Shared empty value, so value() can return a reference for a cell that does not exist.
const formula::Value kEmpty;

// Returned as a reference so callers can shift the chosen coordinate in place.
std::int32_t& coordinate(CellPos& pos, formula::Axis axis) {
  return axis == formula::Axis::Rows ? pos.row : pos.column;
}

}  // namespace

Sheet::Sheet(std::string name) : name_(std::move(name)), object_(new WorksheetObject(*this)) {}

Sheet::~Sheet() {
  // Detach comes before Release because Range objects may still hold the worksheet object; once
  // detached, its Invoke raises "no longer exists" instead of reading this sheet after it is gone.
  object_->Detach();
  object_->Release();
}

void Sheet::setInput(CellPos pos, std::string_view typed) {
  if (typed.empty()) {
    clear(pos);
    return;
  }
  Cell& cell = cells_[key(pos)];
  cell.input.assign(typed);
  // A formula's previous value is dropped, so no stale result is read before the workbook writes a
  // new one.
  cell.value = cell.isFormula() ? formula::Value{} : constantValue(typed);
}

void Sheet::setValue(CellPos pos, formula::Value value) {
  // An empty value erases the entry only when nothing was typed there, so no entry is left holding
  // neither input nor value.
  if (value.isEmpty()) {
    auto it = cells_.find(key(pos));
    if (it == cells_.end()) return;
    it->second.value = {};
    if (it->second.input.empty()) cells_.erase(it);
    return;
  }
  cells_[key(pos)].value = std::move(value);
}

void Sheet::clear(CellPos pos) { cells_.erase(key(pos)); }

const Cell* Sheet::find(CellPos pos) const {
  auto it = cells_.find(key(pos));
  return it == cells_.end() ? nullptr : &it->second;
}

const formula::Value& Sheet::value(CellPos pos) const {
  const Cell* cell = find(pos);
  return cell ? cell->value : kEmpty;
}

std::vector<std::pair<CellPos, const Cell*>> Sheet::cells() const {
  std::vector<std::pair<std::uint64_t, const Cell*>> keyed;
  keyed.reserve(cells_.size());
  for (const auto& [k, cell] : cells_) keyed.emplace_back(k, &cell);
  // Keys put the row in the high 32 bits, so sorting the keys orders cells by row and then by
  // column for non-negative positions.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<CellPos, const Cell*>> out;
  out.reserve(keyed.size());
  for (const auto& [k, cell] : keyed) out.emplace_back(position(k), cell);
  return out;
}

IDispatch* Sheet::dispatch() const { return object_; }

automation::InterfacePtr<IDispatch> Sheet::range(const Area& area) const {
  return automation::InterfacePtr<IDispatch>(object_->NewRange(area));
}

bool Sheet::canInsert(const formula::SheetEdit& edit) const {
  // A deletion, or a count of zero, cannot push cells off the sheet, so only insertions are
  // checked.
  if (edit.count <= 0) return true;
  const std::int32_t limit = edit.axis == formula::Axis::Rows ? formula::kMaxRows : formula::kMaxColumns;
  if (edit.at >= limit || edit.count > limit) return false;
  for (const auto& [k, cell] : cells_) {
    CellPos pos = position(k);
    const std::int32_t v = coordinate(pos, edit.axis);
    // A cell at or after the insertion point moves by count and would land at or past the limit.
    // For example, with count 3 a cell at limit-2 would go to limit+1. Refusing here leaves
    // nothing moved.
    if (v >= edit.at && v >= limit - edit.count) return false;
  }
  return true;
}

void Sheet::moveCells(const formula::SheetEdit& edit) {
  // A new map is built because every moved cell changes its key; rekeying in place could overwrite
  // a cell that has not moved yet.
  std::unordered_map<std::uint64_t, Cell> moved;
  moved.reserve(cells_.size());
  for (auto& [k, cell] : cells_) {
    CellPos pos = position(k);
    std::int32_t& v = coordinate(pos, edit.axis);
    if (edit.count > 0) {
      if (v >= edit.at) v += edit.count;
    } else if (v >= edit.at) {
      if (v < edit.at - edit.count) continue;  // deleted
      v += edit.count;
    }
    moved.emplace(key(pos), std::move(cell));
  }
  cells_ = std::move(moved);
  // Range objects move after the cells, using the same edit.
  object_->MoveRanges(edit);
}

void Sheet::shiftFormulas(const formula::SheetEdit& edit) {
  formula::SheetEdit local = edit;
  // Tells the shifter which sheet these formulas sit on.
  local.formulaSheet = name_;
  std::string shifted;
  for (auto& [k, cell] : cells_) {
    if (!cell.isFormula()) continue;
    // A formula the engine cannot tokenize stays as typed: it refers to nothing it could follow.
    if (formula::shiftReferences(cell.input, local, shifted)) cell.input.swap(shifted);
  }
}

}  // namespace workbook
