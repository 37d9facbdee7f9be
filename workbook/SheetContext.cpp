/*
 * Answers the formula engine's cell reads: an empty sheet name reads the model sheet, and an
 * unknown name gives a #REF error value.
 */
#include "workbook/SheetContext.h"

namespace workbook {

formula::Value SheetContext::cellValue(std::string_view sheet, std::int32_t row, std::int32_t column) const {
  const Sheet* target = sheet.empty() ? &model_ : book_.sheet(sheet);
  if (!target) return formula::Value::err(formula::ErrorCode::Ref, "no sheet of that name");
  return target->value({row, column});
}

}  // namespace workbook
