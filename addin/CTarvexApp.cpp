#include "addin/CTarvexApp.h"

#include "addin/SpreadsheetBridge.h"

namespace tarvex {

namespace {
// A namespace-scope object, not a function-local static: it must exist before the first export
// runs and go with dlclose, so that unloading gives back every Range reference.
CTarvexApp theApp;
}  // namespace

CTarvexApp::CTarvexApp() {
  const SpreadsheetCallbacks callbacks = SpreadsheetBridgeCallbacks();
  network_ = std::make_unique<TSTRuntimeRangeNetwork>(callbacks.evaluate, callbacks.compare, callbacks.offset,
                                                      callbacks.expandRange);
}

CTarvexApp::~CTarvexApp() = default;

CTarvexApp& TheApp() { return theApp; }

}  // namespace tarvex
