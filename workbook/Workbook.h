#pragma once
// A workbook: its sheets in order and the rule rows read from its Rules sheet. Inserting and
// deleting rows or columns of one sheet moves that sheet's cells and live Range objects, and
// rewrites the references to it in every formula of every sheet (a reference into deleted cells
// becomes #REF!).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/RuleRow.h"
#include "workbook/Sheet.h"

namespace workbook {

class Workbook {
 public:
  // Null when a sheet of that name (letter case aside) exists already, or the name is empty.
  Sheet* addSheet(std::string name);
  // By name, without regard to letter case; null when there is none.
  Sheet* sheet(std::string_view name) const;
  Sheet& sheetAt(std::size_t index) const { return *sheets_[index]; }
  std::size_t sheetCount() const { return sheets_.size(); }

  // Rows and columns count from 0. Inserting fails (false, nothing changed) when it would push
  // a cell off the sheet; deleting fails for a span outside the sheet. A count must be positive.
  bool insertRows(Sheet& sheet, std::int32_t before, std::int32_t count);
  bool deleteRows(Sheet& sheet, std::int32_t first, std::int32_t count);
  bool insertColumns(Sheet& sheet, std::int32_t before, std::int32_t count);
  bool deleteColumns(Sheet& sheet, std::int32_t first, std::int32_t count);

  std::vector<RuleRow> rules;

 private:
  bool edit(Sheet& sheet, formula::Axis axis, std::int32_t at, std::int32_t count);

  std::vector<std::unique_ptr<Sheet>> sheets_;
};

}  // namespace workbook
