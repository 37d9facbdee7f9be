// formula-eval: one formula per line on standard input, one result line each on standard output,
// evaluated on an empty sheet. The result line is exactly what the workbook's evaluate function
// answers; programs that check the engine read it.
#include <iostream>

#include "formula/EvalLines.h"

int main() {
  std::ios::sync_with_stdio(false);
  formula::EmptySheet sheet;
  return formula::evaluateLines(std::cin, std::cout, sheet) ? 0 : 1;
}
