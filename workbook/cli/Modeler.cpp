/*
 * Dispatches the first argument to a subcommand found by name in kCommands, passing on the
 * remaining arguments and the caller's streams. run and shell are defined elsewhere; eval and help
 * are defined here. Bad usage prints the problem and then the full usage message, and answers
 * kExitUsage.
 */
#include "workbook/cli/Modeler.h"

#include <iostream>
#include <string>

#include "formula/EvalLines.h"
#include "workbook/cli/ModelCommands.h"

namespace workbook {
namespace {

constexpr std::string_view kUsage =
    "usage: modeler COMMAND [ARGUMENTS]\n"
    "\n"
    "commands:\n"
    "  run MODEL [--sheet NAME] [--set CELL=CONTENT ...] [--report] [--dump] [--out FILE]\n"
    "           load a model (.xlsx, .ods or .csv), apply the edits, recalculate and print every\n"
    "           model cell: value, status and the rule that set it; --out writes them as .csv,\n"
    "           .json or .xlsx\n"
    "  shell MODEL [--sheet NAME]\n"
    "           an interactive session over a model (reads commands from standard input when it\n"
    "           is not a terminal; its help command lists them)\n"
    "  eval     read one formula per line from standard input and write one result line each\n"
    "           (evaluated on an empty sheet)\n"
    "  help     show this message\n";

struct Command {
  std::string_view name;
  int (*run)(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);
};

int usageError(std::ostream& err, std::string_view problem) {
  err << "modeler: " << problem << "\n" << kUsage;
  return kExitUsage;
}

int evalCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (!args.empty()) return usageError(err, "eval takes no arguments");
  formula::EmptySheet sheet;
  // When evaluateLines answers false, it is reported as a write failure with kExitFailure.
  if (formula::evaluateLines(in, out, sheet)) return 0;
  err << "modeler: cannot write the results\n";
  return kExitFailure;
}

int helpCommand(std::span<const std::string_view> args, std::istream&, std::ostream& out, std::ostream& err) {
  if (!args.empty()) return usageError(err, "help takes no arguments");
  out << kUsage;
  return 0;
}

constexpr Command kCommands[] = {
    {"run", runCommand}, {"shell", shellCommand}, {"eval", evalCommand}, {"help", helpCommand}};

}  // namespace

int runModeler(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usageError(err, "no command given");
  // --help and -h stand in for help. Anything after them still counts as arguments, so `-h x` is a
  // usage error.
  if (args[0] == "--help" || args[0] == "-h") return helpCommand(args.subspan(1), in, out, err);
  // A linear search: the first entry whose name equals the word runs, and the command word itself
  // is dropped from its arguments.
  for (const Command& command : kCommands)
    if (command.name == args[0]) return command.run(args.subspan(1), in, out, err);
  return usageError(err, "unknown command \"" + std::string(args[0]) + "\"");
}

}  // namespace workbook
