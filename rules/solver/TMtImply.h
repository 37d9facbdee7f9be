#pragma once
// A solver that finds x with f(x) close to a target t, where f is a black box reached through
// Evaluate. It knows nothing of what the context is; it only passes it back to the callables.
#include <memory>

namespace tarvex {

template <class Context, class Arg, class Value>
class TMtImply {
 public:
  virtual ~TMtImply() = default;
  // True with result = x when f(x) met the target; false leaves result as it was.
  virtual bool Solve(Context& context, Value target, Arg guess, Arg& result) = 0;
  virtual std::unique_ptr<TMtImply> Clone() const = 0;
  virtual bool Evaluate(Context& context, Arg x, Value& f) = 0;
  virtual bool Derivative(Context& context, Arg x, Value& slope) = 0;

 protected:
  TMtImply() = default;
  TMtImply(const TMtImply&) = default;
  TMtImply& operator=(const TMtImply&) = default;
};

}  // namespace tarvex
