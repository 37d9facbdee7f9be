#pragma once
// The line format of formula-eval and `modeler eval`: one formula per input line, one result line
// each (the result text the workbook's evaluate function answers; a line break inside a result
// becomes a blank so that lines stay paired). A trailing carriage return is ignored.
#include <iosfwd>

#include "formula/EvalContext.h"

namespace formula {

// Evaluates every line of `in` on `context`; false when `out` could not be written.
bool evaluateLines(std::istream& in, std::ostream& out, const EvalContext& context);

}  // namespace formula
