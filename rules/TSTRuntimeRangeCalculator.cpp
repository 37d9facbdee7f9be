/*
 * Builds a calculator whose display and evaluation texts come from a range expression over the
 * target cell's worksheet.
 */
#include "rules/TSTRuntimeRangeCalculator.h"

#include "network/TSTField.h"

namespace tarvex {

TSTRuntimeRangeCalculator::TSTRuntimeRangeCalculator(TSTFieldCollection* collection, std::string expression,
                                                     TSTFieldResolver resolver, EvaluateCallback evaluate,
                                                     CompareCallback compare, TSTRuntimeField* target)
    : TSTRuntimeCalculator(collection, "", expression, TSTFieldResolver(), evaluate, compare),
      rangeExpression_(std::make_unique<TSTRangeExpression>(expression, target)) {
  // The base got an empty resolver, so it bound nothing before rangeExpression_ existed. Binding
  // now reads the range expression's display text.
  AttachTarget(target, resolver);
  BindInputs();
}

void TSTRuntimeRangeCalculator::SetExpression(std::string text) {
  rangeExpression_->ReplaceText(text);
  TSTRuntimeCalculator::SetExpression(std::move(text));
}

}  // namespace tarvex
