/*
 * Converts between UTF-16 and UTF-8 without failing, turning malformed input into U+FFFD. Both
 * converters push units into a Sink that stores only what fits but counts everything, so a call
 * with a null buffer measures and a second call fills. AutomationBstrFromUtf8 uses exactly that
 * pair to size and then fill a new BSTR.
 */
#include "automation/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes code units while they fit and counts all of them, so one routine both measures and fills.
template <class Unit>
class Sink {
 public:
  // A null buffer forces capacity 0, so Put only counts.
  Sink(Unit* out, std::size_t capacity) : out_(out), capacity_(out ? capacity : 0) {}
  void Put(Unit unit) {
    if (count_ < capacity_) out_[count_] = unit;
    ++count_;
  }
  std::size_t Count() const { return count_; }

 private:
  Unit* out_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

// Encodes by range in 1 to 4 bytes; for example, U+00E9 gives C3 A9.
void PutUtf8(Sink<char>& sink, char32_t cp) {
  if (cp < 0x80) {
    sink.Put(static_cast<char>(cp));
  } else if (cp < 0x800) {
    sink.Put(static_cast<char>(0xC0 | (cp >> 6)));
    sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    sink.Put(static_cast<char>(0xE0 | (cp >> 12)));
    sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    sink.Put(static_cast<char>(0xF0 | (cp >> 18)));
    sink.Put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void PutUtf16(Sink<OLECHAR>& sink, char32_t cp) {
  if (cp < 0x10000) {
    sink.Put(static_cast<OLECHAR>(cp));
  } else {
    cp -= 0x10000;
    sink.Put(static_cast<OLECHAR>(0xD800 | (cp >> 10)));
    sink.Put(static_cast<OLECHAR>(0xDC00 | (cp & 0x3FF)));
  }
}

}  // namespace

extern "C" {

std::size_t AutomationUtf16ToUtf8(const OLECHAR* text, std::size_t length, char* out,
                                  std::size_t capacity) {
  Sink<char> sink(out, capacity);
  if (!text) return 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    char32_t cp = c;
    // A pair combines only when the low half follows within length, so D83D DE00 gives U+1F600. A
    // lone or reversed surrogate becomes U+FFFD, which is three UTF-8 bytes.
    if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
      cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      cp = kReplacement;
    }
    PutUtf8(sink, cp);
  }
  return sink.Count();
}

// Each maximal ill-formed subsequence becomes one U+FFFD, the way Unicode recommends, so that the
// valid text around a damaged byte survives unchanged.
std::size_t AutomationUtf8ToUtf16(const char* text, std::size_t length, OLECHAR* out,
                                  std::size_t capacity) {
  Sink<OLECHAR> sink(out, capacity);
  if (!text) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i++];
    if (lead < 0x80) {
      sink.Put(lead);
      continue;
    }
    int trailing = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trailing = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trailing = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trailing = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      // Leads C0, C1, F5 to FF and bare continuation bytes each give one U+FFFD.
      sink.Put(static_cast<OLECHAR>(kReplacement));
      continue;
    }
    int taken = 0;
    // A byte that breaks the sequence is not consumed, so it is read again as the next lead: E2 82
    // 41 gives U+FFFD, then 'A'.
    while (taken < trailing && i < length && bytes[i] >= low && bytes[i] <= high) {
      cp = (cp << 6) | (bytes[i] & 0x3F);
      ++i;
      ++taken;
      low = 0x80;
      high = 0xBF;
    }
    PutUtf16(sink, taken == trailing ? cp : kReplacement);
  }
  return sink.Count();
}

HRESULT AutomationBstrFromUtf8(const char* text, std::size_t length, BSTR* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  // Null text is allowed only with length 0, which yields an empty but non-null BSTR.
  if (!text && length != 0) return E_INVALIDARG;
  const std::size_t units = AutomationUtf8ToUtf16(text, length, nullptr, 0);
  if (units > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  BSTR bstr = SysAllocStringLen(nullptr, static_cast<std::uint32_t>(units));
  if (!bstr) return E_OUTOFMEMORY;
  // The second pass writes exactly the measured units into the zero-filled string.
  AutomationUtf8ToUtf16(text, length, bstr, units);
  *result = bstr;
  return S_OK;
}

}  // extern "C"
