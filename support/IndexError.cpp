/*
 * Formats the out-of-range message from an index and a collection size, and gives that text to
 * std::out_of_range as the message of an IndexError.
 */
#include "support/IndexError.h"

#include <cstdio>

namespace tarvex {

std::string IndexErrorText(std::size_t index, std::size_t size) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "[INDEXERR] Illegal Index (%u) for collection or string with %u elements",
                static_cast<unsigned>(index), static_cast<unsigned>(size));
  return buffer;
}

IndexError::IndexError(std::size_t index, std::size_t size) : std::out_of_range(IndexErrorText(index, size)) {}

}  // namespace tarvex
