#pragma once
// A design or user default of one cell: the value its expression gives, set with status
// Default when nothing else has set the cell. Defaults read their inputs but are not fired by
// them; the recalculation tries them in precedence order.
#include <optional>
#include <string>
#include <vector>

#include "network/TSTFieldID.h"
#include "rules/TSTFieldResolver.h"
#include "rules/TSTSetter.h"
#include "support/SpreadsheetCallbacks.h"

namespace tarvex {

class TSTRuntimeSetDefault : public TSTSetDefault {
 public:
  // With a resolver, the inputs are bound from the display text.
  TSTRuntimeSetDefault(TSTFieldCollection* collection, TSTField* target, std::string expression,
                       TSTFieldResolver resolver, EvaluateCallback evaluate, std::int32_t priority);

  bool Fire() override;
  void Reset() override;
  bool Targets(const TSTField* field) const override { return field == target_; }
  const TSTFieldID& TargetId() const override;
  // The evaluated expression, or empty when an input is Clear.
  std::string ComputeValue() override;
  TSTField* Target() const override { return target_; }
  TSTField* CountedTarget() const override { return target_; }
  // A plain default in `collection` with the stored expression, bound by field ids.
  TSTSetter* CloneInto(TSTFieldCollection& collection) const override;
  // "{id}RuntimeSetDefault <Default> A1(5)[=2+3](number of calcs: 0)"
  void Print(std::ostream& out) const override;

  virtual void SetExpression(std::string text) { expression_ = std::move(text); }
  virtual void Edit(std::string text, const TSTFieldResolver& resolver);
  virtual std::string DisplayText() const { return expression_; }
  virtual std::string EvaluationText() const { return expression_; }
  virtual const std::string& Expression() const { return expression_; }

  const std::vector<TSTField*>& inputs() const { return inputs_; }
  const TSTFieldResolver& resolver() const { return resolver_; }
  EvaluateCallback evaluate() const { return evaluate_; }

 protected:
  void BindInputs();
  void SetResolver(const TSTFieldResolver& resolver) { resolver_ = resolver; }
  // Substitutes (values between parentheses) and evaluates; none when an input is Clear.
  std::optional<std::string> Evaluate() const;

 private:
  void Report(bool success, std::string_view newValue, std::string_view oldValue, std::string_view message) const;

  std::string expression_;
  EvaluateCallback evaluate_;
  TSTFieldResolver resolver_;
  std::vector<TSTField*> inputs_;
  TSTField* target_;
};

}  // namespace tarvex
