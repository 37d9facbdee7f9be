// Newton solver on plain functions. The context records every point the solver evaluates, so
// the tests can count evaluations exactly and can make any one of them fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rules/solver/NetworkSolver.h"
#include "rules/solver/TMtNewtonImply.h"
#include "rules/solver/TMtSimpleDerivative.h"

namespace tarvex {
namespace {

using Fn = std::function<double(double)>;

struct Probe {
  explicit Probe(Fn fn, std::size_t failingEvaluation = 0)
      : f(std::move(fn)), failAt(failingEvaluation) {}
  Fn f;
  std::vector<double> points;  // every x evaluated, in order
  std::size_t failAt;          // the evaluation (1-based) that fails; 0: none
};

using Solver = TMtNewtonImply<Probe, double, double>;
using Strategy = TMtNumericalDerivative<Probe, double, double>;
using Simple = TMtSimpleDerivative<Probe, double, double>;
using Callable = TMtCallable<Probe, double, double>;

bool EvaluateProbe(Probe& probe, double x, double& f) {
  probe.points.push_back(x);
  if (probe.points.size() == probe.failAt) return false;
  f = probe.f(x);
  return true;
}

// An analytic slope, so that Newton's iterates are exact and the evaluations counted are those
// of f alone.
class ExactSlope final : public Strategy {
 public:
  explicit ExactSlope(Fn slope) : slope_(slope) {}
  bool Derivative(Probe&, double x, double& slope, const Callable&) override {
    slope = slope_(x);
    return true;
  }
  std::unique_ptr<Strategy> Clone() const override { return std::make_unique<ExactSlope>(slope_); }

