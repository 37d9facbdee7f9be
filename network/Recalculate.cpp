// Recalculation of a field collection: every field starts Clear, the setters are put in firing
// order and tried one by one; a success restarts the scan, a failure is rolled back.
#include <exception>
#include <string>
#include <vector>

#include "network/TSTFieldCollection.h"
#include "rules/TSTCalculator.h"
#include "rules/TSTSetter.h"

namespace tarvex {
namespace {

// What the ordering reads of a setter, gathered once per sort so that comparisons make no calls.
struct SortKey {
  const GraphNode* target;
  std::int32_t priority;
  bool targetFree;  // no calculator or back solver computes the target
  bool constant;
  std::uint32_t sequence;
};

SortKey KeyOf(const TSTSetter& setter) {
  const TSTField* target = setter.Target();
  return {target->graphNode(), setter.priority(), target->calcsCount() == 0, setter.IsConstant(), setter.sequence()};
}

// X depends on Y when Y's target reaches X's target through the rules.
bool DependsOn(const ConnectivityGraph& graph, const SortKey& x, const SortKey& y) {
  return graph.IsConnected(y.target, x.target);
}

// Lower priority, then a target no rule computes, then constants, then the newer setter.
bool Precedes(const SortKey& x, const SortKey& y) {
  if (x.priority != y.priority) return x.priority < y.priority;
  if (x.targetFree != y.targetFree) return x.targetFree;
  if (x.constant != y.constant) return x.constant;
  return x.sequence > y.sequence;
}

bool ShouldExchange(const ConnectivityGraph& graph, const SortKey& a, const SortKey& b) {
  const bool bOnA = DependsOn(graph, b, a);
  const bool aOnB = DependsOn(graph, a, b);
  if (bOnA && !aOnB) return false;
  if (aOnB && !bOnA) return true;
  return Precedes(b, a);
}

}  // namespace

// Repeated passes of adjacent exchanges until a pass exchanges nothing. A pair that was compared
// without an exchange and has not changed since would compare the same way again (the graph does
// not change while sorting), so each pass only visits the pairs next to an exchange of the pass
// before. That gives exactly the passes' result in a fraction of the comparisons: a newly adopted
// setter that belongs at the front costs one comparison per pass, not a whole pass.
void TSTFieldCollection::PutSettersInFiringOrder() {
  const std::size_t n = setters_.size();
  // The list left by the last sort had no pair to exchange. If since then setters were only
  // appended and nothing a comparison reads changed, its pairs compare as before, so the first
  // pass need only visit the pair where the new setters begin and those after it.
  std::size_t first = 0;
  if (settersOnlyAppended_ && sortedGraphVersion_ == graph_->version() && sortedCalcsVersion_ == calcsVersion_ &&
      sortedCount_ <= n && sortedCount_ > 0) {
    first = sortedCount_ - 1;
  }
  sortedCount_ = n;
  sortedGraphVersion_ = graph_->version();
  sortedCalcsVersion_ = calcsVersion_;
  settersOnlyAppended_ = true;
  if (n < 2 || first + 1 >= n) return;
  std::vector<SortKey> keys;
  keys.reserve(n);
  for (const auto& setter : setters_) keys.push_back(KeyOf(*setter));
  std::vector<std::size_t> current;
  current.reserve(n - 1 - first);
  for (std::size_t i = first; i + 1 < n; ++i) current.push_back(i);
  std::vector<std::size_t> next;
  while (!current.empty()) {
    next.clear();
    std::size_t k = 0;
    bool followUp = false;  // the pair after an exchange is compared next within the same pass
    std::size_t followPos = 0;
    for (;;) {
      std::size_t p;
      if (followUp) {
        p = followPos;
        followUp = false;
        if (k < current.size() && current[k] == p) ++k;
      } else if (k < current.size()) {
        p = current[k++];
      } else {
        break;
      }
      if (p + 1 >= n) continue;
      if (ShouldExchange(*graph_, keys[p], keys[p + 1])) {
        std::swap(setters_[p], setters_[p + 1]);
        std::swap(keys[p], keys[p + 1]);
        if (p > 0 && (next.empty() || next.back() != p - 1)) next.push_back(p - 1);
        followUp = true;
        followPos = p + 1;
      }
    }
    current.swap(next);
  }
}

void TSTFieldCollection::RollBack() {
  for (TSTCalculator* calculator : fired_) {
    calculator->Reset();
    calculator->SetLatest(false);
  }
}

// A rule or callback that throws fails its attempt like a disagreement would: what the attempt
// set goes back to Clear, the error is reported, and the scan goes on. The collection is thus
// never left half-recalculated.
bool TSTFieldCollection::FireAttempt(TSTSetter& setter) {
  TSTField* target = setter.Target();
  const bool targetWasClear = target->status() == TSTCode::Clear;
  std::string error;
  try {
    return setter.Fire();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  if (targetWasClear) target->SetStatus(TSTCode::Clear);
  AddReportLine(false, target->address(), "Error", "", "", target->value(), error);
  return false;
}

void TSTFieldCollection::Recalculate() {
  for (const auto& field : fields_) {
    field->SetStatus(TSTCode::Clear);
    field->SetCalcsCount(0);
  }
  for (const auto& calculator : calculators_) {
    calculator->SetLatest(false);
    if (TSTField* target = calculator->CountedTarget()) target->SetCalcsCount(target->calcsCount() + 1);
  }
  for (const auto& setter : setters_) {
    if (!setter->CountsAsCalculator()) continue;
    if (TSTField* target = setter->CountedTarget()) target->SetCalcsCount(target->calcsCount() + 1);
  }
  PutSettersInFiringOrder();

  // With reporting off, a setter whose target already holds a value would only answer
  // "already set" and change nothing, so it is passed over. Targets only go from Clear to set
  // during a scan (a failed attempt undoes itself), so once passed over a setter stays so;
  // `skipTo` links such runs (with path compression) to keep every restart cheap.
  const std::size_t n = setters_.size();
  const bool quiet = !IsReporting();
  std::vector<std::size_t> skipTo;
  if (quiet) {
    skipTo.resize(n + 1);
    for (std::size_t i = 0; i <= n; ++i) skipTo[i] = i;
  }
  auto nextCandidate = [&](std::size_t from) {
    std::size_t at = from;
    while (at < n) {
      if (skipTo[at] != at) {
        at = skipTo[at];
      } else if (setters_[at]->Target()->status() != TSTCode::Clear) {
        skipTo[at] = at + 1;
        ++at;
      } else {
        break;
      }
    }
    for (std::size_t i = from; i < at && skipTo[i] != at;) {
      const std::size_t following = skipTo[i];
      skipTo[i] = at;
      i = following;
    }
    return at;
  };

  std::size_t i = 0;
  while (i < n) {
    if (quiet) {
      i = nextCandidate(i);
      if (i >= n) break;
    }
    fired_.clear();
    if (FireAttempt(*setters_[i])) {
      for (TSTCalculator* calculator : fired_) calculator->SetLatest(true);
      i = 0;
    } else {
      RollBack();
      ++i;
    }
  }
  fired_.clear();
}

}  // namespace tarvex
