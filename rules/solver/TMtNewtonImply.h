#pragma once
// Newton iteration on a numerical slope, with a bisection fallback.
//
// Newton stops when f agrees with the target to a relative 1e-13 of f, so a target of 0 is met
// only by an f of exactly 0. After `iterationLimit` evaluations it hands the last two points to
// a bisection that accepts a midpoint within the absolute tolerance, provided those two points
// lie on opposite sides of the target. Costs are bounded: at most `iterationLimit` evaluations
// and slopes in the Newton phase and `iterationLimit` + 1 midpoints, since every evaluation may
// be a full recalculation of a model. The solver keeps no state between solves.
//
// The bisection narrows the bracket as for a function rising across it (a midpoint above the
// target becomes the upper end); across a falling bracket it ends without a solution unless a
// midpoint happens to meet the tolerance. With a limit of 0 or 1 there is no earlier point to
// bracket with, so a guess that is not already a solution answers false.
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "rules/solver/TMtCallable.h"
#include "rules/solver/TMtImply.h"
#include "rules/solver/TMtNumericalDerivative.h"

namespace tarvex {

template <class Context, class Arg, class Value>
class TMtNewtonImply final : public TMtImply<Context, Arg, Value> {
 public:
  using Base = TMtImply<Context, Arg, Value>;
  using Strategy = TMtNumericalDerivative<Context, Arg, Value>;
  using Callable = TMtCallable<Context, Arg, Value>;

  // Newton has converged when |f - t| <= this times |f|.
  static constexpr double kRelativeAgreement = 1e-13;
  // Bisection takes the middle of the bracket.
  static constexpr double kMidpointFactor = 0.5;

  // A null strategy leaves the derivative callable empty, so every solve that needs a slope
  // answers false; an empty evaluate callable makes every solve answer false.
  TMtNewtonImply(std::unique_ptr<Strategy> derivativeStrategy, double tolerance,
                 std::uint16_t iterationLimit, Callable evaluate)
      : derivativeStrategy_(std::move(derivativeStrategy)),
        tolerance_(tolerance),
        iterationLimit_(iterationLimit),
        evaluate_(std::move(evaluate)) {
    // The derivative callable points at this object's strategy and evaluate callable, which is
    // why the solver is neither copied nor moved: Clone binds a fresh pair.
    if (derivativeStrategy_) BindDerivative();
  }

  TMtNewtonImply(const TMtNewtonImply&) = delete;
  TMtNewtonImply& operator=(const TMtNewtonImply&) = delete;

  bool Solve(Context& context, Value target, Arg guess, Arg& result) override {
    using std::abs;
    Arg x = guess;
    Value f{};
    Arg previousX{};
    Value previousF{};
    bool havePrevious = false;
    unsigned iterations = 0;
    for (;;) {
      if (!Evaluate(context, x, f)) return false;
      if (abs(f - target) <= kRelativeAgreement * abs(f)) {
        result = x;
        return true;
      }
      Value slope{};
      if (!Derivative(context, x, slope)) return false;
      // Written so that a NaN slope, or a zero one under a tolerance of 0, is refused too:
      // the step below divides by it.
      if (!(abs(slope) >= tolerance_) || slope == Value{}) return false;
      if (++iterations >= iterationLimit_) break;
      previousX = x;
      previousF = f;
      havePrevious = true;
      x = static_cast<Arg>(x - (f - target) / slope);
    }
    if (!havePrevious) return false;
    return Bisect(context, target, x, f, previousX, previousF, result);
  }

  std::unique_ptr<Base> Clone() const override {
    return std::make_unique<TMtNewtonImply>(
        derivativeStrategy_ ? derivativeStrategy_->Clone() : nullptr, tolerance_,
        iterationLimit_, evaluate_);
  }

  bool Evaluate(Context& context, Arg x, Value& f) override {
    return evaluate_ ? evaluate_(context, x, f) : false;
  }

  bool Derivative(Context& context, Arg x, Value& slope) override {
    return derivative_ ? derivative_(context, x, slope) : false;
  }

  const Strategy* DerivativeStrategy() const { return derivativeStrategy_.get(); }
  double Tolerance() const { return tolerance_; }
  std::uint16_t IterationLimit() const { return iterationLimit_; }

 private:
  void BindDerivative() {
    derivative_ = [strategy = derivativeStrategy_.get(), evaluate = &evaluate_](
                      Context& context, Arg x, Value& slope) {
      return strategy->Derivative(context, x, slope, *evaluate);
    };
  }

  // (x, f) and (previousX, previousF) are the last two Newton points.
  bool Bisect(Context& context, Value target, Arg x, Value f, Arg previousX, Value previousF,
              Arg& result) {
    using std::abs;
    const bool above = f - target > Value{};
    if (above == (previousF - target > Value{})) return false;
    Arg lo = x < previousX ? x : previousX;
    Arg hi = x < previousX ? previousX : x;
    for (unsigned midpoints = 0; midpoints <= iterationLimit_; ++midpoints) {
      const Arg m = static_cast<Arg>((hi + lo) * kMidpointFactor);
      Value fm{};
      if (!Evaluate(context, m, fm)) return false;
      if (abs(fm - target) < tolerance_) {
        result = m;
        return true;
      }
      if (fm - target > Value{}) {
        hi = m;
      } else {
        lo = m;
      }
    }
    return false;
  }

  std::unique_ptr<Strategy> derivativeStrategy_;
  double tolerance_;
  std::uint16_t iterationLimit_;
  Callable evaluate_;
  Callable derivative_;
};

}  // namespace tarvex
