#pragma once
// The calculator of one cell: its cell equals its expression. When the target is Clear the
// calculator sets it; when the target already holds a value it only compares and reports.
#include <string>
#include <vector>

#include "rules/TSTCalculator.h"
#include "rules/TSTFieldResolver.h"
#include "support/SpreadsheetCallbacks.h"

namespace tarvex {

class TSTRuntimeCalculator : public TSTCalculator {
 public:
  // With a resolver, the target is looked up by address and the inputs are bound.
  TSTRuntimeCalculator(TSTFieldCollection* collection, std::string_view targetAddress, std::string expression,
                       TSTFieldResolver resolver, EvaluateCallback evaluate, CompareCallback compare);
  // Unbinds: the calculator leaves every input's dependents.
  ~TSTRuntimeCalculator() override;

  bool Fire() override;
  void Reset() override;
  Relationship<TSTField> MakeChain() const override;
  TSTCode TargetStatus() const override;
  TSTField* Target() const override { return target_; }
  TSTField* CountedTarget() const override { return target_; }
  // A plain calculator in `collection` with this one's display text, bound by field ids.
  TSTCalculator* CloneInto(TSTFieldCollection& collection) const override;
  // "RuntimeCalc  {id}Calc (<Calced> B7(43){A1+1})"
  void Print(std::ostream& out) const override;
  bool CanFire() const override;
  FireOutcome FireStep() override;

  virtual void SetExpression(std::string text) { expression_ = std::move(text); }
  virtual void Edit(std::string text, const TSTFieldResolver& resolver);
  // What reports, the dump and the cell's listing show.
  virtual std::string DisplayText() const { return expression_; }
  // What is substituted and evaluated.
  virtual std::string EvaluationText() const { return expression_; }
  virtual const std::string& Expression() const { return expression_; }

  const std::vector<TSTField*>& inputs() const { return inputs_; }
  const TSTFieldResolver& resolver() const { return resolver_; }

 protected:
  void BindInputs();
  void UnbindInputs();
  // For kinds that bind only once their own state is built: the target and the resolver.
  void AttachTarget(TSTField* target, const TSTFieldResolver& resolver) {
    target_ = target;
    resolver_ = resolver;
  }

 private:
  void Report(bool success, std::string_view newValue, std::string_view oldValue, std::string_view message) const;

  std::string expression_;
  EvaluateCallback evaluate_;
  CompareCallback compare_;
  TSTFieldResolver resolver_;
  TSTField* target_ = nullptr;
  std::vector<TSTField*> inputs_;
};

}  // namespace tarvex
