#pragma once
// Helpers shared by the library's own sources; not exported.
#include <cstdint>

#include "automation/bstr.h"
#include "automation/safearray.h"

namespace automation::detail {

// A BSTR holding `byteLength` bytes copied from `bytes` (zero-filled when `bytes` is null).
BSTR AllocBstrBytes(const void* bytes, std::uint32_t byteLength);
// A deep copy of `source` into a new array.
HRESULT CopySafeArray(const SAFEARRAY* source, SAFEARRAY** copy);

}  // namespace automation::detail
