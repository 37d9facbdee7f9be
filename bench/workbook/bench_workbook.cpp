// Load and recalculation of generated models of 1,000 and 10,000 cells through the workbook's
// macros (the export library bound by name, every rule evaluated through the workbook functions),
// against the lower bound of the formula engine evaluating each formula of the same model once.
// Each benchmark reports its own figure, the lower bound and their ratio as counters.
//
// The model, one row per three cells: a constant; a formula reading its neighbours in the row and
// the row below; a sum over the five formulas above it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "formula/FormulaEngine.h"
#include "workbook/ModelSession.h"
#include "workbook/SheetContext.h"

namespace {

std::unique_ptr<workbook::Workbook> GeneratedModel(int cells) {
  auto book = std::make_unique<workbook::Workbook>();
  workbook::Sheet& sheet = *book->addSheet("Model");
  const int rows = cells / 3;
  for (int r = 0; r < rows; ++r) {
    const std::string row = std::to_string(r + 1), below = std::to_string(r + 2 <= rows ? r + 2 : r + 1);
    const std::string top = std::to_string(r >= 4 ? r - 3 : 1);
    sheet.setInput({r, 0}, std::to_string(r % 97 + 1));
    sheet.setInput({r, 1}, "=A" + row + "*2+A" + below + "/4");
    sheet.setInput({r, 2}, "=SUM(B" + top + ":B" + row + ")");
  }
  return book;
}

std::unique_ptr<workbook::ModelSession> Open(int cells) {
  std::string error;
  auto session = workbook::ModelSession::open(GeneratedModel(cells), "", "", error);
  if (!session) {
    std::cerr << "bench_workbook: " << error << '\n';
    std::exit(1);
  }
  return session;
}

// Seconds for the engine to evaluate every formula of the model once (the best of a few rounds),
// with the values a recalculation wrote into the sheet.
double EngineLowerBound(workbook::ModelSession& session) {
  const workbook::Sheet& sheet = session.sheet();
  workbook::SheetContext context(session.book(), sheet);
  formula::FormulaEngine engine;
  std::vector<std::string> formulas;
  for (const auto& [pos, cell] : sheet.cells())
    if (cell->isFormula()) formulas.push_back(cell->input);
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : formulas) benchmark::DoNotOptimize(engine.evaluate(text, context));
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void Report(benchmark::State& state, double seconds, double lowerBound) {
  state.counters["ms"] = seconds * 1e3;
  state.counters["engine_lower_bound_ms"] = lowerBound * 1e3;
  state.counters["ratio"] = seconds / lowerBound;
}

void BM_Load(benchmark::State& state) {
  const int cells = static_cast<int>(state.range(0));
  double total = 0;
  double lowerBound = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto session = Open(cells);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (lowerBound == 0) lowerBound = EngineLowerBound(*session);
    session.reset();
    state.ResumeTiming();
  }
  Report(state, total / static_cast<double>(state.iterations()), lowerBound);
}

void BM_Recalculate(benchmark::State& state) {
  auto session = Open(static_cast<int>(state.range(0)));
  const double lowerBound = EngineLowerBound(*session);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    session->recalculate();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, total / static_cast<double>(state.iterations()), lowerBound);
}

// ReCalculateAll alone, without walking the cells and writing the values back: the host's share
// is the difference from BM_Recalculate.
void BM_ReCalculateAllOnly(benchmark::State& state) {
  auto session = Open(static_cast<int>(state.range(0)));
  const double lowerBound = EngineLowerBound(*session);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    session->library().recalculateAll();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, total / static_cast<double>(state.iterations()), lowerBound);
}

BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Recalculate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReCalculateAllOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
