#pragma once
// The form of the two callables a solver calls back through: (context, x, out value) -> bool.
//
// std::function rather than a function pointer plus an untyped context: the solver must carry
// whatever the caller binds (the implier binds its own Evaluate; tests bind counting lambdas),
// copy it when the solver is cloned, and know when nothing is bound. The indirect call costs
// nothing next to one evaluation, which recalculates a whole trial copy of the model. The
// bindings used here hold at most two pointers, which std::function stores without allocating.
#include <functional>

namespace tarvex {

template <class Context, class Arg, class Value>
using TMtCallable = std::function<bool(Context& context, Arg x, Value& out)>;

}  // namespace tarvex
