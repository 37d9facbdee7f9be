#pragma once
// The dialogs of the small services, shown through the Qt plugin libtarvex_dialogs.so. The plugin
// is looked for beside this library and loaded on first use; without a display (neither DISPLAY nor
// WAYLAND_DISPLAY set), or when it cannot be loaded, the dialogs answer "cancelled" and messages
// go to standard error.
#include <cstdint>
#include <string_view>

#include "addin/dialogs/TarvexDialogs.h"

namespace tarvex {

bool DisplayAvailable();
// Whether the user confirmed; `font` is written only then.
bool ChooseFontDialog(TarvexFontChoice& font);
bool ChooseColorDialog(std::uint32_t& colour);
void ShowErrorMessage(std::string_view text);

}  // namespace tarvex
