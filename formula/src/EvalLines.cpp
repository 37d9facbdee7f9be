#include "formula/EvalLines.h"

#include <istream>
#include <ostream>
#include <string>

#include "formula/FormulaEngine.h"

namespace formula {

bool evaluateLines(std::istream& in, std::ostream& out, const EvalContext& context) {
  FormulaEngine engine;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string result = engine.evaluateToText(line, context);
    // A result holding a line break would break the one-line-per-formula format.
    for (char& c : result)
      if (c == '\n' || c == '\r') c = ' ';
    out << result << '\n';
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace formula
