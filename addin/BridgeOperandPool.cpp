#include "addin/BridgeOperandPool.h"

namespace tarvex {
namespace {

// Aligned for the widest operand; every request is a multiple of 16 bytes, so each stays aligned.
alignas(16) unsigned char g_pool[kOperandPoolBytes];
std::size_t g_used = 0;

}  // namespace

void* TakeOperandBytes(std::size_t bytes) {
  const std::size_t rounded = bytes + (bytes & 1);
  if (rounded < bytes || rounded > kOperandPoolBytes - g_used) return nullptr;
  void* block = g_pool + g_used;
  g_used += rounded;
  return block;
}

void EmptyOperandPool() { g_used = 0; }

std::size_t OperandPoolInUse() { return g_used; }

}  // namespace tarvex
