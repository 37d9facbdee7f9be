// Cost of one evaluation of the texts a model network hands the engine, with a fresh parse each
// time and with the shape-keyed parse cache. Each iteration writes a new value into the text, as
// the network does, so the cache is exercised on its intended path (same shape, new literals).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formula/Formula.h"
#include "formula/FormulaEngine.h"

namespace {

// Texts with a placeholder '@' for the value written in on each evaluation.
const char* const kTexts[] = {
    "=\"@\"*2+1",
    "=SUM(\"@\",\"2\",\"3\")",
    "=IF(\"@\">2,\"a\",\"b\")",
    "=PMT(\"0.05\"/12,360,\"@\")",
    "=(@)+(2)+(3)+(4)+(5)+(6)+(7)+(8)+(9)+(10)+(11)+(12)+(13)+(14)+(15)+(16)+(17)+(18)+(19)+(20)",
};
const char* const kNames[] = {"quoted_times", "sum_quoted", "if_compare", "pmt", "sum_20_terms"};

// A ring of distinct texts of one shape (values 1..n), prepared before timing.
std::vector<std::string> texts(int which, int n) {
  std::vector<std::string> out;
  std::string pattern = kTexts[which];
  for (int i = 1; i <= n; ++i) {
    std::string t = pattern;
    t.replace(t.find('@'), 1, std::to_string(i * 7919 % 100000));
    out.push_back(std::move(t));
  }
  return out;
}

void BM_FreshParse(benchmark::State& state) {
  auto ring = texts(static_cast<int>(state.range(0)), 1024);
  formula::EmptySheet sheet;
  std::size_t i = 0;
  for (auto _ : state) {
    formula::Value v = formula::evaluate(ring[i++ & 1023], sheet);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(kNames[state.range(0)]);
}

void BM_ShapeCache(benchmark::State& state) {
  auto ring = texts(static_cast<int>(state.range(0)), 1024);
  formula::EmptySheet sheet;
  formula::FormulaEngine engine;
  std::size_t i = 0;
  for (auto _ : state) {
    formula::Value v = engine.evaluate(ring[i++ & 1023], sheet);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(kNames[state.range(0)]);
}

// The host's full path: evaluate and write the result text.
void BM_ShapeCacheToText(benchmark::State& state) {
  auto ring = texts(static_cast<int>(state.range(0)), 1024);
  formula::EmptySheet sheet;
  formula::FormulaEngine engine;
  std::size_t i = 0;
  for (auto _ : state) {
    std::string s = engine.evaluateToText(ring[i++ & 1023], sheet);
    benchmark::DoNotOptimize(s);
  }
  state.SetLabel(kNames[state.range(0)]);
}

// Many different shapes through a small cache: every evaluation misses and evicts.
void BM_CacheThrash(benchmark::State& state) {
  std::vector<std::string> ring;
  for (int i = 0; i < 4096; ++i) ring.push_back("=A" + std::to_string(i + 1) + "*\"" + std::to_string(i) + "\"+1");
  formula::EmptySheet sheet;
  formula::FormulaEngine engine(256);
  std::size_t i = 0;
  for (auto _ : state) {
    formula::Value v = engine.evaluate(ring[i++ & 4095], sheet);
    benchmark::DoNotOptimize(v);
  }
}

}  // namespace

BENCHMARK(BM_FreshParse)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeCache)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeCacheToText)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheThrash)->Unit(benchmark::kMicrosecond);
