/*
 * Opens a file with xdg-open by spawning a shell that puts it in the background, waiting only for
 * that shell, and turning each failure into strerror text. A search of PATH first decides whether
 * xdg-open exists at all.
 */
#include "addin/ShellOpen.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace tarvex {

namespace {

bool OnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty PATH entry, as in "/usr/bin::/bin", stands for the current directory.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + std::string(program);
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::optional<std::string> OpenWithDesktop(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return std::string(std::strerror(errno));
  if (!OnPath("xdg-open")) return std::string(std::strerror(ENOENT));

  // The file travels as the shell's $1, never inside the command text.
  char shell[] = "/bin/sh";
  char dashC[] = "-c";
  char command[] = "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &";
  char name[] = "tarvex-open";
  std::string argument = file;
  char* argv[] = {shell, dashC, command, name, argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, shell, nullptr, nullptr, argv, environ);
  if (spawned != 0) return std::string(std::strerror(spawned));
  int status = 0;
  // The wait is retried when a signal interrupts it, so an interrupted wait does not leave the
  // shell unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::string(std::strerror(errno));
  }
  // A shell that did not exit normally with status 0 is reported with the ECHILD text.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::string(std::strerror(ECHILD));
  return std::nullopt;
}

}  // namespace tarvex
