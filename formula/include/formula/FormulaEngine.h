#pragma once
// Evaluation of formula texts with a parse cache. A model evaluates the same formula over and over
// with new values written into it, so programs are cached by the formula's shape: its text with
// number and text literals taken out. The cache has a fixed number of entries (least recently
// used goes first), so memory does not grow with the number of distinct values or formulas.
// One engine serves one thread at a time.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "formula/EvalContext.h"
#include "formula/Value.h"

namespace formula {

class FormulaEngine {
 public:
  explicit FormulaEngine(std::size_t cacheEntries = 1024);
  ~FormulaEngine();
  FormulaEngine(const FormulaEngine&) = delete;
  FormulaEngine& operator=(const FormulaEngine&) = delete;

  Value evaluate(std::string_view text, const EvalContext& context);
  // The result as the host hands it back (see resultText).
  std::string evaluateToText(std::string_view text, const EvalContext& context);

  std::size_t cachedShapes() const;
  std::size_t cacheCapacity() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace formula
