#pragma once
// Numbers as the back solver reads and writes them: a value text read as a decimal number
// (anything else, including infinities and NaN, is no number), and a number written with
// 16 significant digits ("%.16g").
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

std::optional<double> ReadDecimal(std::string_view text);
std::string WriteDecimal(double value);

}  // namespace tarvex
