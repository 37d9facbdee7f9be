#pragma once
// Central-difference slope. It starts at ten times the base step and widens the step tenfold
// while the two evaluations agree too closely to tell a slope from rounding noise; after the
// last attempt it reports a slope of 0, which the solver treats as too flat to step on. Each
// attempt costs two evaluations, so a flat function costs ten before the slope is given up.
#include <cmath>
#include <memory>

#include "rules/solver/TMtNumericalDerivative.h"

namespace tarvex {

template <class Context, class Arg, class Value>
class TMtSimpleDerivative final : public TMtNumericalDerivative<Context, Arg, Value> {
 public:
  using Base = TMtNumericalDerivative<Context, Arg, Value>;
  using Callable = typename Base::Callable;

  // The first step is this many base steps, and each retry widens it by the same factor.
  static constexpr double kStepGrowth = 10.0;
  // Pairs of evaluations before the slope is given up as 0.
  static constexpr int kDerivativeAttempts = 5;
  // Smallest difference of the two evaluations taken as a real change rather than noise.
  static constexpr double kMinimumDifference = 1e-12;

  explicit TMtSimpleDerivative(double baseStep) : baseStep_(baseStep) {}

  double BaseStep() const { return baseStep_; }

  bool Derivative(Context& context, Arg x, Value& slope, const Callable& evaluate) override {
    if (!evaluate) return false;
    double h = baseStep_ * kStepGrowth;
    Value above{};
    if (!evaluate(context, static_cast<Arg>(x + h), above)) return false;
    for (int attempt = 1;; ++attempt) {
      Value below{};
      if (!evaluate(context, static_cast<Arg>(x - h), below)) return false;
      if (attempt == kDerivativeAttempts) {
        slope = Value{};
        return true;
      }
      using std::abs;
      if (abs(above - below) >= kMinimumDifference) {
        slope = (above - below) / static_cast<Value>(h + h);
        return true;
      }
      h *= kStepGrowth;
      if (!evaluate(context, static_cast<Arg>(x + h), above)) return false;
    }
  }

  std::unique_ptr<Base> Clone() const override {
    return std::make_unique<TMtSimpleDerivative>(baseStep_);
  }

 private:
  double baseStep_;
};

}  // namespace tarvex
