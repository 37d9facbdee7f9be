#pragma once
// The formula engine's view of a workbook: unqualified references read the model sheet, qualified
// ones the sheet of that name; every cell answers the value last written into it.
#include "formula/EvalContext.h"
#include "workbook/Workbook.h"

namespace workbook {

class SheetContext final : public formula::EvalContext {
 public:
  SheetContext(const Workbook& book, const Sheet& model) : book_(book), model_(model) {}
  formula::Value cellValue(std::string_view sheet, std::int32_t row, std::int32_t column) const override;

 private:
  const Workbook& book_;
  const Sheet& model_;
};

}  // namespace workbook
