/*
 * Implements the field of a cell registered with its spreadsheet Range. The field holds its own
 * counted reference on the Range and drops it on destruction or when a read of the address fails.
 * It also keeps a private copy of the last VARIANT passed to ValueChanged, so the workbook can
 * skip writing a cell whose value is unchanged.
 */
#include "network/TSTRuntimeRangeField.h"

#include <cstring>

#include "automation/bstr.h"
#include "network/TSTFieldCollection.h"
#include "rangeaccess/RangeAccess.h"

namespace tarvex {
namespace {

// The missing-parameter error starts the cache, so the first ValueChanged answers true for any
// value except that same error.
void SetMissing(VARIANT& v) {
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
}

bool SameValue(const VARIANT& a, const VARIANT& b) {
  // Values of different types always differ: VT_I4 1 and VT_R8 1.0 count as changed.
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BSTR: {
      const std::uint32_t n = SysStringLen(a.bstrVal);
      // Strings compare by length, then raw characters, so two empty strings are equal without a
      // memcmp.
      return n == SysStringLen(b.bstrVal) && (n == 0 || std::memcmp(a.bstrVal, b.bstrVal, n * sizeof(OLECHAR)) == 0);
    }
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_I4: return a.lVal == b.lVal;
    case VT_I2: return a.iVal == b.iVal;
    case VT_BOOL: return a.boolVal == b.boolVal;
    case VT_ERROR: return a.scode == b.scode;
    // Any other type compares the union's 64-bit integer member.
    default: return a.llVal == b.llVal;
  }
}

}  // namespace

TSTRuntimeRangeField::TSTRuntimeRangeField(TSTFieldCollection* owner, const TSTFieldID& id, std::string address,
                                           IDispatch* range)
    : TSTRuntimeField(owner, id, std::move(address)), range_(range) {
  if (range_) range_->AddRef();
  SetMissing(lastValue_);
}

TSTRuntimeRangeField::~TSTRuntimeRangeField() {
  ReleaseRange();
  VariantClear(&lastValue_);
}

void TSTRuntimeRangeField::ReleaseRange() {
  if (range_) range_->Release();
  range_ = nullptr;
}

std::unique_ptr<TSTField> TSTRuntimeRangeField::Clone() const {
  // The constructor takes the copy's own Range reference; the remaining state, including the
  // cached value, is copied after it.
  auto copy = std::make_unique<TSTRuntimeRangeField>(owner(), id(), address(), range_);
  copy->SetStatus(status());
  copy->SetCalcsCount(calcsCount());
  copy->StoreValue(value(), status());
  copy->SetMoved(moved());
  VariantCopy(&copy->lastValue_, &lastValue_);
  return copy;
}

TSTField* TSTRuntimeRangeField::CloneInto(TSTFieldCollection& collection) const {
  return collection.AddField(std::make_unique<TSTRuntimeRangeField>(&collection, id(), address(), range_));
}

bool TSTRuntimeRangeField::RefreshAddress() {
  const auto read = rangeaccess::ReadAddress(range_);
  if (read.ok) {
    if (read.text != address()) {
      SetMoved(true);
      SetAddress(read.text);
    }
    return true;
  }
  // Once released, IsAttached answers false, which is how RefreshMap knows to drop this field and
  // its rules.
  ReleaseRange();
  SetAddress(read.text);
  return false;
}

bool TSTRuntimeRangeField::ValueChanged(const VARIANT& value) {
  if (SameValue(value, lastValue_)) return false;
  VARIANT copy;
  VariantInit(&copy);
  // If the copy fails, the old cache is kept, so a repeat of the same value answers true again.
  if (VariantCopy(&copy, &value) != S_OK) return true;
  VariantClear(&lastValue_);
  // The copy's contents now belong to lastValue_, so the copy is not cleared.
  lastValue_ = copy;
  return true;
}

}  // namespace tarvex
