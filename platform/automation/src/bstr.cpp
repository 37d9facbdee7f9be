#include <cstdlib>
#include <cstring>

#include "automation/bstr.h"
#include "internal.h"

namespace {

constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);
// Room for the length prefix and the terminator must stay within the 32-bit length.
constexpr std::uint32_t kMaxBytes = 0xFFFFFFFFu - 16;

std::uint32_t StoredByteLength(BSTR text) {
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - kPrefixBytes, sizeof bytes);
  return bytes;
}

}  // namespace

namespace automation::detail {

BSTR AllocBstrBytes(const void* bytes, std::uint32_t byteLength) {
  if (byteLength > kMaxBytes) return nullptr;
  // Two terminating zero bytes, plus one more so that an odd byte length still ends in a 0 char16.
  auto* block = static_cast<char*>(std::malloc(kPrefixBytes + byteLength + 3));
  if (!block) return nullptr;
  std::memcpy(block, &byteLength, kPrefixBytes);
  char* text = block + kPrefixBytes;
  if (bytes)
    std::memcpy(text, bytes, byteLength);
  else
    std::memset(text, 0, byteLength);
  std::memset(text + byteLength, 0, 3);
  return reinterpret_cast<BSTR>(text);
}

}  // namespace automation::detail

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  if (length > kMaxBytes / 2) return nullptr;
  return SysAllocStringLen(text, static_cast<std::uint32_t>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) {
  if (length > kMaxBytes / 2) return nullptr;
  return automation::detail::AllocBstrBytes(text, length * 2);
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<char*>(text) - kPrefixBytes);
}

std::uint32_t SysStringLen(BSTR text) { return text ? StoredByteLength(text) / 2 : 0; }

std::uint32_t SysStringByteLen(BSTR text) { return text ? StoredByteLength(text) : 0; }

}  // extern "C"
