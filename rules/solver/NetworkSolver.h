#pragma once
// The solver every back solver of the network gets. The plain and the range network build the
// same one, so its settings live here once.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "rules/solver/TMtNewtonImply.h"
#include "rules/solver/TMtSimpleDerivative.h"

namespace tarvex {

inline constexpr double kNetworkSolverTolerance = 2e-13;
inline constexpr std::uint16_t kNetworkSolverIterationLimit = 20;
inline constexpr double kNetworkDerivativeBaseStep = 1e-7;

template <class Context, class Arg = double, class Value = double>
std::unique_ptr<TMtNewtonImply<Context, Arg, Value>> MakeNetworkSolver(
    std::type_identity_t<TMtCallable<Context, Arg, Value>> evaluate) {
  return std::make_unique<TMtNewtonImply<Context, Arg, Value>>(
      std::make_unique<TMtSimpleDerivative<Context, Arg, Value>>(kNetworkDerivativeBaseStep),
      kNetworkSolverTolerance, kNetworkSolverIterationLimit, std::move(evaluate));
}

}  // namespace tarvex
