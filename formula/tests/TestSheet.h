/*
 * An in-memory evaluation context with fixed cells on two sheets, Sheet1 and My sheet. The
 * constructor fills a map through `set`, and `cellValue` answers the evaluator's lookups by sheet
 * name, row and column, treating an empty sheet name as Sheet1, any other sheet as #REF! and an
 * unset cell as a default `Value`.
 */
#pragma once
// The sheet data of the reference fixture (the same cells tools/libreoffice_fixture.py writes),
// as an evaluation context.
#include <map>
#include <string>
#include <tuple>

#include "formula/CellAddress.h"
#include "formula/EvalContext.h"

namespace formula::test {

class TestSheet final : public EvalContext {
 public:
  // The cells mix numbers, numeric-looking text (B2), a boolean, an error (D3) and gaps such as
  // B4, so functions meet each kind.
  TestSheet() {
    set("Sheet1", "A1", Value::num(1));
    set("Sheet1", "A2", Value::num(2));
    set("Sheet1", "A3", Value::num(3));
    set("Sheet1", "A4", Value::num(4));
    set("Sheet1", "A5", Value::num(5));
    set("Sheet1", "B1", Value::num(10));
    set("Sheet1", "B2", Value::str("20"));
    set("Sheet1", "B3", Value::boolean(true));
    set("Sheet1", "B5", Value::num(-5));
    set("Sheet1", "C1", Value::str("apple"));
    set("Sheet1", "C2", Value::str("Banana"));
    set("Sheet1", "C3", Value::str("cherry"));
    set("Sheet1", "C4", Value::str("date"));
    set("Sheet1", "C5", Value::str("elder"));
    set("Sheet1", "D1", Value::num(1.5));
    set("Sheet1", "D2", Value::num(2.5));
    set("Sheet1", "D3", Value::err(ErrorCode::Div0));
    set("Sheet1", "D4", Value::num(4.5));
    set("Sheet1", "D5", Value::num(0));
    set("Sheet1", "E1", Value::num(100));
    set("Sheet1", "E2", Value::num(200));
    set("Sheet1", "E3", Value::num(300));
    set("Sheet1", "F1", Value::str("x"));
    set("Sheet1", "F2", Value::str("y"));
    set("Sheet1", "F3", Value::str("z"));
    set("My sheet", "A1", Value::num(7));
    set("My sheet", "B1", Value::num(3));
    set("My sheet", "A2", Value::num(1));
    set("My sheet", "B2", Value::str("hi"));
  }

  // The address text becomes the row and column `cellValue` later receives; setting a cell again
  // replaces it.
  void set(const std::string& sheet, const std::string& address, Value v) {
    CellAddress a;
    parseCellAddress(address, a);
    cells_[{sheet, a.row, a.column}] = std::move(v);
  }

  Value cellValue(std::string_view sheet, std::int32_t row, std::int32_t column) const override {
    std::string name = sheet.empty() ? "Sheet1" : std::string(sheet);
    if (name != "Sheet1" && name != "My sheet") return Value::err(ErrorCode::Ref);
    auto it = cells_.find({name, row, column});
    return it == cells_.end() ? Value() : it->second;
  }

 private:
  // Keyed by sheet, row and column, so one lookup finds a cell.
  std::map<std::tuple<std::string, std::int32_t, std::int32_t>, Value> cells_;
};

}  // namespace formula::test
