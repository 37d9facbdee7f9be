/*
 * Implements one-dimensional SAFEARRAYs on the C heap as a descriptor plus a separate block of
 * count times cbElements bytes. fFeatures records whether elements own a VARIANT, a BSTR or an
 * interface reference, and FreeElements and CopyElement both branch on it, so that destroying,
 * copying, resizing and writing release or duplicate owned values the same way. cLocks blocks
 * resizing and destroying; each element access holds a temporary lock. Freed slots are zeroed, so
 * a later free sees null or VT_EMPTY and does nothing.
 */
#include <cstdlib>
#include <cstring>

#include "automation/dispatch.h"
#include "automation/safearray.h"
#include "automation/variant.h"
#include "internal.h"

namespace {

constexpr std::uint32_t kMaxLocks = 0xFFFF;
// Any of these bits means elements must be freed or duplicated; plain numeric arrays skip both
// steps.
constexpr std::uint16_t kOwningFeatures = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

struct ElementKind {
  std::uint16_t features;
  std::uint32_t size;
};

// Maps a VARTYPE to its feature bit and element width; for example, VT_R8 gives no owning bit and
// 8 bytes. Any other type, VT_EMPTY included, is refused.
bool KindOf(std::uint16_t type, ElementKind& kind) {
  switch (type) {
    case VT_VARIANT: kind = {FADF_VARIANT, sizeof(VARIANT)}; return true;
    case VT_BSTR: kind = {FADF_BSTR, sizeof(BSTR)}; return true;
    case VT_DISPATCH: kind = {FADF_DISPATCH, sizeof(IDispatch*)}; return true;
    case VT_UNKNOWN: kind = {FADF_UNKNOWN, sizeof(IUnknown*)}; return true;
    case VT_I2: kind = {0, sizeof(std::int16_t)}; return true;
    case VT_BOOL: kind = {0, sizeof(VARIANT_BOOL)}; return true;
    case VT_I4: kind = {0, sizeof(std::int32_t)}; return true;
    case VT_ERROR: kind = {0, sizeof(SCODE)}; return true;
    case VT_R8: kind = {0, sizeof(double)}; return true;
    default: return false;
  }
}

// The highest index, lowerBound + count - 1, is computed in 64 bits so it cannot wrap. A
// lowerBound of 2147483647 with count 2 gives 2147483648 and fails, while a count of 0 always
// passes.
bool BoundFits(std::int32_t lowerBound, std::uint32_t count) {
  return static_cast<std::int64_t>(lowerBound) + count - 1 <= INT32_MAX;
}

// Rejects null, more than one dimension, and a zero element size such as a zeroed descriptor has.
bool Valid(const SAFEARRAY* array) { return array && array->cDims == 1 && array->cbElements != 0; }

char* ElementAt(const SAFEARRAY* array, std::uint32_t position) {
  return static_cast<char*>(array->pvData) + std::size_t{position} * array->cbElements;
}

// Position of the element at `indices`, or false when it lies outside the array.
bool Locate(const SAFEARRAY* array, const std::int32_t* indices, std::uint32_t& position) {
  // Subtracting in 64 bits keeps index minus lower bound from overflowing. With lower bound -5 and
  // index 2 the position is 7, which is accepted only when the array has more than 7 elements.
  const std::int64_t offset =
      static_cast<std::int64_t>(indices[0]) - array->rgsabound[0].lLbound;
  if (offset < 0 || offset >= array->rgsabound[0].cElements) return false;
  position = static_cast<std::uint32_t>(offset);
  return true;
}

// VARIANT takes precedence over BSTR, and any other owning bit is treated as an interface pointer.
// Zeroing each slot after the free makes a second free a no-op.
void FreeElements(SAFEARRAY* array, std::uint32_t from, std::uint32_t to) {
  if (!(array->fFeatures & kOwningFeatures)) return;
  for (std::uint32_t i = from; i < to; ++i) {
    char* element = ElementAt(array, i);
    if (array->fFeatures & FADF_VARIANT) {
      VariantClear(reinterpret_cast<VARIANT*>(element));
    } else if (array->fFeatures & FADF_BSTR) {
      BSTR text;
      std::memcpy(&text, element, sizeof text);
      SysFreeString(text);
    } else {
      IUnknown* object;
      std::memcpy(&object, element, sizeof object);
      if (object) object->Release();
    }
    std::memset(element, 0, array->cbElements);
  }
}

// Copies one element from `from` into the uninitialised `to`, taking what it owns.
HRESULT CopyElement(std::uint16_t features, std::uint32_t size, const void* from, void* to) {
  if (features & FADF_VARIANT) {
    auto* target = static_cast<VARIANT*>(to);
    // VariantCopy clears its destination first, so the raw target must be initialised before the
    // copy.
    VariantInit(target);
    return VariantCopy(target, static_cast<const VARIANT*>(from));
  }
  if (features & FADF_BSTR) {
    BSTR text;
    std::memcpy(&text, from, sizeof text);
    // The copy keeps the byte length, so embedded zeros and an odd byte count survive; a null BSTR
    // stays null.
    BSTR copy = text ? automation::detail::AllocBstrBytes(text, SysStringByteLen(text)) : nullptr;
    if (text && !copy) return E_OUTOFMEMORY;
    std::memcpy(to, &copy, sizeof copy);
    return S_OK;
  }
  // An interface element gains one reference here and then falls through to the raw pointer copy
  // below.
  if (features & (FADF_DISPATCH | FADF_UNKNOWN)) {
    IUnknown* object;
    std::memcpy(&object, from, sizeof object);
    if (object) object->AddRef();
  }
  std::memcpy(to, from, size);
  return S_OK;
}

SAFEARRAY* NewArray(std::uint16_t features, std::uint32_t size, std::int32_t lowerBound,
                    std::uint32_t count) {
  // calloc starts cLocks at 0 and leaves owning slots null or VT_EMPTY, which is 0. A count of 0
  // leaves pvData null.
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!array) return nullptr;
  if (count) {
    array->pvData = std::calloc(count, size);
    if (!array->pvData) {
      std::free(array);
      return nullptr;
    }
  }
  array->cDims = 1;
  array->fFeatures = features;
  array->cbElements = size;
  array->rgsabound[0] = {count, lowerBound};
  return array;
}

