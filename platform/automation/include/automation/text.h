#pragma once
// Conversion between BSTR/UTF-16 and the system's 8-bit text, which is UTF-8 whatever the locale.
// Malformed input never fails: a lone surrogate, or a byte sequence that is not UTF-8, becomes
// U+FFFD. The C functions measure and fill in one call: they answer the length the whole
// conversion needs and write at most `capacity` units (no terminator is added).
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "automation/bstr.h"
#include "automation/types.h"

extern "C" {
AUTOMATION_API std::size_t AutomationUtf16ToUtf8(const OLECHAR* text, std::size_t length,
                                                 char* out, std::size_t capacity);
AUTOMATION_API std::size_t AutomationUtf8ToUtf16(const char* text, std::size_t length,
                                                 OLECHAR* out, std::size_t capacity);
// A new BSTR holding the UTF-8 text; E_OUTOFMEMORY (and null) when it cannot be made.
AUTOMATION_API HRESULT AutomationBstrFromUtf8(const char* text, std::size_t length, BSTR* result);
}

namespace automation {

inline std::string ToUtf8(std::u16string_view text) {
  std::string out(AutomationUtf16ToUtf8(text.data(), text.size(), nullptr, 0), '\0');
  AutomationUtf16ToUtf8(text.data(), text.size(), out.data(), out.size());
  return out;
}

inline std::string ToUtf8(BSTR text) { return ToUtf8(std::u16string_view(text, SysStringLen(text))); }

inline std::u16string ToUtf16(std::string_view text) {
  std::u16string out(AutomationUtf8ToUtf16(text.data(), text.size(), nullptr, 0), u'\0');
  AutomationUtf8ToUtf16(text.data(), text.size(), out.data(), out.size());
  return out;
}

struct BstrFree {
  void operator()(BSTR text) const noexcept { SysFreeString(text); }
};
using UniqueBstr = std::unique_ptr<OLECHAR, BstrFree>;

// Throws std::bad_alloc when the string cannot be made; the empty text gives an empty, non-null BSTR.
inline UniqueBstr ToBstr(std::string_view text) {
  BSTR result = nullptr;
  if (FAILED(AutomationBstrFromUtf8(text.data(), text.size(), &result))) throw std::bad_alloc();
  return UniqueBstr(result);
}

}  // namespace automation
