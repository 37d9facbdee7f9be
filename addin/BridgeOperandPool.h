#pragma once
// The operands of one call into the spreadsheet come from a static 1024-byte pool rather than the
// heap, so building a call allocates nothing. Each request takes its size rounded up to an even
// number of bytes; a request that would pass the end gets nothing. The calling step empties the
// pool after every call, so each call starts with all of it. One thread only.
#include <cstddef>

namespace tarvex {

inline constexpr std::size_t kOperandPoolBytes = 1024;

void* TakeOperandBytes(std::size_t bytes);  // null when the pool cannot hold the request
void EmptyOperandPool();
std::size_t OperandPoolInUse();

}  // namespace tarvex
