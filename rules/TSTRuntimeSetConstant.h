#pragma once
// The constant a user typed into a cell. It sets its text with status Set, never overriding a
// value that something else already gave the cell.
#include <string>

#include "network/TSTFieldID.h"
#include "rules/TSTSetter.h"

namespace tarvex {

class TSTRuntimeSetConstant : public TSTSetConstant {
 public:
  TSTRuntimeSetConstant(TSTFieldCollection* collection, TSTField* target, std::string value, std::int32_t priority);

  bool Fire() override;
  void Reset() override;
  bool Targets(const TSTField* field) const override { return field == target_; }
  const TSTFieldID& TargetId() const override;
  std::string ComputeValue() override { return value_; }
  TSTField* Target() const override { return target_; }
  TSTField* CountedTarget() const override { return target_; }
  TSTSetter* CloneInto(TSTFieldCollection& collection) const override;
  // "{id}RuntimeSetConst <Set> A1(5)[5](number of calcs: 0)"
  void Print(std::ostream& out) const override;

  const std::string& value() const { return value_; }

 private:
  void Report(bool success, std::string_view expression, std::string_view newValue, std::string_view oldValue,
              std::string_view message) const;

  std::string value_;
  TSTField* target_;
};

}  // namespace tarvex
