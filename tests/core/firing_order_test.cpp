// The firing order must be exactly what repeated passes of adjacent exchanges over the setters
// list give, however the collection got to its state. The passes are written out here as stated
// and compared with the collection's order after every recalculation of a random history.
#include <gtest/gtest.h>

#include <random>

#include "network/TSTFieldCollection.h"
#include "rules/TSTRuntimeCalculator.h"
#include "rules/TSTRuntimeSetConstant.h"
#include "rules/TSTRuntimeSetDefault.h"
#include "tests/support/TestSpreadsheet.h"

namespace tarvex {
namespace {

// The arguments go to IsConnected in reverse: DependsOn(c, b, a) asks whether the graph connects
// a's target node to b's target node.
bool DependsOn(const TSTFieldCollection& c, const TSTSetter& x, const TSTSetter& y) {
  return c.graph().IsConnected(y.Target()->graphNode(), x.Target()->graphNode());
}

// A chain of tie-breaks: lower priority first, then a setter whose target has no calculators, then
// a constant, then the higher sequence. For two free constants of equal priority with sequences 3
// and 5, the one with 5 comes first.
bool Precedes(const TSTSetter& x, const TSTSetter& y) {
  if (x.priority() != y.priority()) return x.priority() < y.priority();
  const bool xFree = x.Target()->calcsCount() == 0, yFree = y.Target()->calcsCount() == 0;
  if (xFree != yFree) return xFree;
  if (x.IsConstant() != y.IsConstant()) return x.IsConstant();
  return x.sequence() > y.sequence();
}

// Repeats full passes of adjacent exchanges until a pass makes none. The list is taken by value,
// so the caller's snapshot stays as it was.
std::vector<const TSTSetter*> LiteralPasses(const TSTFieldCollection& c, std::vector<const TSTSetter*> list) {
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      const TSTSetter& a = *list[i];
      const TSTSetter& b = *list[i + 1];
      const bool bOnA = DependsOn(c, b, a), aOnB = DependsOn(c, a, b);
      // When b depends only on a, the pair stays as it is whatever Precedes says. When each
      // depends on the other, as in a cycle, the choice falls through to Precedes.
      if (bOnA && !aOnB) continue;
      if ((aOnB && !bOnA) || Precedes(b, a)) {
        std::swap(list[i], list[i + 1]);
        exchanged = true;
      }
    }
  }
  return list;
}

// Copies the setter pointers in the collection's current order, so they can be compared with the
// result of the passes.
std::vector<const TSTSetter*> Order(const TSTFieldCollection& c) {
  std::vector<const TSTSetter*> list;
  for (const auto& s : c.setters()) list.push_back(s.get());
  return list;
}

TEST(FiringOrderTest, RandomHistoriesGiveTheOrderOfTheLiteralPasses) {
  std::mt19937 random(2026);
  for (int history = 0; history < 60; ++history) {
    TSTFieldCollection collection;
    // With automatic recalculation off, the order changes only at the explicit Recalculate, so
    // `before` is the order that recalculation starts from.
    collection.SetAutoRecalculate(false);
    std::vector<TSTField*> fields;
    for (int i = 0; i < 8; ++i) {
      fields.push_back(collection.AddField(
          std::make_unique<TSTRuntimeField>(&collection, TSTFieldID(), "F" + std::to_string(i + 1))));
    }
    // A reference "F<n>" resolves to fields[n-1] by parsing the digits after its first character.
    // The context is the address of `fields`.
    auto resolve = [](void* context, std::string_view reference, TSTFieldCollection&) -> TSTField* {
      auto& list = *static_cast<std::vector<TSTField*>*>(context);
      return list[std::stoul(std::string(reference.substr(1))) - 1];
    };
    TSTFieldResolver resolver(resolve, &fields);
    // Of the ten actions, 0–3 add a constant and 4–5 add a default with priority 1 + a % 2 (a=4
    // gives 1, a=5 gives 2). Action 6 adds a calculator, 7 removes a setter when there is one, and
    // the rest recalculate and check.
    std::uniform_int_distribution<int> field(0, 7), action(0, 9);
    for (int step = 0; step < 40; ++step) {
      const int a = action(random);
      TSTField* target = fields[field(random)];
      if (a <= 3) {
        collection.AdoptSetter(std::make_unique<TSTRuntimeSetConstant>(&collection, target, "1", 1));
      } else if (a <= 5) {
        collection.AdoptSetter(std::make_unique<TSTRuntimeSetDefault>(&collection, target, "2", resolver,
                                                                      testing::EvaluateArithmetic, 1 + a % 2));
      } else if (a == 6) {
        collection.AddCalculator(std::make_unique<TSTRuntimeCalculator>(
            &collection, target->address(), fields[field(random)]->address() + "+1", resolver,
            testing::EvaluateArithmetic, testing::CompareValues));
      } else if (a == 7 && !collection.setters().empty()) {
        collection.RemoveSetter(collection.setters()[random() % collection.setters().size()].get());
      } else {
        const auto before = Order(collection);
        collection.Recalculate();
        ASSERT_EQ(Order(collection), LiteralPasses(collection, before)) << "history " << history << " step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace tarvex
