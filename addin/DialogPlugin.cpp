/*
 * Shows the font, colour and error dialogs through function pointers taken from a separately
 * loaded plugin library. The plugin is opened at most once per process, on the first dialog
 * request made while a display is present. Its three entry points are kept in one static record,
 * and a dialog is used only when all three were found. Otherwise the dialog calls answer false and
 * error text goes to standard error.
 */
#include "addin/DialogPlugin.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvex {

namespace {

struct Plugin {
  int (*chooseFont)(TarvexFontChoice*) = nullptr;
  int (*chooseColor)(std::uint32_t*) = nullptr;
  void (*showError)(const char*) = nullptr;
  bool loaded = false;
};

// An unset variable and one set to the empty string both count as absent.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::string PluginPath() {
  Dl_info info{};
  // dladdr on one of this library's own functions yields this library's file path, so the plugin
  // is looked for in the same directory.
  if (dladdr(reinterpret_cast<const void*>(&DisplayAvailable), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash + 1) + kTarvexDialogsLibrary;
  }
  return kTarvexDialogsLibrary;
}

// Loaded once and kept: Qt's application object cannot be torn down and brought back, so the
// handle is never closed.
const Plugin& LoadedPlugin() {
  static const Plugin plugin = [] {
    Plugin p;
    void* handle = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    // Falls back to the bare file name, which the dynamic loader resolves through its usual search
    // path.
    if (!handle) handle = dlopen(kTarvexDialogsLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return p;
    p.chooseFont = reinterpret_cast<int (*)(TarvexFontChoice*)>(dlsym(handle, kTarvexChooseFontSymbol));
    p.chooseColor = reinterpret_cast<int (*)(std::uint32_t*)>(dlsym(handle, kTarvexChooseColorSymbol));
    p.showError = reinterpret_cast<void (*)(const char*)>(dlsym(handle, kTarvexShowErrorSymbol));
    p.loaded = p.chooseFont && p.chooseColor && p.showError;
    return p;
  }();
  return plugin;
}

const Plugin* UsablePlugin() {
  if (!DisplayAvailable()) return nullptr;
  const Plugin& plugin = LoadedPlugin();
  return plugin.loaded ? &plugin : nullptr;
}

}  // namespace

bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

bool ChooseFontDialog(TarvexFontChoice& font) {
  const Plugin* plugin = UsablePlugin();
  // Only a return of exactly 1 counts as confirmed.
  return plugin && plugin->chooseFont(&font) == 1;
}

bool ChooseColorDialog(std::uint32_t& colour) {
  const Plugin* plugin = UsablePlugin();
  return plugin && plugin->chooseColor(&colour) == 1;
}

void ShowErrorMessage(std::string_view text) {
  if (const Plugin* plugin = UsablePlugin()) {
    plugin->showError(std::string(text).c_str());
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

}  // namespace tarvex
