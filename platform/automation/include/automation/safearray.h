#pragma once
// SAFEARRAY: a one-dimensional array descriptor whose elements the array owns (VT_VARIANT,
// VT_BSTR, VT_DISPATCH, VT_UNKNOWN free what they hold; VT_I2, VT_I4, VT_R8, VT_BOOL, VT_ERROR are
// plain). A locked array can be read and written but not resized or destroyed.
#include <cstddef>
#include <cstdint>

#include "automation/types.h"

struct SAFEARRAYBOUND {
  std::uint32_t cElements;
  std::int32_t lLbound;
};

struct SAFEARRAY {
  std::uint16_t cDims;
  std::uint16_t fFeatures;
  std::uint32_t cbElements;
  std::uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

// fFeatures: what the elements are, so that freeing and copying know what they own.
inline constexpr std::uint16_t FADF_BSTR = 0x0100;
inline constexpr std::uint16_t FADF_UNKNOWN = 0x0200;
inline constexpr std::uint16_t FADF_DISPATCH = 0x0400;
inline constexpr std::uint16_t FADF_VARIANT = 0x0800;

static_assert(sizeof(SAFEARRAYBOUND) == 8);
static_assert(sizeof(SAFEARRAY) == 32);
static_assert(offsetof(SAFEARRAY, cLocks) == 8 && offsetof(SAFEARRAY, pvData) == 16 &&
              offsetof(SAFEARRAY, rgsabound) == 24);

extern "C" {
// Null for an unsupported element type, a bound past the int32 range, or no memory.
AUTOMATION_API SAFEARRAY* SafeArrayCreateVector(std::uint16_t type, std::int32_t lowerBound,
                                                std::uint32_t count);
// New element count and lower bound; dropped elements are freed, new ones start empty.
AUTOMATION_API HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* bound);
// `value` is a VARIANT* for VT_VARIANT, the BSTR itself for VT_BSTR, the interface pointer for
// VT_DISPATCH/VT_UNKNOWN, else the address of the value. The array stores its own copy.
AUTOMATION_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const std::int32_t* indices,
                                           const void* value);
// Copies an element out; the caller owns the copy. `value` need not be initialised.
AUTOMATION_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const std::int32_t* indices,
                                           void* value);
AUTOMATION_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, std::uint32_t dimension,
                                          std::int32_t* bound);
AUTOMATION_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, std::uint32_t dimension,
                                          std::int32_t* bound);
AUTOMATION_API HRESULT SafeArrayLock(SAFEARRAY* array);
AUTOMATION_API HRESULT SafeArrayUnlock(SAFEARRAY* array);  // E_UNEXPECTED when not locked
AUTOMATION_API HRESULT SafeArrayDestroy(SAFEARRAY* array);  // null allowed
}
