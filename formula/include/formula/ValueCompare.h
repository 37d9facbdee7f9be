#pragma once
// Whether two value texts count as the same value: the comparison a model uses to decide that a
// computed value agrees with the one a cell holds.
#include <string_view>

namespace formula {

// Two numbers (as text) are equal when they differ by at most 1e-12 relative to the larger
// magnitude; otherwise the texts are compared without regard to letter case.
bool valueTextsEqual(std::string_view a, std::string_view b);

}  // namespace formula
