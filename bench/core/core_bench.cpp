// The network's own cost: the evaluate callback answers at once, reporting is off.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "network/TSTFieldCollection.h"
#include "rules/TSTRuntimeCalculator.h"
#include "rules/TSTRuntimeSetConstant.h"

namespace tarvex {
namespace {

// Answers at once with the same text, so the timings leave out formula evaluation.
std::string ConstantEvaluate(const std::string&) { return "1"; }
// Reports every comparison as equal.
bool AlwaysEqual(const std::string&, const std::string&) { return true; }

// Fields named F<index>; the resolver reads the index back.
struct Model {
  TSTFieldCollection collection;
  std::vector<TSTField*> fields;
  std::size_t fires = 0;

  // Reads everything after the first character as an index into fields; for example "F42" gives
  // fields[42]. References must be F followed by an index below the field count.
  static TSTField* Resolve(void* self, std::string_view reference, TSTFieldCollection&) {
    auto& list = static_cast<Model*>(self)->fields;
    return list[std::stoul(std::string(reference.substr(1)))];
  }
  // Holds this, so a Model must stay where it was built; a copy's resolver would still point at
  // the original.
  TSTFieldResolver resolver{&Model::Resolve, this};

  explicit Model(std::size_t fieldCount) {
    // Automatic recalculation is turned off before any field is added; the benchmarks call
    // Recalculate themselves.
    collection.SetAutoRecalculate(false);
    for (std::size_t i = 0; i < fieldCount; ++i) {
      fields.push_back(collection.AddField(
          std::make_unique<TSTRuntimeField>(&collection, TSTFieldID(), "F" + std::to_string(i))));
    }
  }
  // Adds a calculator for F<target> with the text F<input>+1; for example, (5000, 0) gives F5000
  // from F0+1.
  void Calculator(std::size_t target, std::size_t input) {
    collection.AddCalculator(std::make_unique<TSTRuntimeCalculator>(
        &collection, "F" + std::to_string(target), "F" + std::to_string(input) + "+1", resolver, ConstantEvaluate,
        AlwaysEqual));
  }
  void Constant(std::size_t target) {
    // Adopts a setter with the text "1" for fields[target].
    collection.AdoptSetter(std::make_unique<TSTRuntimeSetConstant>(&collection, fields[target], "1", 1));
  }
};

void SetFireCounters(benchmark::State& state, std::size_t firesPerRecalculation) {
  // kIsRate divides by the run's time: 10,000 fires per recalculation over 50 iterations in 2 s
  // gives 250,000 per second.
  state.counters["fires_per_second"] = benchmark::Counter(
      static_cast<double>(firesPerRecalculation) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 5,000 constants, each read by one calculator: 10,000 fields.
void BM_RecalculateConstantsWithReaders(benchmark::State& state) {
  const std::size_t pairs = static_cast<std::size_t>(state.range(0));
  Model model(2 * pairs);
  // The calculators on F5000 to F9999 read F0 to F4999, and they are added before the constants
  // that feed them.
  for (std::size_t i = 0; i < pairs; ++i) model.Calculator(pairs + i, i);
  for (std::size_t i = 0; i < pairs; ++i) model.Constant(i);
  model.collection.Recalculate();  // puts the setters in firing order once, as a loaded model has them
  for (auto _ : state) model.collection.Recalculate();
  SetFireCounters(state, 2 * pairs);  // every setter and every calculator fires once
}
BENCHMARK(BM_RecalculateConstantsWithReaders)->Arg(5000)->Unit(benchmark::kMillisecond);

// One constant at the head of a chain of calculators.
void BM_RecalculateChain(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  Model model(length + 1);
  // F1 reads F0, F2 reads F1, and so on up to F<length>: the constant plus length calculators make
  // length + 1 fires.
  for (std::size_t i = 1; i <= length; ++i) model.Calculator(i, i - 1);
  model.Constant(0);
  model.collection.Recalculate();
  for (auto _ : state) model.collection.Recalculate();
  SetFireCounters(state, length + 1);
}
BENCHMARK(BM_RecalculateChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildChainGraph(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    ConnectivityGraph graph;
    std::vector<GraphNode*> nodes;
    nodes.reserve(length);
    for (std::size_t i = 0; i < length; ++i) nodes.push_back(graph.AddNode());
    for (std::size_t i = 1; i < length; ++i) graph.Connect(nodes[i - 1], nodes[i]);
    benchmark::DoNotOptimize(graph.IsConnected(nodes.front(), nodes.back()));
    // Kept from the last iteration, since every iteration builds the same graph.
    bytes = graph.MemoryBytes();
  }
  state.counters["graph_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildChainGraph)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IsConnectedOnChain(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  ConnectivityGraph graph;
  std::vector<GraphNode*> nodes;
  for (std::size_t i = 0; i < length; ++i) nodes.push_back(graph.AddNode());
  for (std::size_t i = 1; i < length; ++i) graph.Connect(nodes[i - 1], nodes[i]);
  // Queries from a handful of sources, as a recalculation's ordering makes them.
  std::size_t k = 0;
  for (auto _ : state) {
    // Sources are among the first 16 nodes, so length must be at least 16. For 10,000 nodes, k = 1
    // gives from 15 and to 4729, and k = 2 gives 14 and 9458.
    const std::size_t from = (k * 7919) % 16;
    const std::size_t to = (k * 104729) % length;
    benchmark::DoNotOptimize(graph.IsConnected(nodes[from], nodes[to]));
    ++k;
  }
  state.counters["graph_bytes"] = static_cast<double>(graph.MemoryBytes());
}
BENCHMARK(BM_IsConnectedOnChain)->Arg(10000);

}  // namespace
}  // namespace tarvex
