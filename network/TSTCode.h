#pragma once
// The status of a field's value in the current recalculation; also what storing a cell's
// content became (Clear: removed, Set: constant, Calced: calculator, Default: default setter).
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace tarvex {

class TSTCode {
 public:
  enum Value : std::int32_t { Clear = 0, Set = 1, Calced = 2, Default = 3 };

  TSTCode() = default;
  TSTCode(std::int32_t value) : value_(value) {}  // NOLINT: statuses read naturally as values
  TSTCode(const TSTCode&) = default;
  TSTCode& operator=(const TSTCode&) = default;
  virtual ~TSTCode() = default;

  std::int32_t value() const { return value_; }
  bool operator==(const TSTCode& other) const { return value_ == other.value_; }
  bool operator==(Value other) const { return value_ == other; }

  // "Clear", "Set", "Calced", "Default"; empty for any other value.
  std::string_view name() const;
  virtual void Print(std::ostream& out) const;

 private:
  std::int32_t value_ = Clear;
};

std::ostream& operator<<(std::ostream& out, const TSTCode& code);

}  // namespace tarvex
