#include "rangeaccess/RangeAccess.h"

#include <new>

#include "automation/text.h"
#include "automation/variant.h"

namespace rangeaccess {
namespace {

// Address texts must not depend on the user's locale.
constexpr LCID kLocale = 0x0409;
constexpr std::int32_t kA1Style = 1;

VARIANT MakeVariant(VARTYPE type, std::int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = type;
  if (type == VT_BOOL)
    v.boolVal = static_cast<VARIANT_BOOL>(value);
  else
    v.lVal = value;
  return v;
}

// Built once at load; they own nothing, so unloading has nothing to clear.
const VARIANT kTrue = MakeVariant(VT_BOOL, VARIANT_TRUE);
const VARIANT kFalse = MakeVariant(VT_BOOL, VARIANT_FALSE);
const VARIANT kMissing = MakeVariant(VT_ERROR, DISP_E_PARAMNOTFOUND);

// One property read; frees whatever exception record the host filled in.
HRESULT GetProperty(IDispatch* object, DISPID member, VARIANT* args, std::uint32_t count,
                    VARIANT& result) {
  DISPPARAMS params{args, nullptr, count, 0};
  EXCEPINFO exception{};
  std::uint32_t argumentError = 0;
  VariantInit(&result);
  const HRESULT hr = object->Invoke(member, IID_NULL, kLocale, DISPATCH_PROPERTYGET, &params,
                                    &result, &exception, &argumentError);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  if (FAILED(hr)) VariantClear(&result);  // a failing host may still have written something
  return hr;
}

// Takes the object reference out of a result; anything else is released and gives null.
automation::InterfacePtr<IDispatch> TakeObject(VARIANT& result) {
  if (result.vt == VT_DISPATCH && result.pdispVal) {
    automation::InterfacePtr<IDispatch> object(result.pdispVal);
    VariantInit(&result);
    return object;
  }
  VariantClear(&result);
  return nullptr;
}

automation::InterfacePtr<IDispatch> RangeOf(IDispatch* sheet, std::string_view cell1,
                                            const std::string_view* cell2) {
  if (!sheet) return nullptr;
  try {
    automation::UniqueBstr first = automation::ToBstr(cell1);
    automation::UniqueBstr second = cell2 ? automation::ToBstr(*cell2) : nullptr;
    // Reverse order: the last argument comes first.
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    std::uint32_t count = 0;
    if (second) {
      args[count].vt = VT_BSTR;
      args[count++].bstrVal = second.get();
    }
    args[count].vt = VT_BSTR;
    args[count++].bstrVal = first.get();
    VARIANT result;
    if (FAILED(GetProperty(sheet, kDispidRange, args, count, result))) return nullptr;
    return TakeObject(result);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

AddressRead ReadAddress(IDispatch* range, bool rowAbsolute, bool columnAbsolute) {
  if (!range) return {};
  // RowAbsolute, ColumnAbsolute, ReferenceStyle, External, RelativeTo, passed last first.
  VARIANT args[5] = {kMissing, kMissing, MakeVariant(VT_I4, kA1Style),
                     columnAbsolute ? kTrue : kFalse, rowAbsolute ? kTrue : kFalse};
  VARIANT result;
  if (FAILED(GetProperty(range, kDispidAddress, args, 5, result))) return {kDeletedAddress, false};
  if (result.vt != VT_BSTR) {
    VariantClear(&result);
    return {kDeletedAddress, false};
  }
  AddressRead read{automation::ToUtf8(result.bstrVal), true};
  VariantClear(&result);
  return read;
}

automation::InterfacePtr<IDispatch> ReadParent(IDispatch* range) {
  if (!range) return nullptr;
  VARIANT result;
  if (FAILED(GetProperty(range, kDispidParent, nullptr, 0, result))) return nullptr;
  return TakeObject(result);
}

automation::InterfacePtr<IDispatch> WorksheetRange(IDispatch* sheet, std::string_view cell1) {
  return RangeOf(sheet, cell1, nullptr);
}

automation::InterfacePtr<IDispatch> WorksheetRange(IDispatch* sheet, std::string_view cell1,
                                                   std::string_view cell2) {
  return RangeOf(sheet, cell1, &cell2);
}

}  // namespace rangeaccess
