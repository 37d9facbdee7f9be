#pragma once
// A way of estimating the slope of a black-box function at a point, by evaluating the function
// itself. The solver owns one and hands it the evaluate callable on every call, so a strategy
// holds only its settings and can be shared by nothing else.
#include <memory>

#include "rules/solver/TMtCallable.h"

namespace tarvex {

template <class Context, class Arg, class Value>
class TMtNumericalDerivative {
 public:
  using Callable = TMtCallable<Context, Arg, Value>;

  virtual ~TMtNumericalDerivative() = default;
  // Sets slope to the estimated derivative at x; false when an evaluation fails.
  virtual bool Derivative(Context& context, Arg x, Value& slope, const Callable& evaluate) = 0;
  virtual std::unique_ptr<TMtNumericalDerivative> Clone() const = 0;

 protected:
  TMtNumericalDerivative() = default;
  TMtNumericalDerivative(const TMtNumericalDerivative&) = default;
  TMtNumericalDerivative& operator=(const TMtNumericalDerivative&) = default;
};

}  // namespace tarvex
