#pragma once
// Text output shared by `run` and `shell`: the results table with aligned columns, titled line
// lists (the report log, the network dump), and the load progress shown on a terminal.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/ModelSession.h"

namespace workbook {

void printResults(std::ostream& out, const std::vector<CellResult>& results);
void printLines(std::ostream& out, std::string_view title, const std::vector<std::string>& lines);

// Shows progress on `err` once a load has taken a second, only when standard error is a terminal.
LoadProgress terminalProgress(std::ostream& err, bool& shown);

// Opens a model for a command, with progress on a terminal; a failure is one line on `err` and
// no session.
std::unique_ptr<ModelSession> openModel(const std::string& model, const std::string& sheet, std::ostream& err);

}  // namespace workbook
