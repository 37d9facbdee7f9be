#pragma once
// Turns a cell reference text into the field of a given collection with the registered cell's
// identity, or none. The network hands one to every rule it makes; rules always pass their own
// collection. A plain function pointer with a context keeps it cheap to copy into every rule.
#include <string_view>

namespace tarvex {

class TSTField;
class TSTFieldCollection;

class TSTFieldResolver {
 public:
  using Function = TSTField* (*)(void* context, std::string_view reference, TSTFieldCollection& collection);

  TSTFieldResolver() = default;
  TSTFieldResolver(Function function, void* context) : function_(function), context_(context) {}

  explicit operator bool() const { return function_ != nullptr; }
  TSTField* operator()(std::string_view reference, TSTFieldCollection& collection) const {
    return function_ ? function_(context_, reference, collection) : nullptr;
  }

 private:
  Function function_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace tarvex
