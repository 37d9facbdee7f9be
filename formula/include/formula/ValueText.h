#pragma once
// Values as text and text as numbers: the result text a host hands back for an evaluation, the
// General number format that `&` and text functions use, and the reading of numeric text that
// arithmetic applies to text operands.
#include <string>
#include <string_view>

#include "formula/Value.h"

namespace formula {

// The result text of an evaluation: a number in the shortest form that reads back to the same
// double (-0 as 0), TRUE/FALSE, the error's own text ("#DIV/0!"), text as it is, empty as "".
std::string resultText(const Value& value);
// Shortest round-trip text of a number; -0 is written as 0.
std::string shortestNumberText(double number);
// General format: at most 15 significant digits, scientific ("1.5E+20") only for very large or
// very small magnitudes.
std::string generalNumberText(double number);
// Reads numeric text the way arithmetic coerces it: blanks around, a sign, digits with an
// optional point and exponent, an optional trailing percent sign. False for anything else
// (including empty text).
bool parseNumericText(std::string_view text, double& out);

}  // namespace formula
