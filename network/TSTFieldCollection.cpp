/*
 * Keeps the collection's three owning lists (fields, setters, calculators), the id lookup and the
 * connectivity graph in step as rules come and go. Adding a field gives it a graph node and an id
 * entry, adding a calculator links its chain fields to its target, and removing rules rebuilds the
 * edges from what remains. Changes that can alter firing order bump calcsVersion_ or clear
 * settersOnlyAppended_, the state the firing-order sort consults. Adopting a setter holds
 * auto-recalculation off while the target's old constants go, then recalculates once.
 */
#include "network/TSTFieldCollection.h"

#include <algorithm>
#include <ostream>

#include "rules/TSTCalculator.h"
#include "rules/TSTSetter.h"

namespace tarvex {

TSTFieldCollection::TSTFieldCollection() : graph_(std::make_unique<ConnectivityGraph>()) {}

TSTFieldCollection::~TSTFieldCollection() {
  // Calculators leave their inputs' dependents lists as they go, so fields must outlive them.
  calculators_.clear();
  setters_.clear();
  fields_.clear();
}

std::unique_ptr<TSTFieldCollection> TSTFieldCollection::MakeTrialCopy(const TSTFieldCollection& source) {
  // The fresh collection's log starts with reporting off, which gives the trial copy its quiet
  // log.
  auto copy = std::make_unique<TSTFieldCollection>();
  copy->autoRecalculate_ = source.autoRecalculate_;
  // Fields go first, so the copy's id lookup already holds every field when each rule is cloned
  // into it.
  for (const auto& field : source.fields_) field->CloneInto(*copy);
  for (const auto& setter : source.setters_) setter->CloneInto(*copy);
  for (const auto& calculator : source.calculators_) calculator->CloneInto(*copy);
  return copy;
}

TSTField* TSTFieldCollection::AddField(std::unique_ptr<TSTField> field) {
  TSTField* raw = field.get();
  // The node is attached before the field is stored, so every field in fields_ has a graph node.
  raw->SetGraphNode(graph_->AddNode());
  fields_.push_back(std::move(field));
  byId_.emplace(raw->id(), raw);  // the first field with an id is the one found by it
  return raw;
}

// Only acts when the id maps to this very field; the earliest other field in fields_ with the same
// id then takes the entry. Example: A, B, C share an id and it maps to A; forgetting A maps it to
// B, while forgetting B changes nothing.
void TSTFieldCollection::ForgetFieldId(TSTField* field) {
  auto it = byId_.find(field->id());
  if (it == byId_.end() || it->second != field) return;
  byId_.erase(it);
  for (const auto& other : fields_) {
    if (other.get() != field && other->id() == field->id()) {
      byId_.emplace(other->id(), other.get());
      break;
    }
  }
}

void TSTFieldCollection::RemoveField(TSTField* field) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [field](const auto& f) { return f.get() == field; });
  if (it == fields_.end()) return;
  graph_->RemoveNode(field->graphNode());
  // Runs while the field is still alive and listed; ForgetFieldId reads its id and skips it by
  // pointer, which would not work after the erase destroyed it.
  ForgetFieldId(field);
  fields_.erase(it);
}

