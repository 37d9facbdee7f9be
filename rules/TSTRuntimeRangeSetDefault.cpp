/*
 * Builds a default, always with priority 1, whose texts come from a range expression over the
 * target's worksheet.
 */
#include "rules/TSTRuntimeRangeSetDefault.h"

#include "network/TSTField.h"

namespace tarvex {

TSTRuntimeRangeSetDefault::TSTRuntimeRangeSetDefault(TSTFieldCollection* collection, TSTRuntimeField* target,
                                                     std::string expression, TSTFieldResolver resolver,
                                                     EvaluateCallback evaluate)
    : TSTRuntimeSetDefault(collection, target, expression, TSTFieldResolver(), evaluate, 1),
      rangeExpression_(std::make_unique<TSTRangeExpression>(expression, target)) {
  // The base constructor bound nothing because its resolver was empty. The real resolver is set
  // here, and binding is redone now that rangeExpression_ exists.
  SetResolver(resolver);
  BindInputs();
}

void TSTRuntimeRangeSetDefault::SetExpression(std::string text) {
  rangeExpression_->ReplaceText(text);
  TSTRuntimeSetDefault::SetExpression(std::move(text));
}

}  // namespace tarvex
