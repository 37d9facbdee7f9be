/*
 * Implements VariantInit, VariantClear, VariantCopy and VariantChangeType for a fixed set of
 * types: empty, null, 16- and 32-bit integers, doubles, error codes, booleans, BSTR text,
 * IDispatch and IUnknown pointers, any array and any by-reference variant. Clearing and copying
 * free or duplicate what a variant owns (strings, safe arrays, interface references), while
 * by-reference variants own nothing. A type change runs in three steps. Dereference reads through
 * one level of VT_BYREF into a view that owns nothing, Convert builds a new owned result from that
 * view, and only then is the destination cleared and overwritten, so converting a variant onto
 * itself works.
 */
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "automation/dispatch.h"
#include "automation/safearray.h"
#include "automation/text.h"
#include "automation/variant.h"
#include "internal.h"

namespace {

// Types whose value sits wholly inside the VARIANT, so clearing or copying needs no freeing or
// duplication.
bool IsPlainType(VARTYPE type) {
  switch (type) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R8: case VT_ERROR: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// Whether this library knows what a variant of `type` holds and owns.
bool IsKnownType(VARTYPE type) {
  // Any by-reference or array variant passes here, whatever its element type.
  if (type & VT_BYREF) return true;
  if (type & VT_ARRAY) return true;
  return IsPlainType(type) || type == VT_BSTR || type == VT_DISPATCH || type == VT_UNKNOWN;
}

// The value a VT_BYREF variant points at, as a plain variant that owns nothing.
HRESULT Dereference(const VARIANT& source, VARIANT& value) {
  // Starting from a bitwise copy means a non-reference source comes back unchanged, and value
  // shares, without owning, any string or object it holds.
  value = source;
  if (!(source.vt & VT_BYREF)) return S_OK;
  if (!source.byref) return E_INVALIDARG;
  // Strips VT_BYREF, so VT_BYREF|VT_BSTR reads the pointed-to BSTR as plain VT_BSTR; strings and
  // interface pointers are copied without allocation or AddRef, so the caller must never clear
  // value.
  value.vt = source.vt & ~VT_BYREF;
  switch (value.vt) {
    case VT_I2: value.iVal = *source.piVal; return S_OK;
    case VT_I4: case VT_ERROR: value.lVal = *source.plVal; return S_OK;
    case VT_R8: value.dblVal = *source.pdblVal; return S_OK;
    case VT_BOOL: value.boolVal = *source.pboolVal; return S_OK;
    case VT_BSTR: value.bstrVal = *source.pbstrVal; return S_OK;
    case VT_DISPATCH: value.pdispVal = *source.ppdispVal; return S_OK;
    case VT_VARIANT:
      // Only one level of indirection is followed, so a VT_VARIANT reference pointing at another
      // reference is refused.
      if (source.pvarVal->vt & VT_BYREF) return DISP_E_TYPEMISMATCH;
      value = *source.pvarVal;
      return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Drops ASCII whitespace from both ends, so " 17 " becomes "17"; empty or all-whitespace text
// gives an empty view.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// ASCII-only case folding that adds 32 to A through Z; every other byte, including UTF-8
// sequences, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// After trimming, the text may start with one '+', and from_chars must then consume all the rest.
// "2.5e1" gives 25, "B7" and "" give DISP_E_TYPEMISMATCH, and a magnitude beyond double gives
// DISP_E_OVERFLOW.
HRESULT ParseNumber(BSTR text, double& number) {
  const std::string utf8 = automation::ToUtf8(text);
  std::string_view digits = Trim(utf8);
  // from_chars does not accept a leading '+', so it is removed here first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) ||
                          digits.front() == '-' || digits.front() == '.'))
    return DISP_E_TYPEMISMATCH;  // keeps "inf" and "nan" out
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (error != std::errc() || end != digits.data() + digits.size()) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// The source as a number, for every target but text.
HRESULT AsNumber(const VARIANT& value, double& number) {
  switch (value.vt) {
    case VT_EMPTY: number = 0; return S_OK;
    case VT_I2: number = value.iVal; return S_OK;
    case VT_I4: number = value.lVal; return S_OK;
    case VT_R8: number = value.dblVal; return S_OK;
    // Any non-zero boolVal counts as true and maps to -1, the value of VARIANT_TRUE, not 1.
    case VT_BOOL: number = value.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: return ParseNumber(value.bstrVal, number);
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT AsInteger(const VARIANT& value, double low, double high, double& integer) {
  double number;
  if (const HRESULT hr = AsNumber(value, number); FAILED(hr)) return hr;
  // Example: 2.5 gives 2 and 3.5 gives 4. A NaN stays NaN and fails both comparisons below, so it
  // reports DISP_E_OVERFLOW, as does 40000 against the I2 range.
  integer = std::nearbyint(number);  // round half to even under the default rounding mode
  if (!(integer >= low && integer <= high)) return DISP_E_OVERFLOW;
  return S_OK;
}

HRESULT MakeText(std::string_view text, BSTR& result) {
  return AutomationBstrFromUtf8(text.data(), text.size(), &result);
}

HRESULT AsText(const VARIANT& value, BSTR& result) {
  // 32 bytes hold the text of any 32-bit integer or any shortest-form double.
  char buffer[32];
  std::to_chars_result written{};
  switch (value.vt) {
    case VT_EMPTY: return MakeText({}, result);
    case VT_BOOL: return MakeText(value.boolVal ? "True" : "False", result);
    case VT_BSTR:
      // Text is duplicated byte for byte, so an odd byte length or embedded zeros survive; a null
      // BSTR becomes a new empty string, so success never yields null.
      result = value.bstrVal ? automation::detail::AllocBstrBytes(value.bstrVal,
                                                                  SysStringByteLen(value.bstrVal))
                             : SysAllocStringLen(nullptr, 0);
      return result ? S_OK : E_OUTOFMEMORY;
    case VT_I2: written = std::to_chars(buffer, buffer + sizeof buffer, value.iVal); break;
    case VT_I4: written = std::to_chars(buffer, buffer + sizeof buffer, value.lVal); break;
    // to_chars with no format writes the shortest text that reads back to the same double, e.g.
    // 0.1 gives "0.1".
    case VT_R8:
      // Negative zero reads as plain 0, as the workbook writes it.
      written = std::to_chars(buffer, buffer + sizeof buffer, value.dblVal == 0 ? 0.0 : value.dblVal);
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  return MakeText(std::string_view(buffer, written.ptr - buffer), result);
}

// Builds a new, owned result of the target type from a source view that owns nothing, and leaves
// the source unchanged; result.vt is set only on success, so after a failure result is empty and
// holds nothing to free.
HRESULT Convert(const VARIANT& value, VARTYPE type, VARIANT& result) {
  VariantInit(&result);
  double number;
  HRESULT hr = S_OK;
  switch (type) {
    // An empty target ignores the source and yields VT_EMPTY.
    case VT_EMPTY:
      break;
    case VT_I2:
      hr = AsInteger(value, INT16_MIN, INT16_MAX, number);
      result.iVal = static_cast<std::int16_t>(number);
      break;
    case VT_I4:
      hr = AsInteger(value, INT32_MIN, INT32_MAX, number);
      result.lVal = static_cast<std::int32_t>(number);
      break;
    case VT_R8:
      hr = AsNumber(value, number);
      result.dblVal = number;
      break;
    case VT_BOOL:
      // Text first tries the words true and false, trimmed and in any case, so "TRUE" gives
      // VARIANT_TRUE; other text falls through to the numeric path, where "0" gives false and any
      // other number gives true.
      if (value.vt == VT_BSTR) {
        const std::string text = automation::ToUtf8(value.bstrVal);
        const std::string_view word = Trim(text);
        if (EqualsIgnoringCase(word, "true") || EqualsIgnoringCase(word, "false")) {
          result.boolVal = EqualsIgnoringCase(word, "true") ? VARIANT_TRUE : VARIANT_FALSE;
          break;
        }
      }
      hr = AsNumber(value, number);
      result.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_BSTR:
      hr = AsText(value, result.bstrVal);
      break;
    default:
      // Returns before result.vt is set, so result is still the empty variant from VariantInit.
      return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) return hr;
  result.vt = type;
  return S_OK;
}

}  // namespace

extern "C" {

void VariantInit(VARIANT* v) {
  // All-zero bytes make vt VT_EMPTY and clear every union member; a null pointer is ignored.
  if (v) std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  const VARTYPE type = v->vt;
  // Unknown types are refused before anything is touched, so the variant keeps its value.
  if (!IsKnownType(type)) return DISP_E_BADVARTYPE;
  // By-reference variants point at storage owned elsewhere, so nothing is freed for them.
  if (!(type & VT_BYREF)) {
    if (type & VT_ARRAY) {
      // A locked array makes this fail, and the early return keeps vt and parray, so the caller
      // can unlock and clear again.
      if (const HRESULT hr = SafeArrayDestroy(v->parray); FAILED(hr)) return hr;
    } else if (type == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((type == VT_DISPATCH || type == VT_UNKNOWN) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (!dest || !source) return E_INVALIDARG;
  // Without this, clearing dest below would free the very value about to be copied.
  if (dest == source) return S_OK;
  const VARTYPE type = source->vt;
  if (!IsKnownType(type)) return DISP_E_BADVARTYPE;
  // dest is cleared before copying, so any failure after this point leaves dest empty rather than
  // holding its old value.
  if (const HRESULT hr = VariantClear(dest); FAILED(hr)) return hr;
  // Only owned arrays are duplicated; a by-reference array falls through to the shallow copy, and
  // a null parray copies as null.
  if ((type & VT_ARRAY) && !(type & VT_BYREF)) {
    SAFEARRAY* copy = nullptr;
    if (source->parray) {
      if (const HRESULT hr = automation::detail::CopySafeArray(source->parray, &copy); FAILED(hr))
        return hr;
    }
    dest->vt = type;
    dest->parray = copy;
    return S_OK;
  }
  // A null BSTR has nothing to duplicate and falls through to the bitwise copy.
  if (type == VT_BSTR && source->bstrVal) {
    BSTR copy = automation::detail::AllocBstrBytes(source->bstrVal, SysStringByteLen(source->bstrVal));
    if (!copy) return E_OUTOFMEMORY;
    dest->vt = VT_BSTR;
    dest->bstrVal = copy;
    return S_OK;
  }
  *dest = *source;
  // The copy takes its own reference, which VariantClear on dest later releases.
  if ((type == VT_DISPATCH || type == VT_UNKNOWN) && dest->punkVal) dest->punkVal->AddRef();
  return S_OK;
}

// The flags argument is accepted and ignored.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, std::uint16_t /*flags*/,
                          VARTYPE type) {
  if (!dest || !source) return E_INVALIDARG;
  // A same-type request needs only a deep copy, and done in place it is a no-op; this also covers
  // a by-reference source asked for its own by-reference type.
  if (type == source->vt) {
    if (dest == source) return S_OK;
    return VariantCopy(dest, source);
  }
  VARIANT value;
  if (const HRESULT hr = Dereference(*source, value); FAILED(hr)) return hr;
  VARIANT result;
  // Converting into a temporary first matters when dest and source are the same variant, because
  // value still points into source and clearing first would free what it reads. A failed
  // conversion leaves dest unchanged.
  if (const HRESULT hr = Convert(value, type, result); FAILED(hr)) return hr;
  // If dest cannot be cleared, for instance because it holds a locked array, the new result is
  // freed and dest keeps its old value.
  if (const HRESULT hr = VariantClear(dest); FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

}  // extern "C"