TSTField* TSTFieldCollection::FindFieldById(const TSTFieldID& id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

TSTCalculator* TSTFieldCollection::AddCalculator(std::unique_ptr<TSTCalculator> calculator) {
  // Bumped before anything else, so the next firing order is sorted afresh.
  ++calcsVersion_;
  TSTCalculator* raw = calculator.get();
  calculators_.push_back(std::move(calculator));
  TSTField* target = raw->Target();
  // A calculator without a target is stored but adds no edges.
  if (target) {
    for (TSTField* field : raw->MakeChain()) {
      if (field != target) ConnectFields(field, target);
    }
  }
  return raw;
}

void TSTFieldCollection::RemoveCalculator(TSTCalculator* calculator) {
  auto it = std::find_if(calculators_.begin(), calculators_.end(),
                         [calculator](const auto& c) { return c.get() == calculator; });
  // An unknown pointer is a no-op and leaves the version untouched.
  if (it == calculators_.end()) return;
  ++calcsVersion_;
  if (TSTField* target = calculator->Target()) {
    // The chain is read here, while the calculator still exists; the erase below destroys it.
    for (TSTField* field : calculator->MakeChain()) {
      if (field != target) graph_->Disconnect(field->graphNode(), target->graphNode());
    }
  }
  calculators_.erase(it);
  RebuildGraph();
}

TSTSetter* TSTFieldCollection::AdoptSetter(std::unique_ptr<TSTSetter> setter) {
  TSTSetter* raw = setter.get();
  // Sequence numbers rise by one per adoption in this collection.
  raw->SetSequence(setterCounter_++);
  if (raw->CountsAsCalculator()) ++calcsVersion_;
  const bool saved = autoRecalculate_;
  // Stops RemoveConstantSetters from recalculating on its own, so adoption costs at most the one
  // recalculation at the end.
  autoRecalculate_ = false;
  // A constant replaces every earlier constant on the same target; other setter kinds pile up.
  if (raw->IsConstant()) RemoveConstantSetters(raw->Target());
  setters_.push_back(std::move(setter));
  autoRecalculate_ = saved;
  if (saved) Recalculate();
  return raw;
}

void TSTFieldCollection::RemoveSetter(TSTSetter* setter) {
  auto it = std::find_if(setters_.begin(), setters_.end(), [setter](const auto& s) { return s.get() == setter; });
  if (it == setters_.end()) return;
  setters_.erase(it);
  // The list no longer grows only at its end, so the firing order cannot be resumed from the saved
  // count. No recalculation happens here.
  settersOnlyAppended_ = false;
  ++calcsVersion_;
  RebuildGraph();
}

void TSTFieldCollection::RemoveSettersOfField(TSTField* field) {
  // Destroyed first to last, as repeatedly removing the first one that targets the field would.
  auto firstRemoved = std::stable_partition(setters_.begin(), setters_.end(),
                                            [field](const auto& s) { return !s->Targets(field); });
  if (firstRemoved != setters_.end()) {
    settersOnlyAppended_ = false;
    ++calcsVersion_;
  }
  // The kept setters keep their relative order; the graph is rebuilt and recalculation runs even
  // when nothing matched.
  setters_.erase(firstRemoved, setters_.end());
  RebuildGraph();
  if (autoRecalculate_) Recalculate();
}

void TSTFieldCollection::RemoveConstantSetters(TSTField* field) {
  // Walks back to front so each erase shifts only entries already visited.
  for (std::size_t i = setters_.size(); i-- > 0;) {
    if (setters_[i]->IsConstant() && setters_[i]->Targets(field)) {
      setters_.erase(setters_.begin() + static_cast<std::ptrdiff_t>(i));
      settersOnlyAppended_ = false;
    }
  }
  if (autoRecalculate_) Recalculate();
}

bool TSTFieldCollection::AdoptTrialSetter(TSTField* field, std::unique_ptr<TSTSetter> setter) {
  AdoptSetter(std::move(setter));
  // With auto-recalculation on, AdoptSetter has already recalculated, so either way exactly one
  // recalculation runs.
  if (!autoRecalculate_) Recalculate();
  return field->status() != TSTCode::Clear;
}

std::size_t TSTFieldCollection::SetterPosition(const TSTSetter* setter) const {
  auto it = std::find_if(setters_.begin(), setters_.end(), [setter](const auto& s) { return s.get() == setter; });
  // Linear scan; adding 1 leaves 0 free to mean absent.
  return it == setters_.end() ? 0 : static_cast<std::size_t>(it - setters_.begin()) + 1;
}

void TSTFieldCollection::RebuildGraph() {
  // Nodes stay; only edges are dropped and rebuilt from calculators first, then from each setter's
  // own ConnectInGraph.
  graph_->ClearConnections();
  for (const auto& calculator : calculators_) {
    TSTField* target = calculator->Target();
    if (!target) continue;
    for (TSTField* field : calculator->MakeChain()) {
      if (field != target) ConnectFields(field, target);
    }
  }
  for (const auto& setter : setters_) setter->ConnectInGraph();
}

void TSTFieldCollection::ConnectFields(TSTField* from, TSTField* to) {
  graph_->Connect(from->graphNode(), to->graphNode());
}

void TSTFieldCollection::Print(std::ostream& out) const {
  out << "Setters(" << setters_.size() << "):\n";
  for (const auto& setter : setters_) {
    setter->Print(out);
    out << '\n';
  }
  out << "--------\n";
  out << "Fields(" << fields_.size() << "):\n";
  for (const auto& field : fields_) {
    field->Print(out);
    out << '\n';
  }
  out << "--------\n";
  out << "FCalculators(" << calculators_.size() << "):\n";
  for (const auto& calculator : calculators_) {
    calculator->Print(out);
    out << '\n';
  }
  out << "========\n\n";
}

}  // namespace tarvex
