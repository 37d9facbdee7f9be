/*
 * Prints a session's results and line lists as plain text, and opens a model for a command with a
 * progress line on standard error. printResults pads each column to its widest entry.
 * terminalProgress builds the callback that openModel passes to ModelSession::open, and the flag
 * it sets tells openModel whether to end the progress line.
 */
#include "workbook/cli/ModelOutput.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ostream>

namespace workbook {

void printResults(std::ostream& out, const std::vector<CellResult>& results) {
  const ResultTable table = ModelSession::table(results);
  std::vector<std::size_t> width(table.header.size());
  for (std::size_t c = 0; c < width.size(); ++c) width[c] = table.header[c].size();
  for (const auto& row : table.rows)
    for (std::size_t c = 0; c < width.size(); ++c) width[c] = std::max(width[c], row[c].size());
  auto line = [&](const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      out << row[c];
      // Pads to two spaces past the column's widest entry, with no padding after the last column:
      // in a column 4 wide, "B2" gets 4 spaces.
      if (c + 1 < row.size()) out << std::string(width[c] - row[c].size() + 2, ' ');
    }
    out << '\n';
  };
  line(table.header);
  for (const auto& row : table.rows) line(row);
}

void printLines(std::ostream& out, std::string_view title, const std::vector<std::string>& lines) {
  out << title << " (" << lines.size() << " lines)\n";
  for (const std::string& l : lines) out << l << '\n';
}

LoadProgress terminalProgress(std::ostream& err, bool& shown) {
  shown = false;
  if (!isatty(STDERR_FILENO)) return {};
  const auto start = std::chrono::steady_clock::now();
  auto last = start;
  // The callback keeps `err` and `shown` by reference, so both must outlive the load. It stays
  // silent for the first second, then redraws at most every 100 ms, but always shows the final
  // call where done equals total.
  return [&err, &shown, start, last](std::size_t done, std::size_t total) mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || (now - last < std::chrono::milliseconds(100) && done < total)) return;
    last = now;
    // The \r rewrites the same line. For example, 37 of 200 shows 18 %, and a total of 0 shows 100
    // %.
    err << "\rloading: " << (total ? done * 100 / total : 100) << " %" << std::flush;
    shown = true;
  };
}

std::unique_ptr<ModelSession> openModel(const std::string& model, const std::string& sheet, std::ostream& err) {
  std::string error;
  bool progressShown = false;
  std::unique_ptr<ModelSession> session = ModelSession::open(model, sheet, error, terminalProgress(err, progressShown));
  // Ends the progress line so the error or the output that follows starts on a fresh line.
  if (progressShown) err << '\n';
  if (!session) err << "modeler: " << error << '\n';
  return session;
}

}  // namespace workbook
