/*
 * Builds the version record once from a fixed table of path and value entries, and reads values
 * back out of any copy of it by walking the entries in order. Record() writes each entry as a
 * two-byte length and bytes, path then value, and ends with a zero length. VersionRecordSize and
 * ReadVersionRecord expose that buffer, and QueryVersionValue parses one. LibraryFileVersion
 * chains all three: it copies the record, reads the first translation, and turns it into the
 * string-table path whose FileVersion it returns.
 */
#include "addin/VersionRecord.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarvex {

namespace {

// Entries as [uint16 path length][path][uint16 value length][value], ended by a zero path length.
struct Entry {
  std::string_view path;
  std::string_view value;
};

constexpr char kTranslation[] = {0x09, 0x04, static_cast<char>(0xB0), 0x04};  // 0x0409, code page 1200
constexpr Entry kEntries[] = {
    {"\\VarFileInfo\\Translation", std::string_view(kTranslation, sizeof kTranslation)},
    {"\\StringFileInfo\\040904B0\\FileVersion", "1.00"},
};

// Low byte first: a length of 300 goes out as 0x2C, then 0x01.
void PutLength(std::vector<unsigned char>& out, std::size_t length) {
  out.push_back(static_cast<unsigned char>(length & 0xFF));
  out.push_back(static_cast<unsigned char>(length >> 8));
}

const std::vector<unsigned char>& Record() {
  // Built on first use and kept for the process; the language runs the initialiser once even when
  // callers race.
  static const std::vector<unsigned char> record = [] {
    std::vector<unsigned char> out;
    for (const Entry& e : kEntries) {
      PutLength(out, e.path.size());
      out.insert(out.end(), e.path.begin(), e.path.end());
      PutLength(out, e.value.size());
      out.insert(out.end(), e.value.begin(), e.value.end());
    }
    // The zero path length marks the end, where QueryVersionValue stops with false.
    PutLength(out, 0);
    return out;
  }();
  return record;
}

}  // namespace

std::size_t VersionRecordSize() { return Record().size(); }

bool ReadVersionRecord(void* buffer, std::size_t size) {
  const auto& record = Record();
  if (!buffer || size < record.size()) return false;
  std::memcpy(buffer, record.data(), record.size());
  return true;
}

bool QueryVersionValue(const void* record, std::size_t size, std::string_view path, std::string_view& value) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  std::size_t at = 0;
  auto readLength = [&](std::size_t& length) {
    // A length needs two bytes left, and its bytes must fit in what remains, so a truncated record
    // answers false instead of reading past size.
    if (size - at < 2) return false;
    length = bytes[at] | (std::size_t{bytes[at + 1]} << 8);
    at += 2;
    return size - at >= length;
  };
  while (at < size) {
    std::size_t pathLength = 0, valueLength = 0;
    // A zero path length is the terminator, so reaching it without a match means the path is
    // absent.
    if (!readLength(pathLength) || pathLength == 0) return false;
    const std::string_view entryPath(reinterpret_cast<const char*>(bytes + at), pathLength);
    at += pathLength;
    if (!readLength(valueLength)) return false;
    // The first match wins, compared byte for byte with case included.
    if (entryPath == path) {
      value = std::string_view(reinterpret_cast<const char*>(bytes + at), valueLength);
      return true;
    }
    at += valueLength;
  }
  return false;
}

std::string LibraryFileVersion() {
  const std::size_t size = VersionRecordSize();
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!ReadVersionRecord(buffer.data(), buffer.size())) return {};
  std::string_view translations;
  if (!QueryVersionValue(buffer.data(), size, "\\VarFileInfo\\Translation", translations) ||
      translations.size() < sizeof(std::uint32_t))
    return {};
  std::uint32_t first = 0;
  std::memcpy(&first, translations.data(), sizeof first);
  // Language in the high half, code page in the low: the order of the string table's name.
  const std::uint32_t swapped = (first << 16) | (first >> 16);
  char path[64];
  // With the built-in record the four bytes read as 0x04B00409 on a little-endian host, the swap
  // gives 0x040904B0, and the path becomes \StringFileInfo\040904B0\FileVersion.
  std::snprintf(path, sizeof path, "\\StringFileInfo\\%08lX\\%s", static_cast<unsigned long>(swapped), "FileVersion");
  std::string_view version;
  if (!QueryVersionValue(buffer.data(), size, path, version)) return {};
  return std::string(version);
}

}  // namespace tarvex
