#pragma once
// The library's version record, compiled in where a Windows library carries a version resource,
// and read back by the same steps: measure it, copy it into a buffer, then query values by path.
// It holds one translation (language 0x0409, code page 0x04B0) and the string "FileVersion" "1.00".
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex {

// Bytes the record takes; 0 when there is none.
std::size_t VersionRecordSize();
// Copies the record into `buffer`; false when `size` is too small.
bool ReadVersionRecord(void* buffer, std::size_t size);
// The value at `path` inside a record read back: "\VarFileInfo\Translation" gives the translations
// (one uint32 each, language in the low half), "\StringFileInfo\<language><code page>\<key>" a
// string (without terminator). False when the path is not in the record.
bool QueryVersionValue(const void* record, std::size_t size, std::string_view path, std::string_view& value);

// "FileVersion" of the first translation; empty text when any step fails.
std::string LibraryFileVersion();

}  // namespace tarvex
