// modeler: the workbook host program. See cli/Modeler.h for its commands.
#include <iostream>
#include <string_view>
#include <vector>

#include "workbook/cli/Modeler.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = workbook::runModeler(args, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
