#pragma once
// What a file's name says about its kind: the extension, lower-cased (".xlsx"), or empty.
#include <string>

namespace workbook {

inline std::string lowerExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext;
}

}  // namespace workbook