 private:
  Fn slope_;
};

std::unique_ptr<Solver> NetworkSolver() { return MakeNetworkSolver<Probe>(EvaluateProbe); }

std::unique_ptr<Solver> ExactSolver(Fn slope, std::uint16_t limit = kNetworkSolverIterationLimit) {
  return std::make_unique<Solver>(std::make_unique<ExactSlope>(slope), kNetworkSolverTolerance,
                                  limit, EvaluateProbe);
}

constexpr double kUnset = -12345.0;

// Table cases print as their names in test output.
template <class Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

double Linear(double x) { return 2 * x + 1; }
double Two(double) { return 2; }
double Constant(double) { return 4.5; }
double Identity(double x) { return x; }
double SquareMinusTwo(double x) { return x * x - 2; }
double AbsPlusOne(double x) { return std::fabs(x) + 1; }
double Cube(double x) { return x * x * x; }
double Sine(double x) { return std::sin(x); }
// |x|^(2/3) with the sign of x: Newton maps x to -x/2, so its iterates alternate around 0 and
// close in only by halves, while a bisection bracket shrinks fast enough to meet the tolerance.
double TwoThirds(double x) { return std::copysign(std::cbrt(x * x), x); }
double TwoThirdsSlope(double x) { return 2.0 / (3.0 * std::cbrt(std::fabs(x))); }
double RisingTwoThirds(double x) { return 1 + TwoThirds(x); }
double FallingTwoThirds(double x) { return 1 - TwoThirds(x); }
double FallingTwoThirdsSlope(double x) { return -TwoThirdsSlope(x); }
constexpr double kSlopeAtTolerance = kNetworkSolverTolerance;
double AtTolerance(double x) { return kSlopeAtTolerance * x; }
double AtToleranceSlope(double) { return kSlopeAtTolerance; }
double BelowTolerance(double x) { return 0.99 * kSlopeAtTolerance * x; }
double BelowToleranceSlope(double) { return 0.99 * kSlopeAtTolerance; }

TEST(NewtonSolverTest, NetworkSolverCarriesTheNetworkSettings) {
  auto solver = NetworkSolver();
  EXPECT_EQ(solver->Tolerance(), 2e-13);
  EXPECT_EQ(solver->IterationLimit(), 20);
  auto* strategy = dynamic_cast<const Simple*>(solver->DerivativeStrategy());
  ASSERT_NE(strategy, nullptr);
  EXPECT_EQ(strategy->BaseStep(), 1e-7);
}

struct SolvedGuessCase {
  std::string name;
  Fn f;
  double target;
  double guess;
};

class SolvedGuessTest : public testing::TestWithParam<SolvedGuessCase> {};

TEST_P(SolvedGuessTest, ReturnsTheGuessAfterOneEvaluationWithoutASlope) {
  const auto& c = GetParam();
  Probe probe{c.f};
  double result = kUnset;
  EXPECT_TRUE(NetworkSolver()->Solve(probe, c.target, c.guess, result));
  EXPECT_EQ(result, c.guess);
  EXPECT_EQ(probe.points.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Guesses, SolvedGuessTest,
    testing::Values(SolvedGuessCase{"Exact", Linear, 7, 3},
                    SolvedGuessCase{"ZeroTargetMetExactly", Identity, 0, 0},
                    // The agreement is relative to f: 5e-8 off is close enough at a million.
                    SolvedGuessCase{"RelativeAgreement", Identity, 1e6, 1e6 + 5e-8}),
    [](const auto& info) { return info.param.name; });

TEST(NewtonSolverTest, LinearFunctionWithExactSlopeLandsOnTheSolutionInOneStep) {
  auto solver = ExactSolver(Two);
  Probe probe{Linear};
  double result = kUnset;
  EXPECT_TRUE(solver->Solve(probe, 7, 0, result));
  EXPECT_EQ(result, 3);
  EXPECT_EQ(probe.points, (std::vector<double>{0, 3}));
}

TEST(NewtonSolverTest, LinearFunctionWithCentralDifferenceNeedsASecondStep) {
  // The central difference carries the rounding of f(+-1e-6) into the slope, so the first step
  // stops about 3e-12 short of 3, which is outside the relative agreement at f = 7.
  Probe probe{Linear};
  double result = kUnset;
  EXPECT_TRUE(NetworkSolver()->Solve(probe, 7, 0, result));
  EXPECT_EQ(result, 3);
  ASSERT_EQ(probe.points.size(), 7u);  // three evaluations of f, two slopes of two each
  EXPECT_NEAR(probe.points[3], 3, 1e-10);
  EXPECT_NE(probe.points[3], 3);
  EXPECT_EQ(probe.points[6], 3);
}

struct SlopeCase {
  std::string name;
  double gradient;  // f(x) = gradient * x
  std::size_t evaluations;
};

class CentralDifferenceTest : public testing::TestWithParam<SlopeCase> {};

TEST_P(CentralDifferenceTest, WidensTheStepUntilTheDifferenceIsReal) {
  const auto& c = GetParam();
  Simple strategy(1e-7);
  Probe probe{[gradient = c.gradient](double x) { return gradient * x; }};
  double slope = kUnset;
  const Callable evaluate = EvaluateProbe;
  ASSERT_TRUE(strategy.Derivative(probe, 1.5, slope, evaluate));
  EXPECT_EQ(probe.points.size(), c.evaluations);
  EXPECT_NEAR(slope, c.gradient, std::fabs(c.gradient) * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Gradients, CentralDifferenceTest,
                         testing::Values(SlopeCase{"Steep", 3, 2},
                                         SlopeCase{"FirstStepTooClose", 1e-7, 4},
                                         SlopeCase{"ThirdStepTooClose", 1e-9, 8},
                                         SlopeCase{"NegativeSlope", -1e-9, 8}),
                         [](const auto& info) { return info.param.name; });

TEST(NewtonSolverTest, ConstantFunctionGivesSlopeZeroAfterFiveAttempts) {
  Simple strategy(1e-7);
  Probe probe{Constant};
  double slope = kUnset;
  ASSERT_TRUE(strategy.Derivative(probe, 2, slope, EvaluateProbe));
  EXPECT_EQ(slope, 0);
  const std::vector<double> steps{1e-6, 1e-5, 1e-4, 1e-3, 1e-2};
  ASSERT_EQ(probe.points.size(), 10u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_NEAR(probe.points[2 * i], 2 + steps[i], 1e-15) << i;
    EXPECT_NEAR(probe.points[2 * i + 1], 2 - steps[i], 1e-15) << i;
  }
}

TEST(NewtonSolverTest, ConstantFunctionFailsAtTheFirstIteration) {
  Probe probe{Constant};
  double result = kUnset;
  EXPECT_FALSE(NetworkSolver()->Solve(probe, 1, 0, result));
  EXPECT_EQ(result, kUnset);
  EXPECT_EQ(probe.points.size(), 11u);
}

struct FlatSlopeCase {
  std::string name;
  Fn f;
  Fn slope;
  bool solved;
  std::size_t evaluations;
};

class FlatSlopeTest : public testing::TestWithParam<FlatSlopeCase> {};

TEST_P(FlatSlopeTest, SlopeEqualToTheToleranceIsStillUsed) {
  const auto& c = GetParam();
  Probe probe{c.f};
  double result = kUnset;
  const double target = c.f(5);
  EXPECT_EQ(ExactSolver(c.slope)->Solve(probe, target, 0, result), c.solved);
  EXPECT_EQ(probe.points.size(), c.evaluations);
  EXPECT_EQ(result, c.solved ? 5 : kUnset);
}

INSTANTIATE_TEST_SUITE_P(Slopes, FlatSlopeTest,
                         testing::Values(FlatSlopeCase{"AtTolerance", AtTolerance,
                                                       AtToleranceSlope, true, 2},
                                         FlatSlopeCase{"BelowTolerance", BelowTolerance,
                                                       BelowToleranceSlope, false, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(NewtonSolverTest, ZeroTargetRunsNewtonToItsLimitAndTheBisectionAcceptsAbsolutely) {
  // Newton settles on the two doubles either side of sqrt(2), where f is +-4.4e-16: never 0,
  // so the relative test never holds, but the last two points straddle the root.
  Probe probe{SquareMinusTwo};
  double result = kUnset;
  EXPECT_TRUE(NetworkSolver()->Solve(probe, 0, 1, result));
  EXPECT_EQ(probe.points.size(), 61u);  // 20 evaluations, 20 slopes of two, one midpoint
  EXPECT_NE(SquareMinusTwo(result), 0);
  EXPECT_LT(std::fabs(SquareMinusTwo(result)), 2e-13);
  EXPECT_NEAR(result, std::numbers::sqrt2, 1e-15);
}

struct OneSideCase {
  std::string name;
  Fn f;
  double target;
  double guess;
};

class OneSideTest : public testing::TestWithParam<OneSideCase> {};

TEST_P(OneSideTest, LastTwoPointsOnOneSideFailWithoutBisection) {
  const auto& c = GetParam();
  Probe probe{c.f};
  double result = kUnset;
  EXPECT_FALSE(NetworkSolver()->Solve(probe, c.target, c.guess, result));
  EXPECT_EQ(result, kUnset);
  EXPECT_EQ(probe.points.size(), 60u);  // 20 evaluations and 20 slopes, no midpoint
}

INSTANTIATE_TEST_SUITE_P(
    Functions, OneSideTest,
    testing::Values(
        // Newton jumps between about -1 and 1 above a target it cannot reach.
        OneSideCase{"Unreachable", AbsPlusOne, 0, 1},
        // Newton closes in on 0 from above by thirds and never gets there.
        OneSideCase{"OneSidedApproach", Cube, 0, 100},
        // Newton stops on the double nearest pi, where sin is 1.2e-16: well inside the
        // tolerance, yet with no sign change there is nothing to bisect.
        OneSideCase{"StalledNextToTheRoot", Sine, 0, 3}),
    [](const auto& info) { return info.param.name; });

struct BracketCase {
  std::string name;
  Fn f;
  Fn slope;
  double guess;
  bool solved;
};

class BracketTest : public testing::TestWithParam<BracketCase> {};

TEST_P(BracketTest, BisectsBetweenTheLastTwoNewtonPoints) {
  const auto& c = GetParam();
  Probe probe{c.f};
  double result = kUnset;
  EXPECT_EQ(ExactSolver(c.slope)->Solve(probe, 1, c.guess, result), c.solved);
  ASSERT_GT(probe.points.size(), 20u);
  const double a = probe.points[18];
  const double b = probe.points[19];
  ASSERT_LT(a * b, 0) << "the last two Newton points straddle the root";
  const std::size_t midpoints = probe.points.size() - 20;
  for (std::size_t i = 20; i < probe.points.size(); ++i) {
    EXPECT_LT(std::fabs(probe.points[i]), std::fmax(std::fabs(a), std::fabs(b))) << i;
  }
  if (c.solved) {
    EXPECT_GT(midpoints, 1u);
    EXPECT_EQ(result, probe.points.back());
    EXPECT_LT(std::fabs(c.f(result) - 1), 2e-13);
  } else {
    EXPECT_EQ(midpoints, 21u);
    EXPECT_EQ(result, kUnset);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Brackets, BracketTest,
    testing::Values(BracketCase{"Rising", RisingTwoThirds, TwoThirdsSlope, 0x1p-40, true},
                    // A falling bracket is narrowed as if it rose, away from the crossing.
                    BracketCase{"Falling", FallingTwoThirds, FallingTwoThirdsSlope, 0x1p-40, false},
                    // From 1 the last bracket is about 6e-6 wide; 21 halvings leave f some
                    // 1e-8 away from the target.
                    BracketCase{"TooWide", RisingTwoThirds, TwoThirdsSlope, 1, false}),
    [](const auto& info) { return info.param.name; });

struct ShortLimitCase {
  std::string name;
  std::uint16_t limit;
  double guess;
  bool solved;
  std::size_t evaluations;
};

class ShortLimitTest : public testing::TestWithParam<ShortLimitCase> {};

TEST_P(ShortLimitTest, NoPreviousPointMeansNoBracket) {
  const auto& c = GetParam();
  Solver solver(std::make_unique<Simple>(1e-7), kNetworkSolverTolerance, c.limit, EvaluateProbe);
  Probe probe{Linear};
  double result = kUnset;
  EXPECT_EQ(solver.Solve(probe, 7, c.guess, result), c.solved);
  EXPECT_EQ(result, c.solved ? c.guess : kUnset);
  EXPECT_EQ(probe.points.size(), c.evaluations);
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortLimitTest,
                         testing::Values(ShortLimitCase{"ZeroUnsolved", 0, 0, false, 3},
                                         ShortLimitCase{"OneUnsolved", 1, 0, false, 3},
                                         ShortLimitCase{"ZeroSolvedGuess", 0, 3, true, 1},
                                         ShortLimitCase{"OneSolvedGuess", 1, 3, true, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(NewtonSolverTest, FailingEvaluationAtAnyPointFailsTheSolve) {
  // The zero-target run above passes through every kind of evaluation: Newton points, both
  // sides of each slope, and the midpoint.
  for (std::size_t failAt = 1; failAt <= 61; ++failAt) {
    Probe probe{SquareMinusTwo, failAt};
    double result = kUnset;
    EXPECT_FALSE(NetworkSolver()->Solve(probe, 0, 1, result)) << failAt;
    EXPECT_EQ(result, kUnset) << failAt;
    EXPECT_EQ(probe.points.size(), failAt) << "nothing is evaluated after a failure";
  }
}

TEST(NewtonSolverTest, MissingCallablesFailTheSolve) {
  Probe probe{Linear};
  double result = kUnset;
  Solver noEvaluate(std::make_unique<Simple>(1e-7), 2e-13, 20, Callable{});
  EXPECT_FALSE(noEvaluate.Solve(probe, 7, 0, result));
  Solver noStrategy(nullptr, 2e-13, 20, EvaluateProbe);
  EXPECT_FALSE(noStrategy.Solve(probe, 7, 0, result));
  EXPECT_EQ(result, kUnset);
  EXPECT_TRUE(noStrategy.Solve(probe, 7, 3, result)) << "a solved guess needs no slope";
  Simple strategy(1e-7);
  double slope = kUnset;
  EXPECT_FALSE(strategy.Derivative(probe, 0, slope, Callable{}));
  EXPECT_EQ(slope, kUnset);
}

TEST(NewtonSolverTest, CloneIsEqualAndIndependent) {
  auto original = std::make_unique<Solver>(std::make_unique<Simple>(3e-8), 1e-12, 7, EvaluateProbe);
  auto clone = original->Clone();
  auto* copy = dynamic_cast<Solver*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Tolerance(), 1e-12);
  EXPECT_EQ(copy->IterationLimit(), 7);
  auto* strategy = dynamic_cast<const Simple*>(copy->DerivativeStrategy());
  ASSERT_NE(strategy, nullptr);
  EXPECT_NE(strategy, original->DerivativeStrategy());
  EXPECT_EQ(strategy->BaseStep(), 3e-8);

  Probe before{Linear};
  double expected = kUnset;
  ASSERT_TRUE(original->Solve(before, 7, 0, expected));
  original.reset();  // the clone's derivative callable must not reach into the original
  Probe after{Linear};
  double result = kUnset;
  ASSERT_TRUE(copy->Solve(after, 7, 0, result));
  EXPECT_EQ(result, expected);
  EXPECT_EQ(after.points, before.points);
}

TEST(NewtonSolverTest, CloneOfTheDerivativeStrategyKeepsTheBaseStep) {
  Simple strategy(4e-9);
  auto clone = strategy.Clone();
  auto* copy = dynamic_cast<Simple*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &strategy);
  EXPECT_EQ(copy->BaseStep(), 4e-9);
}

}  // namespace
}  // namespace tarvex
