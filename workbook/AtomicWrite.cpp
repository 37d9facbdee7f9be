/*
 * Writes a file through a temporary sibling. It first checks the target name and that the target
 * is not the input file, then creates a private file with mkstemp and widens its mode to what the
 * umask allows. The caller's callback then fills that file by path, and the file is fsynced and
 * renamed over the target. Any failure after the temporary file exists removes it and reports a
 * message naming the target.
 */
#include "workbook/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace workbook {
namespace {

// Device and inode are compared, so another path to the input file, such as a link, is still
// caught; the answer is false if either file is missing.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// "out.xlsx" gives ".", "/x" gives "/", and "a/b/c" gives "a/b".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool writeAtomically(const std::string& target, const std::string& input,
                     const std::function<bool(const std::string&, std::string&)>& write, std::string& error) {
  if (target.empty() || target.back() == '/') {
    error = "no output file name given";
    return false;
  }
  if (!input.empty() && (target == input || sameFile(target, input))) {
    error = target + ": refusing to write over the input file";
    return false;
  }
  const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // The temporary file goes in the target's own directory so that the rename stays within one file
  // system.
  std::string pattern = directoryOf(target) + "/." + base + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = target + ": cannot create a file in " + directoryOf(target) + ": " + std::strerror(errno);
    return false;
  }
  // Only the name is kept, because the callback opens the file itself.
  close(fd);
  const std::string temporary(name.data());
  // A file from mkstemp is private to its owner; the result gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temporary.c_str(), 0666 & ~mask);

  std::string reason;
  bool ok = write(temporary, reason);
  if (ok) {
    // The file is reopened only to fsync it, so its content is on disk before the rename makes it
    // visible.
    const int sync = open(temporary.c_str(), O_RDONLY);
    ok = sync >= 0 && fsync(sync) == 0;
    if (sync >= 0) close(sync);
    if (!ok) reason = std::strerror(errno);
  }
  if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok) {
    std::remove(temporary.c_str());
    error = target + ": cannot write: " + (reason.empty() ? "unknown failure" : reason);
  }
  return ok;
}

}  // namespace workbook
