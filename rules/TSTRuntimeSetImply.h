#pragma once
// The back solver: finds the value of its target for which the model gives its source the value
// the source holds. Each probe is a recalculation of a private trial copy of the collection, so
// the real model is never disturbed; the Newton solver decides where to probe.
#include <memory>
#include <optional>
#include <string>

#include "network/TSTFieldID.h"
#include "rules/TSTFieldResolver.h"
#include "rules/TSTSetter.h"
#include "rules/solver/TMtNewtonImply.h"
#include "support/SpreadsheetCallbacks.h"

namespace tarvex {

class TSTRuntimeSetImply;
using TSTImplySolver = TMtNewtonImply<TSTRuntimeSetImply, double, double>;

class TSTRuntimeSetImply : public TSTSetDefault {
 public:
  // Connects source to target in the collection's graph.
  TSTRuntimeSetImply(TSTFieldCollection* collection, TSTField* target, TSTField* source, std::string guess,
                     TSTFieldResolver resolver, EvaluateCallback evaluate, std::unique_ptr<TSTImplySolver> solver,
                     std::int32_t priority);
  ~TSTRuntimeSetImply() override;

  bool Fire() override;
  void Reset() override;
  bool Targets(const TSTField* field) const override { return field == target_; }
  const TSTFieldID& TargetId() const override;
  // Runs a solve; the value text, or empty when it fails.
  std::string ComputeValue() override;
  TSTField* Target() const override { return target_; }
  TSTField* CountedTarget() const override { return target_; }
  // Declines: a trial copy holds no back solvers.
  TSTSetter* CloneInto(TSTFieldCollection&) const override { return nullptr; }
  void ConnectInGraph() override;
  bool CountsAsCalculator() const override { return true; }
  // "{id}TSTRuntimeSetImply: <Calced> B1(3)[Source: <Set> A1(7)][Guess: 0]"
  void Print(std::ostream& out) const override;

  // One probe on the trial copy: the source's value with the target holding x.
  virtual bool Evaluate(double x, double& f);
  virtual std::string Guess() const { return guess_; }
  virtual void SetGuess(std::string guess) { guess_ = std::move(guess); }

  void SetSolver(std::unique_ptr<TSTImplySolver> solver);
  TSTField* source() const { return source_; }

 protected:
  // A trial setter for the trial target holding `text`; the range back solver makes its own kind.
  virtual std::unique_ptr<TSTSetter> MakeTrialSetter(std::string text);
  TSTFieldCollection* trialCopy() const { return trialCopy_.get(); }
  TSTField* trialTarget() const { return trialTarget_; }
  const TSTFieldResolver& resolver() const { return resolver_; }
  EvaluateCallback evaluate() const { return evaluate_; }

 private:
  std::optional<std::string> Solve();
  std::optional<double> EvaluateGuess() const;
  void Report(bool success, std::string_view newValue, std::string_view message) const;

  std::string guess_;
  EvaluateCallback evaluate_;
  TSTFieldResolver resolver_;
  TSTField* target_;
  TSTField* source_;
  TSTField* trialSource_ = nullptr;
  TSTField* trialTarget_ = nullptr;
  std::unique_ptr<TSTFieldCollection> trialCopy_;
  std::unique_ptr<TSTImplySolver> solver_;
};

// The solver every back solver of the network gets: tolerance 2e-13, at most 20 iterations,
// central differences from a base step of 1e-7, probing through the back solver's `Evaluate`.
std::unique_ptr<TSTImplySolver> MakeImplySolver();

}  // namespace tarvex
