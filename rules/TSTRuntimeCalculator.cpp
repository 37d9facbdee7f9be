/*
 * Each calculator binds to the fields named in its display text and joins each one's dependents.
 * FireStep evaluates the substituted text through a callback. If the target holds a value it is
 * only compared; if the target is Clear it gets a Calced value. Fire then carries the propagation
 * on from that target.
 */
#include "rules/TSTRuntimeCalculator.h"

#include <ostream>

#include "network/TSTFieldCollection.h"
#include "rules/ExpressionText.h"

namespace tarvex {

TSTRuntimeCalculator::TSTRuntimeCalculator(TSTFieldCollection* collection, std::string_view targetAddress,
                                           std::string expression, TSTFieldResolver resolver,
                                           EvaluateCallback evaluate, CompareCallback compare)
    : TSTCalculator(collection),
      expression_(std::move(expression)),
      evaluate_(evaluate),
      compare_(compare),
      resolver_(resolver) {
  // Without a resolver nothing is bound: there is no target, no input and no dependent link.
  // Subclasses and CloneInto attach these later.
  if (resolver_) {
    target_ = resolver_(targetAddress, *collection);
    BindInputs();
  }
}

TSTRuntimeCalculator::~TSTRuntimeCalculator() { UnbindInputs(); }

void TSTRuntimeCalculator::BindInputs() {
  // DisplayText is a virtual call, so range kinds bind from the texts of their live Ranges.
  tarvex::BindInputs(DisplayText(), resolver_, *collection(), inputs_, this);
}

void TSTRuntimeCalculator::UnbindInputs() {
  for (TSTField* field : inputs_) field->RemoveDependent(this);
  inputs_.clear();
}

void TSTRuntimeCalculator::Edit(std::string text, const TSTFieldResolver& resolver) {
  // Unbinding runs first, while inputs_ still lists the old fields. SetExpression runs before
  // BindInputs, so a range kind's rebuilt text is the text that gets read.
  UnbindInputs();
  SetExpression(std::move(text));
  resolver_ = resolver;
  BindInputs();
}

bool TSTRuntimeCalculator::CanFire() const {
  for (const TSTField* field : inputs_) {
    if (field->status() == TSTCode::Clear) return false;
  }
  return true;
}

TSTCode TSTRuntimeCalculator::TargetStatus() const { return target_ ? target_->status() : TSTCode(); }

void TSTRuntimeCalculator::Report(bool success, std::string_view newValue, std::string_view oldValue,
                                  std::string_view message) const {
  if (!collection()->IsReporting()) return;
  collection()->AddReportLine(success, target_->address(), "Calculator", DisplayText(), newValue, oldValue, message);
}

FireOutcome TSTRuntimeCalculator::FireStep() {
  if (!target_ || !CanFire()) return FireOutcome::Agreed;
  // Values go between double quotes. CanFire has already ruled out Clear inputs.
  const auto text = SubstituteValues(EvaluationText(), inputs_, '"', '"', false);
  std::string result = evaluate_ ? evaluate_(*text) : std::string();
  if (target_->status() != TSTCode::Clear) {
    // A missing compare callback counts as disagreement, and a missing evaluate callback leaves
    // the result empty.
    const bool agree = compare_ && compare_(target_->value(), result);
    Report(agree, result, target_->value(), agree ? "agrees" : "does not agree");
    return agree ? FireOutcome::Agreed : FireOutcome::Disagreed;
  }
  collection()->NoteFiredCalculator(this);
  // The report is made before the value is stored, so its old-value column is empty.
  Report(true, result, "", " on clear field");
  target_->StoreValue(std::move(result), TSTCode::Calced);
  return FireOutcome::SetTarget;
}

bool TSTRuntimeCalculator::Fire() {
  switch (FireStep()) {
    case FireOutcome::Agreed: return true;
    case FireOutcome::Disagreed: return false;
    // The outcome of firing the newly set target's dependents decides the result.
    case FireOutcome::SetTarget: return target_->FireDependents();
  }
  return false;
}

void TSTRuntimeCalculator::Reset() {
  if (!target_) return;
  target_->SetStatus(TSTCode::Clear);
  // SetStatus keeps the value text, so the report shows it as the old value.
  Report(false, "", target_->value(), "resetting");
}

Relationship<TSTField> TSTRuntimeCalculator::MakeChain() const {
  Relationship<TSTField> chain;
  if (target_) chain.Insert(target_);
  for (TSTField* field : inputs_) chain.Insert(field);
  return chain;
}

TSTCalculator* TSTRuntimeCalculator::CloneInto(TSTFieldCollection& collection) const {
  // The copy is built with an empty resolver, so its constructor binds nothing. The target and
  // inputs are then matched by field id, and an input with no match in collection is dropped.
  TSTField* target = target_ ? collection.FindFieldById(target_->id()) : nullptr;
  auto copy = std::make_unique<TSTRuntimeCalculator>(&collection, "", DisplayText(), TSTFieldResolver(), evaluate_,
                                                     compare_);
  copy->resolver_ = resolver_;
  copy->target_ = target;
  for (const TSTField* input : inputs_) {
    if (TSTField* field = collection.FindFieldById(input->id())) {
      field->AddDependent(copy.get());
      copy->inputs_.push_back(field);
    }
  }
  return collection.AddCalculator(std::move(copy));
}

void TSTRuntimeCalculator::Print(std::ostream& out) const {
  out << "RuntimeCalc  ";
  TSTCalculator::Print(out);
  out << "Calc (";
  if (target_) target_->Print(out);
  out << '{' << DisplayText() << "})";
}

}  // namespace tarvex
