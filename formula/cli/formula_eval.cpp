// formula-eval: one formula per line on standard input, one result line each on standard output,
// evaluated on an empty sheet. The result line is exactly what the workbook's evaluate function
// answers; programs that check the engine read it.
#include <iostream>
#include <string>

#include "formula/FormulaEngine.h"

int main() {
  std::ios::sync_with_stdio(false);
  formula::FormulaEngine engine;
  formula::EmptySheet sheet;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string result = engine.evaluateToText(line, sheet);
    // A result holding a line break would break the one-line-per-formula format.
    for (char& c : result)
      if (c == '\n' || c == '\r') c = ' ';
    std::cout << result << '\n';
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
