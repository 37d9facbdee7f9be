/*
 * Holds field identifiers as four 32-bit words that carry the bytes of the platform UUID layout,
 * and converts between that, libuuid's bytes and the 36-character text. Generation and parsing
 * both go bytes to layout to words; Text goes words to layout to formatted fields, so a parsed
 * text prints back in lower case. Two hashes exist: a 16-bit fold for Hash and a 64-bit mix for
 * the unordered map.
 */
#include "network/TSTFieldID.h"

#include <uuid/uuid.h>

#include <cstdio>
#include <cstring>
#include <ostream>

namespace tarvex {
namespace {

struct UuidLayout {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(UuidLayout) == 16);

// libuuid keeps the 16 bytes in text order (big-endian fields); the platform layout keeps the
// first three fields as numbers. Converting here makes text, parse and layout agree.
UuidLayout FromBytes(const uuid_t bytes) {
  UuidLayout u{};
  // Example: bytes 12 34 56 78 give data1 0x12345678 whatever the host byte order.
  u.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
  u.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  u.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(u.data4, bytes + 8, 8);
  return u;
}

std::array<std::uint32_t, 4> ToWords(const UuidLayout& u) {
  std::array<std::uint32_t, 4> words;
  // A byte copy: words[0] is data1, and words[1] holds data2 and data3 packed in host byte order.
  std::memcpy(words.data(), &u, sizeof u);
  return words;
}

UuidLayout ToLayout(const std::array<std::uint32_t, 4>& words) {
  UuidLayout u;
  std::memcpy(&u, words.data(), sizeof u);
  return u;
}

}  // namespace

TSTFieldID::TSTFieldID() {
  uuid_t bytes;
  uuid_generate(bytes);
  words_ = ToWords(FromBytes(bytes));
}

TSTFieldID::TSTFieldID(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3)
    : words_{w0, w1, w2, w3} {}

std::optional<TSTFieldID> TSTFieldID::FromText(std::string_view text) {
  // Anything but exactly 36 characters fails before parsing; uuid_parse needs the NUL-terminated
  // copy.
  if (text.size() != 36) return std::nullopt;
  char buffer[37];
  std::memcpy(buffer, text.data(), 36);
  buffer[36] = '\0';
  uuid_t bytes;
  if (uuid_parse(buffer, bytes) != 0) return std::nullopt;
  auto w = ToWords(FromBytes(bytes));
  return TSTFieldID(w[0], w[1], w[2], w[3]);
}

std::string TSTFieldID::Text() const {
  const UuidLayout u = ToLayout(words_);
  char buffer[40];
  // Every part is zero-padded lower-case hex; 36 characters plus NUL fit the buffer.
  std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", u.data1, u.data2, u.data3,
                u.data4[0], u.data4[1], u.data4[2], u.data4[3], u.data4[4], u.data4[5], u.data4[6], u.data4[7]);
  return buffer;
}

std::uint16_t TSTFieldID::Hash() const {
  // Folds the 16 bytes pairwise into 16 bits; any change of one byte changes the hash.
  std::uint16_t hash = 0;
  // Each word adds its high half times 7 plus its low half; the sum is cut to 16 bits at every
  // step.
  for (std::uint32_t w : words_) hash = static_cast<std::uint16_t>(hash * 31u + (w >> 16) * 7u + (w & 0xFFFFu));
  return hash;
}

void TSTFieldID::Print(std::ostream& out) const { out << Text(); }

std::ostream& operator<<(std::ostream& out, const TSTFieldID& id) {
  id.Print(out);
  return out;
}

std::size_t TSTFieldIDHash::operator()(const TSTFieldID& id) const noexcept {
  const auto& w = id.words();
  // Packs the words into two 64-bit values and mixes them; on a 32-bit size_t the cast keeps only
  // the low bits.
  std::uint64_t a = (std::uint64_t{w[0]} << 32) | w[1];
  std::uint64_t b = (std::uint64_t{w[2]} << 32) | w[3];
  a ^= b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2);
  return static_cast<std::size_t>(a);
}

}  // namespace tarvex
