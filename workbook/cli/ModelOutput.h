#pragma once
// Text output shared by `run` and `shell`: the results table with aligned columns, titled line
// lists (the report log, the network dump), and the load progress shown on a terminal.
#include <iosfwd>
#include <string_view>
#include <vector>

#include "workbook/ModelSession.h"

namespace workbook {

void printResults(std::ostream& out, const std::vector<CellResult>& results);
void printLines(std::ostream& out, std::string_view title, const std::vector<std::string>& lines);

// Shows progress on `err` once a load has taken a second, only when standard error is a terminal.
LoadProgress terminalProgress(std::ostream& err, bool& shown);

}  // namespace workbook
