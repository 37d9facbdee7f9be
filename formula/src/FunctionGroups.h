#pragma once
// Each group of the function library adds its entries to the registry's table; the shared
// argument helpers of the groups live here too.
#include <cmath>
#include <string>
#include <vector>

#include "Functions.h"

namespace formula::detail {

void addMathFunctions(std::vector<FunctionInfo>& table);
void addLogicFunctions(std::vector<FunctionInfo>& table);
void addTextFunctions(std::vector<FunctionInfo>& table);
void addLookupFunctions(std::vector<FunctionInfo>& table);
void addFinanceFunctions(std::vector<FunctionInfo>& table);
void addDateFunctions(std::vector<FunctionInfo>& table);

inline Value errorValue(ErrorCode code) { return Value::err(code); }

// x rounded to 15 significant digits: the decimal value the user sees, so that rounding 2.675
// to two places gives 2.68 as the spreadsheet does.
double roundToVisible(double x);
// Rounds half away from zero at `digits` decimal places (negative: left of the point).
double roundDecimal(double x, int digits);

// Numbers of the arguments from `first` on, aggregate style: direct arguments coerce (numeric
// text, booleans), ranges and arrays give only their numbers. False with `error` on an error.
bool collectNumbers(const CallArgs& args, std::size_t first, std::vector<double>& out, Value& error);

// Number of UTF-8 characters, and the byte offset of character `index`.
std::size_t utf8Length(std::string_view s);
std::size_t utf8Offset(std::string_view s, std::size_t index);

// Wildcard match (? one character, * any run, ~ escapes), without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// Longest text a value may hold; longer results are #VALUE! rather than unbounded memory.
inline constexpr std::size_t kMaxTextLength = 32767;

}  // namespace formula::detail
