#pragma once
// Opening a file with the desktop's handler (xdg-open), without waiting for the program that
// shows it: a shell started with posix_spawn puts xdg-open in the background and ends at once, so
// no child is left to reap and the caller is not held while a browser runs.
#include <optional>
#include <string>

namespace tarvex {

// The system's text for why the file cannot be opened (strerror), or nothing when it was handed on.
// A missing file, or no xdg-open on the PATH, is reported before anything is started.
std::optional<std::string> OpenWithDesktop(const std::string& file);

}  // namespace tarvex
