#pragma once
// The error a list raises for an index at or past its end. Its text is part of the library's
// behaviour (callers see it), so it is built in one place.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarvex {

class IndexError : public std::out_of_range {
 public:
  IndexError(std::size_t index, std::size_t size);
};

std::string IndexErrorText(std::size_t index, std::size_t size);

}  // namespace tarvex
