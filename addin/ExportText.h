#pragma once
// The argument and result forms shared by the exports. Texts are UTF-8 inside the library and
// BSTRs (UTF-16) in VARIANTs outside; lone surrogates become U+FFFD. Only a VT_BSTR variant holds
// a string: any other variant (and a null pointer or a null BSTR) reads as the empty text, so a
// wrongly typed argument can never be taken for a pointer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation.h"

namespace tarvex::exports {

bool HoldsString(const VARIANT* value);
std::string TextArgument(const VARIANT* value);

// Clears the caller's VARIANT (freeing what it held), then stores a new BSTR of `text`. A null
// `result` is skipped; a VARIANT that cannot be cleared (a locked array) is left as it is.
void StoreText(VARIANT* result, std::string_view text);
// The same with a null BSTR: the form of a text that is absent rather than empty.
void StoreMissingText(VARIANT* result);

// A new one-dimensional array of VT_VARIANT, lower bound 0, element i a VT_BSTR of lines[i].
// Throws std::bad_alloc when it cannot be made (nothing is left allocated then).
SAFEARRAY* NewLineArray(const std::vector<std::string_view>& lines);

// Runs an export body so that no exception crosses the export boundary: a failure answers
// `fallback` (the body's results already stored stay, none is left half-made).
template <class Result, class Body>
Result Guarded(Result fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace tarvex::exports
