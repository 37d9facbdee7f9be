#pragma once
// One worksheet: its cells by position and the automation object that stands for it. Cells are
// kept in a hash map (constant-time reads during evaluation); listings sort on demand.
// Structural edits (inserting and deleting rows and columns) go through the Workbook, because
// formulas on every sheet may refer to the one that changes.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "automation/dispatch.h"
#include "automation/interface_ptr.h"
#include "formula/ReferenceEdit.h"
#include "workbook/CellContent.h"

namespace workbook {

class WorksheetObject;

class Sheet {
 public:
  explicit Sheet(std::string name);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  const std::string& name() const { return name_; }

  // Replaces what the user typed at a cell. A constant's value is the constant; a formula's value
  // is empty until the workbook writes one. Empty text clears the cell.
  void setInput(CellPos pos, std::string_view typed);
  // Writes a value, keeping what the user typed.
  void setValue(CellPos pos, formula::Value value);
  void clear(CellPos pos);

  const Cell* find(CellPos pos) const;
  // The cell's value; empty for a cell that holds nothing.
  const formula::Value& value(CellPos pos) const;
  std::size_t cellCount() const { return cells_.size(); }
  // Every cell that holds something, row by row.
  std::vector<std::pair<CellPos, const Cell*>> cells() const;

  // The worksheet's automation object (the sheet holds one reference; this adds none).
  IDispatch* dispatch() const;
  // A new Range object over `area` (one reference, the caller's).
  automation::InterfacePtr<IDispatch> range(const Area& area) const;

 private:
  friend class Workbook;
  // Moves the cells and live Range objects of this sheet as `edit` says (edit.sheet is this one).
  // False, and nothing moved, when an insertion would push a cell off the sheet.
  bool canInsert(const formula::SheetEdit& edit) const;
  void moveCells(const formula::SheetEdit& edit);
  // Rewrites every formula's references for an edit on any sheet.
  void shiftFormulas(const formula::SheetEdit& edit);

  static std::uint64_t key(CellPos pos) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos.row)) << 32) |
           static_cast<std::uint32_t>(pos.column);
  }
  static CellPos position(std::uint64_t key) {
    return {static_cast<std::int32_t>(key >> 32), static_cast<std::int32_t>(key & 0xFFFFFFFFu)};
  }

  std::string name_;
  std::unordered_map<std::uint64_t, Cell> cells_;
  WorksheetObject* object_;  // one reference held; detached when the sheet goes
};

}  // namespace workbook
