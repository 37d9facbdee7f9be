#include "debug/DebugBreak.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace platform {

bool StatusShowsTracer(std::string_view statusText) {
  constexpr std::string_view kKey = "TracerPid:";
  std::size_t at = 0;
  while (at < statusText.size()) {
    const std::size_t end = std::min(statusText.find('\n', at), statusText.size());
    std::string_view line = statusText.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    for (char c : line) {
      if (c >= '1' && c <= '9') return true;  // any non-zero digit makes the number non-zero
      if (c != '0' && c != ' ' && c != '\t') return false;
    }
    return false;
  }
  return false;
}

bool DebuggerAttached() {
  // A stack buffer keeps this usable on failure paths that must not allocate; the TracerPid line
  // sits well inside the first 4 KiB of the status file.
  char buffer[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t filled = 0;
  while (filled < sizeof buffer) {
    const ssize_t got = ::read(fd, buffer + filled, sizeof buffer - filled);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return StatusShowsTracer(std::string_view(buffer, filled));
}

void DebugBreak() {
  if (DebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace platform
