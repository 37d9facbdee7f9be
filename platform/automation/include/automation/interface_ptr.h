#pragma once
// Owning pointer to one reference of an automation object: releases it when it goes.
#include <memory>

namespace automation {

struct ReleaseInterface {
  template <class T>
  void operator()(T* object) const noexcept {
    object->Release();
  }
};

template <class T>
using InterfacePtr = std::unique_ptr<T, ReleaseInterface>;

// Takes one more reference on `object` (may be null) and owns it.
template <class T>
InterfacePtr<T> AddRefed(T* object) {
  if (object) object->AddRef();
  return InterfacePtr<T>(object);
}

}  // namespace automation
