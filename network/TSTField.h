#pragma once
// A field is a registered cell: address, value text and status. `TSTField` is the abstract base;
// `TSTRuntimeField` is the field of a plain registered cell.
//
// A field that receives a value fires the calculators that read it (its dependents), and those
// may set further fields. That propagation runs on an explicit stack, depth first in the same
// order a recursive walk would take, so a chain of any length cannot overflow the call stack.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "automation/variant.h"
#include "network/TSTCode.h"
#include "network/TSTFieldID.h"
#include "support/OrderedSet.h"

namespace tarvex {

class TSTCalculator;
class TSTFieldCollection;
class GraphNode;

class TSTField {
 public:
  TSTField(TSTFieldCollection* owner, const TSTFieldID& id);
  TSTField(const TSTField&) = delete;
  TSTField& operator=(const TSTField&) = delete;
  virtual ~TSTField();

  virtual bool Fire() = 0;
  virtual std::unique_ptr<TSTField> Clone() const = 0;
  // A fresh field of the same class with the same id and address in `collection`, Clear and
  // empty, added there; answers the new field.
  virtual TSTField* CloneInto(TSTFieldCollection& collection) const = 0;
  // "<" status ">"
  virtual void Print(std::ostream& out) const;

  void AddDependent(TSTCalculator* calculator) { dependents_.insert(calculator); }
  void RemoveDependent(TSTCalculator* calculator) { dependents_.erase(calculator); }
  const OrderedSet<TSTCalculator*>& dependents() const { return dependents_; }
  // Fires each dependent in order, and what they set in turn, stopping at the first that
  // disagrees; true when none did (also for no dependents).
  bool FireDependents();

  TSTCode status() const { return status_; }
  void SetStatus(TSTCode status) { status_ = status; }
  TSTFieldCollection* owner() const { return owner_; }
  std::int32_t calcsCount() const { return calcsCount_; }
  void SetCalcsCount(std::int32_t count) { calcsCount_ = count; }
  const TSTFieldID& id() const { return id_; }

  // Every field has an address and a value text; the runtime field is the only kind there is.
  virtual const std::string& address() const = 0;
  virtual const std::string& value() const = 0;
  // Stores value and status without firing anything.
  virtual void StoreValue(std::string value, TSTCode status) = 0;
  virtual bool SetValue(std::string value, TSTCode status) = 0;

  GraphNode* graphNode() const { return node_; }
  void SetGraphNode(GraphNode* node) { node_ = node; }

 private:
  TSTCode status_;
  TSTFieldCollection* owner_;
  std::int32_t calcsCount_ = 0;
  TSTFieldID id_;
  OrderedSet<TSTCalculator*> dependents_;
  GraphNode* node_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, const TSTField& field);

class TSTRuntimeField : public TSTField {
 public:
  TSTRuntimeField(TSTFieldCollection* owner, const TSTFieldID& id, std::string address);

  bool Fire() override { return false; }
  std::unique_ptr<TSTField> Clone() const override;
  TSTField* CloneInto(TSTFieldCollection& collection) const override;
  // "<Calced> B7(42)"
  void Print(std::ostream& out) const override;

  // Stores value and status, then fires the dependents and answers that. The value and status
  // stay stored when the answer is false; the caller undoes them.
  bool SetValue(std::string value, TSTCode status) override;
  virtual bool RefreshAddress() { return false; }
  virtual bool IsAttached() const { return true; }
  // Whether the workbook should write `value` into the cell; a plain field never asks for that.
  virtual bool ValueChanged(const VARIANT& value) {
    (void)value;
    return false;
  }

  const std::string& address() const override { return address_; }
  void SetAddress(std::string address) { address_ = std::move(address); }
  const std::string& value() const override { return value_; }
  void StoreValue(std::string value, TSTCode status) override {
    value_ = std::move(value);
    SetStatus(status);
  }
  bool moved() const { return moved_; }
  void SetMoved(bool moved) { moved_ = moved; }

 private:
  std::string address_;
  std::string value_;
  bool moved_ = false;
};

}  // namespace tarvex
