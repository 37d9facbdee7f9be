#pragma once
// The function library: the table the parser checks names and argument counts against, and the
// implementations the evaluator calls.
#include <cstdint>
#include <string_view>

#include "Evaluator.h"

namespace formula::detail {

using FunctionImpl = Value (*)(CallArgs& args);

struct FunctionInfo {
  std::string_view name;
  std::uint8_t minArgs;
  std::uint8_t maxArgs;  // kVariadic: any number up to the call limit
  FunctionImpl impl;
};

inline constexpr std::uint8_t kVariadic = 255;
inline constexpr std::uint16_t kUnknownFunction = 0xFFFF;

// The function of an upper-case name, or nullptr; `id` is its index for Instr::fn.
const FunctionInfo* findFunction(std::string_view upperName, std::uint16_t& id);
const FunctionInfo& functionAt(std::uint16_t id);

}  // namespace formula::detail
