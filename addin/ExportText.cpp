/*
 * Converts export arguments and results between UTF-8 text and automation VARIANTs and SAFEARRAYs.
 * Each new BSTR is held in a unique handle until a VARIANT or an array element takes ownership of
 * it.
 */
#include "addin/ExportText.h"

#include <memory>
#include <new>

namespace tarvex::exports {

bool HoldsString(const VARIANT* value) { return value && value->vt == VT_BSTR; }

std::string TextArgument(const VARIANT* value) {
  return HoldsString(value) ? automation::ToUtf8(value->bstrVal) : std::string();
}

namespace {

void Store(VARIANT* result, automation::UniqueBstr text) {
  if (FAILED(VariantClear(result))) return;  // the new text goes with `text`
  result->vt = VT_BSTR;
  result->bstrVal = text.release();
}

struct ArrayDestroy {
  void operator()(SAFEARRAY* array) const noexcept {
    // Unlocks before destroying because SafeArrayDestroy refuses a locked array.
    SafeArrayUnlock(array);
    SafeArrayDestroy(array);
  }
};

}  // namespace

void StoreText(VARIANT* result, std::string_view text) {
  if (!result) return;
  Store(result, automation::ToBstr(text));
}

void StoreMissingText(VARIANT* result) {
  if (!result) return;
  Store(result, nullptr);
}

SAFEARRAY* NewLineArray(const std::vector<std::string_view>& lines) {
  // The element count is passed as 32 bits, so a larger vector cannot become an array.
  if (lines.size() > UINT32_MAX) throw std::bad_alloc();
  SAFEARRAY* raw = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<std::uint32_t>(lines.size()));
  if (!raw || FAILED(SafeArrayLock(raw))) {
    SafeArrayDestroy(raw);
    throw std::bad_alloc();
  }
  std::unique_ptr<SAFEARRAY, ArrayDestroy> array(raw);
  auto* elements = static_cast<VARIANT*>(raw->pvData);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Written in place: the array's elements start empty, and a copy through PutElement would
    // allocate every string twice.
    elements[i].bstrVal = automation::ToBstr(lines[i]).release();
    // vt is set only after the BSTR exists, so a throw from ToBstr leaves this element VT_EMPTY
    // and the destroyer frees only the strings already written.
    elements[i].vt = VT_BSTR;
  }
  SafeArrayUnlock(raw);
  return array.release();
}

}  // namespace tarvex::exports
