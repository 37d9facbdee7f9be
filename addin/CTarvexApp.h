#pragma once
// The library's one application object. It exists to own the network: one static instance is
// constructed while the library loads, before any export can run, and destroyed when it unloads
// (dlclose), which releases every Range object the network holds. Every export finds the network
// here; there is no handle anywhere in the export surface.
#include <memory>

#include "network/TSTRuntimeRangeNetwork.h"

namespace tarvex {

class CTarvexApp {
 public:
  CTarvexApp();
  ~CTarvexApp();
  CTarvexApp(const CTarvexApp&) = delete;
  CTarvexApp& operator=(const CTarvexApp&) = delete;

  TSTRuntimeRangeNetwork& network() { return *network_; }

 private:
  std::unique_ptr<TSTRuntimeRangeNetwork> network_;
};

// The instance of this library.
CTarvexApp& TheApp();

}  // namespace tarvex
