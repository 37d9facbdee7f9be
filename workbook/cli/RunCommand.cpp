// `modeler run MODEL [--sheet NAME] [--set CELL=CONTENT ...] [--report] [--dump] [--out FILE]`
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "workbook/ModelSession.h"
#include "workbook/WorkbookWriter.h"
#include "workbook/cli/ModelCommands.h"
#include "workbook/cli/ModelOutput.h"
#include "workbook/cli/Modeler.h"

namespace workbook {

int runCommand(std::span<const std::string_view> args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "modeler run: " << problem << "\n"
        << "usage: modeler run MODEL [--sheet NAME] [--set CELL=CONTENT ...] [--report] [--dump] [--out FILE]\n";
    return kExitUsage;
  };
  std::string model, sheet, target;
  bool report = false, dump = false;
  std::vector<std::pair<std::string, std::string>> edits;
  // Options and the model may come in any order. --set may repeat, and its edits keep their
  // command-line order.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the next argument as the option's value and moves i past it, so a value that starts
    // with -- is still read as the value.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (arg == "--report") {
      report = true;
    } else if (arg == "--dump") {
      dump = true;
    } else if (arg == "--sheet") {
      if (!value(sheet) || sheet.empty()) return usage("--sheet needs a sheet name");
    } else if (arg == "--out") {
      if (!value(target) || target.empty()) return usage("--out needs a file name");
    } else if (arg == "--set") {
      std::string edit;
      if (!value(edit)) return usage("--set needs CELL=CONTENT");
      const std::size_t eq = edit.find('=');
      // Only the part before the first '=' must be a cell address; the rest is the content, so
      // B2==A1*2 types =A1*2 into B2.
      if (eq == std::string::npos || !parseCell(edit.substr(0, eq)))
        return usage("--set \"" + edit + "\" is not CELL=CONTENT with a cell address such as B2");
      edits.emplace_back(edit.substr(0, eq), edit.substr(eq + 1));
    } else if (arg.starts_with("--")) {
      return usage("unknown option \"" + std::string(arg) + "\"");
    } else if (model.empty()) {
      model = arg;
    } else {
      return usage("only one model file may be given");
    }
  }
  // The model file is the only required argument.
  if (model.empty()) return usage("no model file given");

  std::unique_ptr<ModelSession> session = openModel(model, sheet, err);
  if (!session) return kExitFailure;
  std::string error;
  // Reporting is switched on before the edits and the recalculation, so both happen with it on.
  if (report) session->setReporting(true);
  for (const auto& [cell, content] : edits) {
    if (!session->setCell(cell, content, error)) {
      err << "modeler: " << error << '\n';
      // A rejected edit counts as bad usage (status 2), not as a file failure.
      return kExitUsage;
    }
  }
  // Results are taken only after a single recalculation that follows every edit.
  session->recalculate();
  const std::vector<CellResult> results = session->results();
  // The file first: a run whose results cannot be written prints nothing that looks like success.
  if (!target.empty() && !writeResults(ModelSession::table(results), target, model, error)) {
    err << "modeler: " << error << '\n';
    return kExitFailure;
  }
  printResults(out, results);
  if (report) printLines(out << '\n', "report", session->library().report());
  if (dump) printLines(out << '\n', "dump", session->library().dump());
  // A failed write to `out` turns into status 1, even though everything was printed.
  return out ? 0 : kExitFailure;
}

}  // namespace workbook
