/*
 * Builds a back solver whose guess is kept as a range expression. Its trial probes are made as
 * range defaults.
 */
#include "rules/TSTRuntimeRangeSetImply.h"

#include "network/TSTField.h"
#include "rules/TSTRuntimeRangeSetDefault.h"

namespace tarvex {

TSTRuntimeRangeSetImply::TSTRuntimeRangeSetImply(TSTFieldCollection* collection, TSTRuntimeField* target,
                                                 TSTField* source, std::string guess, TSTFieldResolver resolver,
                                                 EvaluateCallback evaluate, std::unique_ptr<TSTImplySolver> solver,
                                                 std::int32_t priority)
    : TSTRuntimeSetImply(collection, target, source, guess, resolver, evaluate, std::move(solver), priority),
      rangeExpression_(std::make_unique<TSTRangeExpression>(guess, target)) {}

void TSTRuntimeRangeSetImply::SetGuess(std::string guess) {
  // ReplaceText reads the text before the base takes it by move, so this order is needed.
  rangeExpression_->ReplaceText(guess);
  TSTRuntimeSetImply::SetGuess(std::move(guess));
}

std::unique_ptr<TSTSetter> TSTRuntimeRangeSetImply::MakeTrialSetter(std::string text) {
  // Each probe is a priority-1 range default on trialTarget() inside trialCopy(). It uses this
  // solver's resolver and evaluate callback.
  return std::make_unique<TSTRuntimeRangeSetDefault>(trialCopy(), static_cast<TSTRuntimeField*>(trialTarget()),
                                                     std::move(text), resolver(), evaluate());
}

}  // namespace tarvex
