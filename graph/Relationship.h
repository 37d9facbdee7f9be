#pragma once
// The fields one calculator relates (its target and its inputs), as a shared list kept sorted by
// object identity, duplicates allowed. Copies share the list until one of them inserts.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "support/IndexError.h"

namespace tarvex {

template <typename Field>
class Relationship {
 public:
  Relationship() : items_(std::make_shared<std::vector<Field*>>()) {}

  void Insert(Field* field) {
    if (items_.use_count() > 1) items_ = std::make_shared<std::vector<Field*>>(*items_);
    auto& list = *items_;
    list.insert(std::upper_bound(list.begin(), list.end(), field, std::less<Field*>()), field);
  }

  std::size_t size() const { return items_->size(); }
  Field* operator[](std::size_t index) const {
    if (index >= items_->size()) throw IndexError(index, items_->size());
    return (*items_)[index];
  }
  auto begin() const { return items_->cbegin(); }
  auto end() const { return items_->cend(); }
  bool SharesListWith(const Relationship& other) const { return items_ == other.items_; }

  bool operator==(const Relationship& other) const { return *items_ == *other.items_; }

  // "Relationship (<field><field>)", each field in its own text form.
  friend std::ostream& operator<<(std::ostream& out, const Relationship& r) {
    out << "Relationship (";
    for (Field* field : *r.items_) out << '<' << *field << '>';
    return out << ')';
  }

 private:
  std::shared_ptr<std::vector<Field*>> items_;
};

}  // namespace tarvex