// Keeps the array locked for the length of one element access, as a caller's lock would.
class AccessLock {
 public:
  // While the lock is held, a VariantClear or Release run on an element cannot redimension or
  // destroy this array, because both of those refuse a locked array.
  explicit AccessLock(SAFEARRAY* array) : array_(array) { ++array_->cLocks; }
  ~AccessLock() { --array_->cLocks; }
  AccessLock(const AccessLock&) = delete;
  AccessLock& operator=(const AccessLock&) = delete;

 private:
  SAFEARRAY* array_;
};

}  // namespace

namespace automation::detail {

// Locks are not carried over to the copy. If element i fails, destroying the target frees elements
// 0 to i-1 and finds the elements after i still zeroed.
HRESULT CopySafeArray(const SAFEARRAY* source, SAFEARRAY** copy) {
  *copy = nullptr;
  if (!Valid(source)) return E_INVALIDARG;
  const std::uint32_t count = source->rgsabound[0].cElements;
  SAFEARRAY* target = NewArray(source->fFeatures, source->cbElements,
                               source->rgsabound[0].lLbound, count);
  if (!target) return E_OUTOFMEMORY;
  for (std::uint32_t i = 0; i < count; ++i) {
    const HRESULT hr = CopyElement(source->fFeatures, source->cbElements, ElementAt(source, i),
                                   ElementAt(target, i));
    if (FAILED(hr)) {
      SafeArrayDestroy(target);
      return hr;
    }
  }
  *copy = target;
  return S_OK;
}

}  // namespace automation::detail

