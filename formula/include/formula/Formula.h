#pragma once
// Reading a formula into its compiled form and evaluating it against a host's cells. Nothing
// here throws: a text that cannot be read evaluates to an error value whose message says why.
#include <memory>
#include <string_view>
#include <vector>

#include "formula/EvalContext.h"
#include "formula/Value.h"

namespace formula {

namespace detail {
struct Program;
}

class Formula {
 public:
  // Reads `text`, with or without a leading '='. Text that is empty or blank reads as an empty
  // value.
  static Formula compile(std::string_view text);

  bool valid() const { return program_ != nullptr || blank_; }
  // The error value (#VALUE!, message in `text`) of a formula that could not be read.
  const Value& parseError() const { return error_; }
  Value evaluate(const EvalContext& context) const;

 private:
  friend class FormulaEngine;
  std::shared_ptr<const detail::Program> program_;
  std::vector<Value> literals_;
  Value error_;  // the parse error; the empty value for a blank text
  bool blank_ = false;
};

// Reads and evaluates in one step, with no cache.
Value evaluate(std::string_view text, const EvalContext& context);

}  // namespace formula
