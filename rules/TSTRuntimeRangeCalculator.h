#pragma once
// A calculator whose expression is held as a range expression: the text it shows and the text it
// evaluates follow the cells its references name.
#include <memory>

#include "rules/TSTRangeExpression.h"
#include "rules/TSTRuntimeCalculator.h"

namespace tarvex {

class TSTRuntimeField;

class TSTRuntimeRangeCalculator : public TSTRuntimeCalculator {
 public:
  TSTRuntimeRangeCalculator(TSTFieldCollection* collection, std::string expression, TSTFieldResolver resolver,
                            EvaluateCallback evaluate, CompareCallback compare, TSTRuntimeField* target);

  // Also rebuilds the range expression (an edit stores the text through here, then rebinds).
  void SetExpression(std::string text) override;
  std::string DisplayText() const override { return rangeExpression_->DisplayText(); }
  std::string EvaluationText() const override { return rangeExpression_->EvaluationText(); }

 private:
  std::unique_ptr<TSTRangeExpression> rangeExpression_;
};

}  // namespace tarvex