extern "C" {

SAFEARRAY* SafeArrayCreateVector(std::uint16_t type, std::int32_t lowerBound, std::uint32_t count) {
  ElementKind kind;
  if (!KindOf(type, kind) || !BoundFits(lowerBound, count)) return nullptr;
  return NewArray(kind.features, kind.size, lowerBound, count);
}

HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* bound) {
  if (!Valid(array) || !bound || !BoundFits(bound->lLbound, bound->cElements)) return E_INVALIDARG;
  // A lock must block resizing here because realloc may move pvData away from a reader that holds
  // the pointer.
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  const std::uint32_t oldCount = array->rgsabound[0].cElements;
  const std::uint32_t newCount = bound->cElements;
  if (newCount > oldCount) {
    void* grown = std::realloc(array->pvData, std::size_t{newCount} * array->cbElements);
    if (!grown) return E_OUTOFMEMORY;
    array->pvData = grown;
    // New slots are zeroed so that they start empty; a failed grow returns before the array is
    // touched.
    std::memset(ElementAt(array, oldCount), 0, std::size_t{newCount - oldCount} * array->cbElements);
  } else if (newCount < oldCount) {
    FreeElements(array, newCount, oldCount);
    if (newCount == 0) {
      std::free(array->pvData);
      array->pvData = nullptr;
    } else if (void* shrunk = std::realloc(array->pvData, std::size_t{newCount} * array->cbElements)) {
      array->pvData = shrunk;  // a failed shrink keeps the larger block, which is still valid
    }
  }
  // Both the count and the lower bound are replaced, while elements keep their positions. For
  // example, three elements at lower bound 1 redimensioned to {5, 0} become indices 0 to 2, and
  // indices 3 and 4 are empty.
  array->rgsabound[0] = *bound;
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const std::int32_t* indices, const void* value) {
  if (!Valid(array) || !indices) return E_INVALIDARG;
  std::uint32_t position;
  if (!Locate(array, indices, position)) return DISP_E_BADINDEX;
  AccessLock lock(array);
  char* element = ElementAt(array, position);
  if (array->fFeatures & FADF_VARIANT) {
    if (!value) return E_INVALIDARG;
    VARIANT copy;
    VariantInit(&copy);
    // The new value is copied before the old one is cleared, so a failed copy leaves the element
    // unchanged.
    const HRESULT hr = VariantCopy(&copy, static_cast<const VARIANT*>(value));
    if (FAILED(hr)) return hr;
    VariantClear(reinterpret_cast<VARIANT*>(element));
    std::memcpy(element, &copy, sizeof copy);
    return S_OK;
  }
  if (array->fFeatures & FADF_BSTR) {
    // The BSTR itself is passed, so a null value is the empty string.
    auto text = static_cast<BSTR>(const_cast<void*>(value));
    // Copying before freeing the old string keeps this correct when the value passed is the
    // element's own BSTR.
    BSTR copy = text ? automation::detail::AllocBstrBytes(text, SysStringByteLen(text)) : nullptr;
    if (text && !copy) return E_OUTOFMEMORY;
    FreeElements(array, position, position + 1);
    std::memcpy(element, &copy, sizeof copy);
    return S_OK;
  }
  if (array->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
    auto* object = static_cast<IUnknown*>(const_cast<void*>(value));
    // AddRef before releasing the old element keeps the object alive when it is stored again in
    // its own slot.
    if (object) object->AddRef();
    FreeElements(array, position, position + 1);
    std::memcpy(element, &object, sizeof object);
    return S_OK;
  }
  if (!value) return E_INVALIDARG;
  std::memcpy(element, value, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const std::int32_t* indices, void* value) {
  if (!Valid(array) || !indices || !value) return E_INVALIDARG;
  std::uint32_t position;
  if (!Locate(array, indices, position)) return DISP_E_BADINDEX;
  AccessLock lock(array);
  // The prior contents of value are overwritten, not freed.
  return CopyElement(array->fFeatures, array->cbElements, ElementAt(array, position), value);
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
  if (!Valid(array) || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
  if (!Valid(array) || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  // An empty array answers one below its lower bound, as Automation callers expect.
  *bound = static_cast<std::int32_t>(static_cast<std::int64_t>(array->rgsabound[0].lLbound) +
                                     array->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks >= kMaxLocks) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  if (array->pvData) FreeElements(array, 0, array->rgsabound[0].cElements);
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

}  // extern "C"
