/*
 * Implements a default setter. Its inputs are the fields named in its display text, but unlike a
 * calculator it joins none of their dependents. Fire gives a Clear target the evaluated text with
 * status Default. It refuses when the target already holds a value or when any input is still
 * Clear.
 */
#include "rules/TSTRuntimeSetDefault.h"

#include <ostream>

#include "network/TSTFieldCollection.h"
#include "rules/ExpressionText.h"

namespace tarvex {

TSTRuntimeSetDefault::TSTRuntimeSetDefault(TSTFieldCollection* collection, TSTField* target, std::string expression,
                                           TSTFieldResolver resolver, EvaluateCallback evaluate,
                                           std::int32_t priority)
    : TSTSetDefault(collection, priority),
      expression_(std::move(expression)),
      evaluate_(evaluate),
      resolver_(resolver),
      target_(target) {
  // Inside this constructor the virtual DisplayText is this class's own. That is why range kinds
  // pass an empty resolver here and bind again afterwards.
  BindInputs();
}

const TSTFieldID& TSTRuntimeSetDefault::TargetId() const { return target_->id(); }

void TSTRuntimeSetDefault::BindInputs() {
  // Passing nullptr as the dependent means no input lists this default among its dependents.
  tarvex::BindInputs(DisplayText(), resolver_, *collection(), inputs_, nullptr);
}

void TSTRuntimeSetDefault::Edit(std::string text, const TSTFieldResolver& resolver) {
  // Clearing inputs_ is enough, because binding joined no dependents.
  inputs_.clear();
  SetExpression(std::move(text));
  resolver_ = resolver;
  BindInputs();
}

std::optional<std::string> TSTRuntimeSetDefault::Evaluate() const {
  // Example: "a1*2" with A1 holding 5 becomes "(5)*2". With A1 Clear the result is nullopt.
  auto text = SubstituteValues(EvaluationText(), inputs_, '(', ')', true);
  if (!text) return std::nullopt;
  return evaluate_ ? evaluate_(*text) : std::string();
}

// Gives empty text when any input is Clear.
std::string TSTRuntimeSetDefault::ComputeValue() { return Evaluate().value_or(std::string()); }

void TSTRuntimeSetDefault::Report(bool success, std::string_view newValue, std::string_view oldValue,
                                  std::string_view message) const {
  if (!collection()->IsReporting()) return;
  collection()->AddReportLine(success, target_->address(), "DefSetter", DisplayText(), newValue, oldValue, message);
}

bool TSTRuntimeSetDefault::Fire() {
  if (target_->status() != TSTCode::Clear) {
    Report(false, "", target_->value(), "already set");
    return false;
  }
  auto result = Evaluate();
  if (!result) {
    Report(false, "", target_->value(), " cannot compute");
    return false;
  }
  if (target_->SetValue(*result, TSTCode::Default)) {
    Report(true, *result, target_->value(), "");
    return true;
  }
  // A refused value puts the target back to Clear.
  target_->SetStatus(TSTCode::Clear);
  Report(false, *result, target_->value(), "cannot set");
  return false;
}

void TSTRuntimeSetDefault::Reset() {
  target_->SetStatus(TSTCode::Clear);
  Report(false, "", target_->value(), "resetting");
}

TSTSetter* TSTRuntimeSetDefault::CloneInto(TSTFieldCollection& collection) const {
  TSTField* target = collection.FindFieldById(target_->id());
  if (!target) return nullptr;
  // Expression() is the stored text, not the live display text. The empty resolver keeps the
  // constructor from binding. Inputs are then matched by id without joining any dependents.
  auto copy = std::make_unique<TSTRuntimeSetDefault>(&collection, target, Expression(), TSTFieldResolver(),
                                                     evaluate_, priority());
  copy->resolver_ = resolver_;
  for (const TSTField* input : inputs_) {
    if (TSTField* field = collection.FindFieldById(input->id())) copy->inputs_.push_back(field);
  }
  return collection.AdoptSetter(std::move(copy));
}

void TSTRuntimeSetDefault::Print(std::ostream& out) const {
  TSTSetter::Print(out);
  out << "RuntimeSetDefault ";
  target_->Print(out);
  out << '[' << DisplayText() << "](number of calcs: " << target_->calcsCount() << ')';
}

}  // namespace tarvex
