#pragma once
// One row of a workbook's Rules sheet: a rule that is not a cell's own content. Columns: Cell,
// Kind, Expression, Source, Guess; Source and Guess matter only to a back solver (the cell whose
// held value the solver reproduces, and the starting guess).
#include <optional>
#include <string>
#include <string_view>

namespace workbook {

enum class RuleKind { Calculator, DesignDefault, UserDefault, BackSolver };

struct RuleRow {
  std::string cell;
  RuleKind kind = RuleKind::Calculator;
  std::string expression;
  std::string source;
  std::string guess;
  friend bool operator==(const RuleRow&, const RuleRow&) = default;
};

// "calculator", "design default", "user default", "back solver".
std::string_view ruleKindName(RuleKind kind);
// The kind named (letter case and surrounding blanks aside); none for any other text.
std::optional<RuleKind> parseRuleKind(std::string_view text);

}  // namespace workbook
