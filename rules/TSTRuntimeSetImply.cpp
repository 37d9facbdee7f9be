/*
 * Back-solves one field: the target gets the value x for which the model, recalculated on a trial
 * copy of the collection, gives the source the value the source holds now. Fire acts only on a
 * Clear target. Solve copies the collection, evaluates the guess expression as the starting point,
 * and hands this object to the Newton solver, whose Evaluate probes the copy once for each x. The
 * trial copy and its two fields exist only during Solve, and auto-recalculation of the real
 * collection is off for that time.
 */
#include "rules/TSTRuntimeSetImply.h"

#include <ostream>
#include <vector>

#include "network/TSTFieldCollection.h"
#include "rules/DecimalText.h"
#include "rules/ExpressionText.h"
#include "rules/TSTRuntimeSetDefault.h"
#include "rules/solver/NetworkSolver.h"

namespace tarvex {

// The lambda calls back into whichever implier the solver is given as context, so one solver holds
// no pointer to any particular implier.
std::unique_ptr<TSTImplySolver> MakeImplySolver() {
  return MakeNetworkSolver<TSTRuntimeSetImply>(
      [](TSTRuntimeSetImply& implier, double x, double& f) { return implier.Evaluate(x, f); });
}

TSTRuntimeSetImply::TSTRuntimeSetImply(TSTFieldCollection* collection, TSTField* target, TSTField* source,
                                       std::string guess, TSTFieldResolver resolver, EvaluateCallback evaluate,
                                       std::unique_ptr<TSTImplySolver> solver, std::int32_t priority)
    : TSTSetDefault(collection, priority),
      guess_(std::move(guess)),
      evaluate_(evaluate),
      resolver_(resolver),
      target_(target),
      source_(source),
      solver_(std::move(solver)) {
  collection->ConnectFields(source_, target_);
}

TSTRuntimeSetImply::~TSTRuntimeSetImply() = default;

void TSTRuntimeSetImply::SetSolver(std::unique_ptr<TSTImplySolver> solver) { solver_ = std::move(solver); }

const TSTFieldID& TSTRuntimeSetImply::TargetId() const { return target_->id(); }

void TSTRuntimeSetImply::ConnectInGraph() { collection()->ConnectFields(source_, target_); }

void TSTRuntimeSetImply::Report(bool success, std::string_view newValue, std::string_view message) const {
  if (!collection()->IsReporting()) return;
  collection()->AddReportLine(success, target_->address(), "Implier", source_->address(), newValue,
                              target_->value(), message);
}

std::optional<double> TSTRuntimeSetImply::EvaluateGuess() const {
  std::vector<TSTField*> inputs;
  const std::string guess = Guess();
  // Inputs are bound from the guess text into a local list on every solve, so the fields read are
  // the ones the text names at that moment.
  BindInputs(guess, resolver_, *collection(), inputs, nullptr);
  auto text = SubstituteValues(guess, inputs, '(', ')', true);
  // Gives no number when substitution yields no text or when no evaluate callback is bound.
  if (!text || !evaluate_) return std::nullopt;
  return ReadDecimal(evaluate_(*text));
}

std::optional<std::string> TSTRuntimeSetImply::Solve() {
  // Whatever happens, the real collection gets its flag back and the trial copy goes.
  struct SolveScope {
    TSTRuntimeSetImply& implier;
    bool savedFlag;
    ~SolveScope() {
      implier.trialCopy_.reset();
      implier.trialSource_ = nullptr;
      implier.trialTarget_ = nullptr;
      implier.collection()->SetAutoRecalculate(savedFlag);
    }
  } scope{*this, collection()->autoRecalculate()};
  // The scope is declared before the flag is switched off, so every return below, including the
  // early ones, restores the saved flag and drops the trial copy.
  collection()->SetAutoRecalculate(false);

  if (source_->status() == TSTCode::Clear || !solver_) return std::nullopt;
  trialCopy_ = TSTFieldCollection::MakeTrialCopy(*collection());
  trialTarget_ = trialCopy_->FindFieldById(target_->id());
  trialSource_ = trialCopy_->FindFieldById(source_->id());
  if (!trialTarget_ || !trialSource_) return std::nullopt;
  // The value to reach is the source's current value: with the source holding 7, the solver seeks
  // the x at which the trial source computes 7.
  const auto target = ReadDecimal(source_->value());
  if (!target) return std::nullopt;
  const auto guess = EvaluateGuess();
  if (!guess) return std::nullopt;
  double x = 0;
  if (!solver_->Solve(*this, *target, *guess, x)) return std::nullopt;
  return WriteDecimal(x);
}

std::unique_ptr<TSTSetter> TSTRuntimeSetImply::MakeTrialSetter(std::string text) {
  return std::make_unique<TSTRuntimeSetDefault>(trialCopy_.get(), trialTarget_, std::move(text), resolver_,
                                                evaluate_, 0);
}

bool TSTRuntimeSetImply::Evaluate(double x, double& f) {
  if (!trialCopy_) return false;
  // Both trial fields lose their setters before the probe's setter holding x is adopted, so
  // earlier probes leave nothing behind; the trial source's value is then read back as f.
  trialCopy_->RemoveSettersOfField(trialSource_);
  trialCopy_->RemoveSettersOfField(trialTarget_);
  if (!trialCopy_->AdoptTrialSetter(trialSource_, MakeTrialSetter(WriteDecimal(x)))) return false;
  const auto value = ReadDecimal(trialSource_->value());
  if (!value) return false;
  f = *value;
  return true;
}

bool TSTRuntimeSetImply::Fire() {
  if (target_->status() != TSTCode::Clear) {
    Report(false, "", "already set");
    return false;
  }
  const auto value = Solve();
  if (!value) {
    Report(false, "", "cannot calculate");
    return false;
  }
  if (target_->SetValue(*value, TSTCode::Calced)) {
    Report(true, *value, "");
    return true;
  }
  // A rejected value leaves the target Clear, so other setters can still try it.
  target_->SetStatus(TSTCode::Clear);
  Report(false, *value, "cannot set");
  return false;
}

void TSTRuntimeSetImply::Reset() {
  target_->SetStatus(TSTCode::Clear);
  Report(false, "", "resetting");
}

std::string TSTRuntimeSetImply::ComputeValue() { return Solve().value_or(std::string()); }

void TSTRuntimeSetImply::Print(std::ostream& out) const {
  TSTSetter::Print(out);
  out << "TSTRuntimeSetImply: ";
  target_->Print(out);
  out << "[Source: ";
  source_->Print(out);
  out << "][Guess: " << guess_ << ']';
}

}  // namespace tarvex
