#pragma once
// An insertion-ordered list without duplicates whose membership test is constant time.
// Small lists are scanned; a hash set is built beside the list once it grows.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tarvex {

template <typename T>
class OrderedSet {
 public:
  const std::vector<T>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](std::size_t i) const { return items_[i]; }

  bool contains(const T& value) const {
    if (index_) return index_->count(value) != 0;
    return std::find(items_.begin(), items_.end(), value) != items_.end();
  }

  // Appends unless present; answers whether it was appended.
  bool insert(const T& value) {
    if (contains(value)) return false;
    items_.push_back(value);
    if (index_) {
      index_->insert(value);
    } else if (items_.size() > kScanLimit) {
      index_ = std::make_unique<std::unordered_set<T>>(items_.begin(), items_.end());
    }
    return true;
  }

  bool erase(const T& value) {
    if (!contains(value)) return false;
    items_.erase(std::find(items_.begin(), items_.end(), value));
    if (index_) index_->erase(value);
    return true;
  }

  void clear() {
    items_.clear();
    index_.reset();
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  std::vector<T> items_;
  std::unique_ptr<std::unordered_set<T>> index_;
};

}  // namespace tarvex
