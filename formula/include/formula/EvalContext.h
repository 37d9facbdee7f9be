#pragma once
// What the engine asks of its host: the current value of a cell. The engine holds no sheet; every
// reference and every cell of a range is read through this interface.
#include <cstdint>
#include <string_view>

#include "formula/Value.h"

namespace formula {

class EvalContext {
 public:
  virtual ~EvalContext() = default;
  // The value of the cell at (row, column), both from 0. `sheet` is empty for the sheet the formula
  // is evaluated on, otherwise the sheet name as written, quotes removed. A host that does not know
  // the sheet answers an error value (#REF!).
  virtual Value cellValue(std::string_view sheet, std::int32_t row, std::int32_t column) const = 0;
};

// A sheet with no values at all: every cell reads empty.
class EmptySheet final : public EvalContext {
 public:
  Value cellValue(std::string_view, std::int32_t, std::int32_t) const override { return {}; }
};

}  // namespace formula
