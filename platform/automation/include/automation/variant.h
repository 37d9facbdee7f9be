#pragma once
// VARIANT: a 24-byte tagged value. The tag says what the 16-byte union holds and what the variant
// owns: a BSTR, one interface reference or a SAFEARRAY (VT_ARRAY). VT_BYREF variants own nothing.
#include <cstddef>
#include <cstdint>

#include "automation/bstr.h"
#include "automation/types.h"

class IUnknown;
class IDispatch;
struct SAFEARRAY;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  std::uint16_t wReserved1;
  std::uint16_t wReserved2;
  std::uint16_t wReserved3;
  union {
    std::int64_t llVal;
    std::int32_t lVal;
    std::int16_t iVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    VARIANT* pvarVal;
    BSTR* pbstrVal;
    std::int16_t* piVal;
    std::int32_t* plVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    IDispatch** ppdispVal;
    void* byref;
    std::uint8_t reserved[16];
  };
};
using VARIANTARG = VARIANT;

static_assert(sizeof(VARIANT) == 24);
static_assert(offsetof(VARIANT, vt) == 0);
static_assert(offsetof(VARIANT, llVal) == 8);

// Flags of VariantChangeType.
inline constexpr std::uint16_t VARIANT_NOVALUEPROP = 0x1;
inline constexpr std::uint16_t VARIANT_ALPHABOOL = 0x2;

extern "C" {
AUTOMATION_API void VariantInit(VARIANT* v);
// Frees what the variant owns and leaves it VT_EMPTY. A locked array stays (DISP_E_ARRAYISLOCKED).
AUTOMATION_API HRESULT VariantClear(VARIANT* v);
// Clears `dest` (which must be initialised), then copies `source` deeply: a new BSTR, one more
// interface reference, a new array. A VT_BYREF source is copied as the reference it is.
AUTOMATION_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// Coerces among VT_EMPTY, VT_I2, VT_I4, VT_R8, VT_BOOL and VT_BSTR (a VT_BYREF source is read
// through). Numbers become text in the shortest form that reads back the same; a boolean becomes
// "True" or "False"; text becomes a number when it reads wholly as one ("True"/"False" for a
// boolean too). Integers round half to even; out of range answers DISP_E_OVERFLOW, text that is no
// number DISP_E_TYPEMISMATCH. `dest` must be initialised and may be `source`; on failure it is
// left unchanged. Objects are not asked for their default value (DISP_E_TYPEMISMATCH).
AUTOMATION_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, std::uint16_t flags,
                                         VARTYPE type);
}
