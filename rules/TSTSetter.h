#pragma once
// The abstract setter: a rule that gives its target a value outright (a constant, a default,
// a back solution). Setters start everything in a recalculation; they never override a value.
#include <cstdint>
#include <ostream>
#include <string>

namespace tarvex {

class TSTField;
class TSTFieldCollection;
class TSTFieldID;

class TSTSetter {
 public:
  TSTSetter(TSTFieldCollection* collection, std::int32_t priority) : collection_(collection), priority_(priority) {}
  TSTSetter(const TSTSetter&) = delete;
  TSTSetter& operator=(const TSTSetter&) = delete;
  virtual ~TSTSetter() = default;

  // True only when the setter set its target and everything that fired from it agreed.
  virtual bool Fire() = 0;
  virtual void Reset() = 0;
  virtual bool Targets(const TSTField* field) const = 0;
  virtual const TSTFieldID& TargetId() const = 0;
  // The value the setter would give, without setting it; empty when it cannot.
  virtual std::string ComputeValue() = 0;
  virtual bool IsConstant() const { return false; }
  virtual TSTField* Target() const = 0;
  virtual TSTField* CountedTarget() const = 0;
  // An equivalent setter adopted into `collection`, or none when this kind declines.
  virtual TSTSetter* CloneInto(TSTFieldCollection& collection) const = 0;
  virtual void ConnectInGraph() {}
  // Setters that compute their target like a calculator add to its calcs count.
  virtual bool CountsAsCalculator() const { return false; }
  // "{" identity "}"; concrete classes print more after it.
  virtual void Print(std::ostream& out) const { out << '{' << static_cast<const void*>(this) << '}'; }

  TSTFieldCollection* collection() const { return collection_; }
  std::uint32_t sequence() const { return sequence_; }
  void SetSequence(std::uint32_t sequence) { sequence_ = sequence; }
  std::int32_t priority() const { return priority_; }

 private:
  TSTFieldCollection* collection_;
  std::uint32_t sequence_ = 0;
  std::int32_t priority_;
};

class TSTSetDefault : public TSTSetter {
 public:
  using TSTSetter::TSTSetter;
};

class TSTSetConstant : public TSTSetter {
 public:
  using TSTSetter::TSTSetter;
  bool IsConstant() const override { return true; }
};

}  // namespace tarvex
