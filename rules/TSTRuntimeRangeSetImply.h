#pragma once
// A back solver whose guess is held as a range expression; its probes are range defaults.
#include <memory>

#include "rules/TSTRangeExpression.h"
#include "rules/TSTRuntimeSetImply.h"

namespace tarvex {

class TSTRuntimeField;

class TSTRuntimeRangeSetImply : public TSTRuntimeSetImply {
 public:
  TSTRuntimeRangeSetImply(TSTFieldCollection* collection, TSTRuntimeField* target, TSTField* source,
                          std::string guess, TSTFieldResolver resolver, EvaluateCallback evaluate,
                          std::unique_ptr<TSTImplySolver> solver, std::int32_t priority);

  std::string Guess() const override { return rangeExpression_->DisplayText(); }
  void SetGuess(std::string guess) override;

 protected:
  std::unique_ptr<TSTSetter> MakeTrialSetter(std::string text) override;

 private:
  std::unique_ptr<TSTRangeExpression> rangeExpression_;
};

}  // namespace tarvex
