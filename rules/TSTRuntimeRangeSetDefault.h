#pragma once
// A default whose expression is held as a range expression; its priority is always 1.
#include <memory>

#include "rules/TSTRangeExpression.h"
#include "rules/TSTRuntimeSetDefault.h"

namespace tarvex {

class TSTRuntimeField;

class TSTRuntimeRangeSetDefault : public TSTRuntimeSetDefault {
 public:
  TSTRuntimeRangeSetDefault(TSTFieldCollection* collection, TSTRuntimeField* target, std::string expression,
                            TSTFieldResolver resolver, EvaluateCallback evaluate);

  void SetExpression(std::string text) override;
  std::string DisplayText() const override { return rangeExpression_->DisplayText(); }
  std::string EvaluationText() const override { return rangeExpression_->EvaluationText(); }

 private:
  std::unique_ptr<TSTRangeExpression> rangeExpression_;
};

}  // namespace tarvex
