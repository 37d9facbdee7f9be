#pragma once
// The field of a cell registered together with the spreadsheet's Range object of the cell. It
// follows its cell: a refresh reads the Range's current address. It also remembers the value
// last passed for the cell, to tell the workbook whether the cell needs writing.
#include <string>

#include "automation/dispatch.h"
#include "automation/variant.h"
#include "network/TSTField.h"

namespace tarvex {

class TSTRuntimeRangeField : public TSTRuntimeField {
 public:
  // Takes its own reference to `range` (which may be null).
  TSTRuntimeRangeField(TSTFieldCollection* owner, const TSTFieldID& id, std::string address, IDispatch* range);
  ~TSTRuntimeRangeField() override;

  std::unique_ptr<TSTField> Clone() const override;
  // The copy shares the Range (one more reference) and has not been asked about any value yet.
  TSTField* CloneInto(TSTFieldCollection& collection) const override;
  // Reads the Range's address. A new text moves the field (moved flag set); a failed read
  // releases the Range, the address becomes "#REF!" (or empty without a Range), answer false.
  bool RefreshAddress() override;
  bool IsAttached() const override { return range_ != nullptr; }
  // True (and remembered) when `value` differs in type or value from the last one passed.
  bool ValueChanged(const VARIANT& value) override;

  IDispatch* range() const { return range_; }

 private:
  void ReleaseRange();

  IDispatch* range_;
  VARIANT lastValue_;
};

}  // namespace tarvex
