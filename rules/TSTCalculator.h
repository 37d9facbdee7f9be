#pragma once
// The abstract calculator: a rule that computes its target from an expression over other
// fields and, when the target already holds a value, only checks that value.
#include <ostream>

#include "graph/Relationship.h"
#include "network/TSTCode.h"

namespace tarvex {

class TSTField;
class TSTFieldCollection;

// What a calculator did when fired without continuing the propagation itself.
enum class FireOutcome {
  Agreed,     // not ready, or the target already agreed: nothing to follow
  Disagreed,  // the attempt fails
  SetTarget,  // a Clear target was given its value: its dependents fire next
};

class TSTCalculator {
 public:
  explicit TSTCalculator(TSTFieldCollection* collection) : collection_(collection) {}
  TSTCalculator(const TSTCalculator&) = delete;
  TSTCalculator& operator=(const TSTCalculator&) = delete;
  virtual ~TSTCalculator() = default;

  // True when there is no conflict.
  virtual bool Fire() = 0;
  // Target back to Clear (its value text stays), with a report line.
  virtual void Reset() = 0;
  virtual Relationship<TSTField> MakeChain() const = 0;
  virtual TSTCode TargetStatus() const = 0;
  virtual TSTField* Target() const = 0;
  virtual TSTField* CountedTarget() const = 0;
  // An equivalent calculator added to `collection`, bound to its fields with the same ids.
  virtual TSTCalculator* CloneInto(TSTFieldCollection& collection) const = 0;
  // "{" identity "}"; concrete classes print more after it.
  virtual void Print(std::ostream& out) const { out << '{' << static_cast<const void*>(this) << '}'; }
  // True when every input holds a value.
  virtual bool CanFire() const = 0;
  // `Fire`, except that a value given to a Clear target is stored without firing the target's
  // dependents; the caller continues from the target (this keeps propagation off the call stack).
  virtual FireOutcome FireStep() = 0;

  TSTFieldCollection* collection() const { return collection_; }
  bool latest() const { return latest_; }
  void SetLatest(bool latest) { latest_ = latest; }

 private:
  TSTFieldCollection* collection_;
  bool latest_ = false;
};

}  // namespace tarvex
