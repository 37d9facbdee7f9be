/*
 * Implements the constant setter. Fire writes the typed text into a Clear target with status Set
 * and reports the result. Reset returns the target to Clear, and CloneInto rebuilds the setter in
 * another collection by target id.
 */
#include "rules/TSTRuntimeSetConstant.h"

#include <ostream>

#include "network/TSTFieldCollection.h"

namespace tarvex {

TSTRuntimeSetConstant::TSTRuntimeSetConstant(TSTFieldCollection* collection, TSTField* target, std::string value,
                                             std::int32_t priority)
    : TSTSetConstant(collection, priority), value_(std::move(value)), target_(target) {}

const TSTFieldID& TSTRuntimeSetConstant::TargetId() const { return target_->id(); }

void TSTRuntimeSetConstant::Report(bool success, std::string_view expression, std::string_view newValue,
                                   std::string_view oldValue, std::string_view message) const {
  if (!collection()->IsReporting()) return;
  collection()->AddReportLine(success, target_->address(), "ConSetter", expression, newValue, oldValue, message);
}

bool TSTRuntimeSetConstant::Fire() {
  // A target that already holds a value counts as a failure, even when that value matches value_.
  if (target_->status() != TSTCode::Clear) {
    Report(false, "", value_, target_->value(), "already set");
    return false;
  }
  if (target_->SetValue(value_, TSTCode::Set)) {
    Report(true, "", value_, "", "on clear field");
    return true;
  }
  // When SetValue refuses, the target goes back to Clear before the failure is reported.
  target_->SetStatus(TSTCode::Clear);
  Report(false, "", value_, "", "cannot set");
  return false;
}

void TSTRuntimeSetConstant::Reset() {
  target_->SetStatus(TSTCode::Clear);
  // value_ goes in the report's expression column, and the target's kept text goes in as the old
  // value.
  Report(false, value_, "", target_->value(), "resetting");
}

TSTSetter* TSTRuntimeSetConstant::CloneInto(TSTFieldCollection& collection) const {
  TSTField* target = collection.FindFieldById(target_->id());
  // With no field of the same id in collection there is no clone, and nullptr is returned.
  if (!target) return nullptr;
  return collection.AdoptSetter(std::make_unique<TSTRuntimeSetConstant>(&collection, target, value_, priority()));
}

void TSTRuntimeSetConstant::Print(std::ostream& out) const {
  TSTSetter::Print(out);
  out << "RuntimeSetConst ";
  target_->Print(out);
  out << '[' << value_ << "](number of calcs: " << target_->calcsCount() << ')';
}

}  // namespace tarvex
