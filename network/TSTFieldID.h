#pragma once
// The identity of a field for its whole life: a UUID drawn when the cell is registered. Copies
// of a field in a trial collection carry the same identifier; the address may change, this not.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

class TSTFieldID {
 public:
  // A fresh identifier from the system generator.
  TSTFieldID();
  TSTFieldID(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3);
  TSTFieldID(const TSTFieldID&) = default;
  TSTFieldID& operator=(const TSTFieldID&) = default;
  virtual ~TSTFieldID() = default;

  // The standard 36-character text (lower-case hex); none when the text is not a UUID.
  static std::optional<TSTFieldID> FromText(std::string_view text);
  std::string Text() const;
  // The 16-bit hash of the identifier.
  std::uint16_t Hash() const;

  bool operator==(const TSTFieldID& other) const { return words_ == other.words_; }
  const std::array<std::uint32_t, 4>& words() const { return words_; }

  virtual void Print(std::ostream& out) const;

 private:
  // Held in the platform's UUID layout: a 32-bit word, two 16-bit words, eight bytes.
  std::array<std::uint32_t, 4> words_{};
};

std::ostream& operator<<(std::ostream& out, const TSTFieldID& id);

struct TSTFieldIDHash {
  std::size_t operator()(const TSTFieldID& id) const noexcept;
};

}  // namespace tarvex
