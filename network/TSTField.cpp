#include "network/TSTField.h"

#include <ostream>
#include <vector>

#include "network/TSTFieldCollection.h"
#include "rules/TSTCalculator.h"

namespace tarvex {

TSTField::TSTField(TSTFieldCollection* owner, const TSTFieldID& id) : owner_(owner), id_(id) {}

TSTField::~TSTField() = default;

void TSTField::Print(std::ostream& out) const { out << '<' << status_.name() << '>'; }

std::ostream& operator<<(std::ostream& out, const TSTField& field) {
  field.Print(out);
  return out;
}

bool TSTField::FireDependents() {
  // Each frame is a field whose dependents are being fired and the next one to fire. A calculator
  // that sets its Clear target pushes the target, so its dependents fire before the calculator's
  // siblings, as in the recursive formulation; the first disagreement fails every frame at once.
  struct Frame {
    TSTField* field;
    std::size_t next;
  };
  std::vector<Frame> stack;
  stack.push_back({this, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const auto& dependents = top.field->dependents_.items();
    if (top.next >= dependents.size()) {
      stack.pop_back();
      continue;
    }
    TSTCalculator* calculator = dependents[top.next++];
    switch (calculator->FireStep()) {
      case FireOutcome::Agreed: break;
      case FireOutcome::Disagreed: return false;
      case FireOutcome::SetTarget: stack.push_back({calculator->Target(), 0}); break;
    }
  }
  return true;
}

TSTRuntimeField::TSTRuntimeField(TSTFieldCollection* owner, const TSTFieldID& id, std::string address)
    : TSTField(owner, id), address_(std::move(address)) {}

std::unique_ptr<TSTField> TSTRuntimeField::Clone() const {
  auto copy = std::make_unique<TSTRuntimeField>(owner(), id(), address_);
  copy->SetStatus(status());
  copy->SetCalcsCount(calcsCount());
  copy->value_ = value_;
  copy->moved_ = moved_;
  return copy;
}

TSTField* TSTRuntimeField::CloneInto(TSTFieldCollection& collection) const {
  return collection.AddField(std::make_unique<TSTRuntimeField>(&collection, id(), address_));
}

void TSTRuntimeField::Print(std::ostream& out) const {
  TSTField::Print(out);
  out << ' ' << address_ << '(' << value_ << ')';
}

bool TSTRuntimeField::SetValue(std::string value, TSTCode status) {
  StoreValue(std::move(value), status);
  return FireDependents();
}

}  // namespace tarvex
