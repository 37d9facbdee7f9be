// The runtime network's cost for a back solve and for storing a cell's content. The evaluate
// callback understands just the texts these models produce, so the figures are the network's.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>

#include "network/TSTRuntimeNetwork.h"

namespace tarvex {
namespace {

std::size_t numberEvaluations = 0;

double ReadNumber(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string WriteNumber(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// `"v"+1` gives v+1 (a calculator reading one cell); a bare number gives itself (the back
// solver's probe, or its guess).
std::string ChainEvaluate(const std::string& text) {
  if (!text.empty() && text[0] == '"') {
    const auto close = text.find('"', 1);
    return WriteNumber(ReadNumber(std::string_view(text).substr(1, close - 1)) + 1);
  }
  ++numberEvaluations;
  return WriteNumber(ReadNumber(text));
}

bool NumbersEqual(const std::string& a, const std::string& b) { return ReadNumber(a) == ReadNumber(b); }
std::string NoOffset(const std::string& r, const std::string&, const std::string&) { return r; }
std::string NoExpand(const std::string& r) { return r; }

std::string Name(std::size_t i) { return "F" + std::to_string(i + 1); }

// 1,000 fields: the target F1, a chain of 100 calculators F2 = F1+1 ... F101 = F100+1, the source
// F101 fixed at 150 by a constant, and 899 further constants.
void BM_BackSolveThroughChain(benchmark::State& state) {
  TSTRuntimeNetwork network(ChainEvaluate, NumbersEqual, NoOffset, NoExpand);
  network.collection().SetAutoRecalculate(false);
  for (std::size_t i = 0; i < 1000; ++i) network.RegisterField(Name(i));
  for (std::size_t i = 1; i <= 100; ++i) network.StoreCalculator(Name(i), Name(i - 1) + "+1");
  for (std::size_t i = 101; i < 1000; ++i) network.StoreCellContent(Name(i), std::to_string(i));
  network.StoreCellContent(Name(100), "150");
  network.MakeImplier(Name(0), Name(100), "0");
  network.collection().SetAutoRecalculate(true);
  std::size_t solves = 0;
  numberEvaluations = 0;
  for (auto _ : state) {
    network.RecalculateAll();
    ++solves;
  }
  if (network.CellValue(Name(0)) != "50") state.SkipWithError("the back solve did not find 50");
  // Each probe evaluates its one bare number; the guess is one more per solve.
  state.counters["evaluations_per_solve"] =
      static_cast<double>(numberEvaluations - solves) / static_cast<double>(solves);
}
BENCHMARK(BM_BackSolveThroughChain)->Unit(benchmark::kMillisecond);

// A model of constants each read by one calculator; one more constant is stored each time, as a
// workbook does for every cell it loads (the store recalculates at once).
void BM_StoreConstant(benchmark::State& state) {
  const std::size_t fields = static_cast<std::size_t>(state.range(0));
  TSTRuntimeNetwork network(ChainEvaluate, NumbersEqual, NoOffset, NoExpand);
  const std::size_t pairs = fields / 2;
  for (std::size_t i = 0; i < fields; ++i) network.RegisterField(Name(i));
  network.collection().SetAutoRecalculate(false);
  for (std::size_t i = 0; i < pairs; ++i) network.StoreCalculator(Name(pairs + i), Name(i) + "+1");
  for (std::size_t i = 0; i < pairs; ++i) network.StoreCellContent(Name(i), "1");
  network.collection().SetAutoRecalculate(true);
  network.RecalculateAll();
  std::size_t k = 0;
  for (auto _ : state) {
    network.StoreCellContent(Name(k % pairs), std::to_string(k));
    ++k;
  }
}
BENCHMARK(BM_StoreConstant)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvex
