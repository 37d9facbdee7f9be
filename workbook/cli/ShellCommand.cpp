// `modeler shell MODEL [--sheet NAME]`: commands over one open model, one per line. On a terminal
// lines are read with line editing and history; otherwise from standard input, so that a session
// can be scripted (then the exit status is 1 when any command failed).
#include <editline/readline.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "formula/CellAddress.h"
#include "workbook/ModelSession.h"
#include "workbook/cli/ModelCommands.h"
#include "workbook/cli/ModelOutput.h"
#include "workbook/cli/Modeler.h"

namespace workbook {
namespace {

// The help lists only the short kind words; kindWord also takes calculator, default and
// backsolver.
constexpr std::string_view kShellHelp =
    "commands (cells as B2; rows as numbers from 1; columns as letters):\n"
    "  show [CELL]                      the model's cells (or one): value, status, rule that set it\n"
    "  rules CELL                       the cell's rules by kind and position\n"
    "  set CELL CONTENT                 type a constant or =formula into the cell\n"
    "  clear CELL                       empty what was typed into the cell\n"
    "  delete CELL                      remove every rule of the cell and empty it\n"
    "  add calc|design|user CELL EXPR   add a calculator, design default or user default\n"
    "  add solver CELL SOURCE GUESS     add a back solver: CELL takes the value for which SOURCE\n"
    "                                   keeps the value it holds, searching from GUESS\n"
    "  edit calc|design|user CELL N EXPR\n"
    "  edit solver CELL N SOURCE GUESS  change the rule at position N (from 0)\n"
    "  remove calc|design|user|solver CELL N\n"
    "  insert rows ROW [COUNT]          insert rows before ROW (columns: insert columns COL [COUNT])\n"
    "  delete rows ROW [COUNT]          delete rows from ROW on (columns: delete columns COL [COUNT])\n"
    "  paste FROM TO                    copy a cell's content and rules, references offset\n"
    "  move FROM TO                     the same, then the source's rules go\n"
    "  report on|off                    switch the report log; report alone shows it\n"
    "  lock on|off                      lock the page (the user's view) or unlock it\n"
    "  dump                             show the network dump\n"
    "  recalc                           recalculate everything\n"
    "  save FILE.xlsx                   save the model (cells and rules)\n"
    "  help                             this list\n"
    "  quit                             end the session\n";

// Splits off the next blank-separated word of `rest`.
std::string_view nextWord(std::string_view& rest) {
  // Skips leading blanks, takes the word and leaves the rest just after it: for "  set B2 =A1" it
  // answers "set" and leaves " B2 =A1". When no word is left, both the word and the rest come back
  // empty.
  const std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  const std::size_t end = rest.find_first_of(" \t");
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return word;
}

std::string_view trimmed(std::string_view s) {
  // \r is stripped too, so a script with CRLF line ends reads as if it had LF line ends.
  const std::size_t start = s.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  const std::size_t end = s.find_last_not_of(" \t\r");
  return s.substr(start, end - start + 1);
}

std::optional<int> number(std::string_view word) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be a decimal int: "12" reads, but "12a", "" and values out of int range do
  // not. A leading minus is accepted.
  if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Each kind has a short word and a longer synonym, except user, which has only one word.
std::optional<RuleKind> kindWord(std::string_view word) {
  if (word == "calc" || word == "calculator") return RuleKind::Calculator;
  if (word == "design" || word == "default") return RuleKind::DesignDefault;
  if (word == "user") return RuleKind::UserDefault;
  if (word == "solver" || word == "backsolver") return RuleKind::BackSolver;
  return std::nullopt;
}

// A row number from 1, or a column as letters (or a number from 1), as an index from 0.
std::optional<std::int32_t> lineIndex(bool rows, std::string_view word) {
  if (auto n = number(word)) {
    // Numbers count from 1 and are checked against the row or column limit before becoming an
    // index from 0, so row 1 gives 0.
    if (*n < 1 || *n > (rows ? formula::kMaxRows : formula::kMaxColumns)) return std::nullopt;
    return *n - 1;
  }
  if (rows) return std::nullopt;
  formula::CellAddress address;
  // Column letters are read by parsing them as an address in row 1, so "C" is parsed as "C1" and
  // its column is taken. Letters given for rows are refused above.
  if (!formula::parseCellAddress(std::string(word) + "1", address)) return std::nullopt;
  return address.column;
}

// Runs one command line at a time against a session it borrows, printing to the given streams. It
// keeps nothing between lines, so every effect lives in the session.
class Shell {
 public:
  Shell(ModelSession& session, std::ostream& out, std::ostream& err) : session_(session), out_(out), err_(err) {}

  // False when the session should end.
  bool execute(std::string_view line, bool& failed) {
    std::string error;
    std::string_view rest = line;
    const std::string_view command = nextWord(rest);
    // Blank lines and lines starting with # are skipped, so a script can carry comments.
    if (command.empty() || command.front() == '#') return true;
    const Outcome outcome = dispatch(command, rest, error);
    if (outcome == Outcome::Failed) {
      // Failures go to err_, with a fallback message when the session gave no reason. `failed` is
      // only ever set, never cleared, so one failed line marks the whole run.
      err_ << "error: " << (error.empty() ? "cannot do that" : error) << '\n';
      failed = true;
    }
    return outcome != Outcome::Quit;
  }

 private:
  // Quit ends the read loop; Failed is reported and the loop goes on.
  enum class Outcome { Done, Failed, Quit };

  Outcome fail(std::string& error, std::string message) {
    error = std::move(message);
    return Outcome::Failed;
  }
  static Outcome result(bool ok) { return ok ? Outcome::Done : Outcome::Failed; }

  Outcome dispatch(std::string_view command, std::string_view rest, std::string& error) {
    // Commands are matched in order as whole first words; exit is a synonym of quit.
    if (command == "quit" || command == "exit") return Outcome::Quit;
    if (command == "help") {
      out_ << kShellHelp;
      return Outcome::Done;
    }
    if (command == "show") return show(trimmed(rest), error);
    if (command == "rules") {
      const std::vector<std::string> lines = session_.rulesAt(trimmed(rest), error);
      // rulesAt reports failure through `error` alone, so success is judged by the error text, not
      // by the lines.
      if (!error.empty()) return Outcome::Failed;
      for (const std::string& l : lines) out_ << l << '\n';
      return Outcome::Done;
    }
    if (command == "set") {
      const std::string_view cell = nextWord(rest);
      return result(session_.setCell(cell, trimmed(rest), error));
    }
    // clear is a set with empty content.
    if (command == "clear") return result(session_.setCell(trimmed(rest), "", error));
    if (command == "delete") {
      // The word after delete is only peeked at on a copy, so `delete B2` still passes the whole
      // rest to deleteCell.
      std::string_view probe = rest;
      const std::string_view what = nextWord(probe);
      if (what == "rows" || what == "columns") return structural(false, what == "rows", probe, error);
      return result(session_.deleteCell(trimmed(rest), error));
    }
    if (command == "insert") {
      const std::string_view what = nextWord(rest);
      if (what != "rows" && what != "columns") return fail(error, "insert rows ROW [COUNT] or insert columns COL [COUNT]");
      return structural(true, what == "rows", rest, error);
    }
    if (command == "add" || command == "edit" || command == "remove") return rule(command, rest, error);
    if (command == "paste" || command == "move") {
      const std::string_view from = nextWord(rest), to = nextWord(rest);
      // Exactly two words are required: a missing TO, or any third word, is refused.
      if (to.empty() || !trimmed(rest).empty()) return fail(error, std::string(command) + " FROM TO");
      // move makes the same paste call with true, which per the help also takes the source's rules
      // away.
      return result(session_.paste(from, to, command == "move", error));
    }
    if (command == "report") {
      const std::string_view arg = trimmed(rest);
      if (arg.empty()) {
        printLines(out_, "report", session_.library().report());
        return Outcome::Done;
      }
      if (arg != "on" && arg != "off") return fail(error, "report on|off");
      session_.setReporting(arg == "on");
      return Outcome::Done;
    }
    if (command == "lock") {
      const std::string_view arg = trimmed(rest);
      if (arg != "on" && arg != "off") return fail(error, "lock on|off");
      session_.setPageLocked(arg == "on");
      return Outcome::Done;
    }
    if (command == "dump") {
      printLines(out_, "dump", session_.library().dump());
      return Outcome::Done;
    }
    if (command == "recalc") {
      session_.recalculate();
      return Outcome::Done;
    }
    if (command == "save") {
      const std::string_view target = trimmed(rest);
      if (target.empty()) return fail(error, "save FILE.xlsx");
      // The suffix is matched as written, so FILE.XLSX is refused here.
      if (!target.ends_with(".xlsx")) return fail(error, "a model is saved as .xlsx");
      if (!session_.save(std::string(target), error)) return Outcome::Failed;
      // The confirmation is printed only after the save succeeded.
      out_ << "saved " << target << '\n';
      return Outcome::Done;
    }
    return fail(error, "unknown command \"" + std::string(command) + "\" (help lists them)");
  }

  Outcome show(std::string_view cell, std::string& error) {
    std::vector<CellResult> results = session_.results();
    if (!cell.empty()) {
      const auto pos = parseCell(cell);
      if (!pos) return fail(error, "\"" + std::string(cell) + "\" is not a cell address");
      const std::string name = cellName(*pos);
      // Results are matched by the parsed address written back with cellName, not by the typed
      // word. A valid address with no result is reported as not a model cell.
      std::erase_if(results, [&](const CellResult& r) { return r.address != name; });
      if (results.empty()) return fail(error, name + " is not a model cell");
    }
    printResults(out_, results);
    return Outcome::Done;
  }

  Outcome structural(bool insert, bool rows, std::string_view rest, std::string& error) {
    const std::string_view at = nextWord(rest), countWord = nextWord(rest);
    const auto index = lineIndex(rows, at);
    // COUNT defaults to 1 and must be at least 1, so `delete rows 3 2` calls deleteRows(2, 2). A
    // word after COUNT is refused, with the usage form as the message.
    const auto count = countWord.empty() ? std::optional<int>(1) : number(countWord);
    if (!index || !count || *count < 1 || !trimmed(rest).empty())
      return fail(error, std::string(insert ? "insert " : "delete ") + (rows ? "rows ROW [COUNT]" : "columns COL [COUNT]"));
    if (rows)
      return result(insert ? session_.insertRows(*index, *count, error) : session_.deleteRows(*index, *count, error));
    return result(insert ? session_.insertColumns(*index, *count, error) : session_.deleteColumns(*index, *count, error));
  }

  Outcome rule(std::string_view command, std::string_view rest, std::string& error) {
    // Words are taken in order: kind, cell, then the position for edit and remove, then the rest.
    // For example, `edit solver B5 0 C9 100` gives position 0, source C9 and guess "100".
    const std::string_view kindText = nextWord(rest);
    const auto kind = kindWord(kindText);
    const std::string_view cell = nextWord(rest);
    if (!kind || cell.empty()) return fail(error, std::string(command) + " calc|design|user|solver CELL ... (help lists the forms)");
    std::optional<int> index;
    if (command != "add") {
      index = number(nextWord(rest));
      if (!index) return fail(error, std::string(command) + " needs the rule's position (from 0)");
    }
    if (command == "remove") {
      if (!trimmed(rest).empty()) return fail(error, "remove KIND CELL N");
      return result(session_.removeRule(*kind, cell, *index, error));
    }
    std::string_view expression, source, guess;
    // A back solver's source is one word and its guess is all that remains. Other kinds take all
    // the remaining text, spaces included, as the expression.
    if (*kind == RuleKind::BackSolver) {
      source = nextWord(rest);
      guess = trimmed(rest);
      if (source.empty() || guess.empty()) return fail(error, "a back solver needs SOURCE and GUESS");
    } else {
      expression = trimmed(rest);
      if (expression.empty()) return fail(error, "the rule needs an expression");
    }
    // add and edit share the same parsed fields; the ones a kind does not use stay empty.
    if (command == "add") return result(session_.addRule(*kind, cell, expression, source, guess, error));
    return result(session_.editRule(*kind, cell, *index, expression, source, guess, error));
  }

  ModelSession& session_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace

int shellCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& problem) {
    err << "modeler shell: " << problem << "\nusage: modeler shell MODEL [--sheet NAME]\n";
    return kExitUsage;
  };
  std::string model, sheet;
  // The same option rules as run: --sheet takes a non-empty name, only one model file is allowed,
  // and nothing else may start with --.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sheet") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return usage("--sheet needs a sheet name");
      sheet = args[++i];
    } else if (args[i].starts_with("--")) {
      return usage("unknown option \"" + std::string(args[i]) + "\"");
    } else if (model.empty()) {
      model = args[i];
    } else {
      return usage("only one model file may be given");
    }
  }
  if (model.empty()) return usage("no model file given");

  std::unique_ptr<ModelSession> session = openModel(model, sheet, err);
  if (!session) return kExitFailure;
  Shell shell(*session, out, err);
  bool failed = false;
  // Line editing is used only when reading the process's own standard input and that input is a
  // terminal; any other stream, as in tests, is read as a script.
  const bool interactive = &in == &std::cin && isatty(STDIN_FILENO);
  if (interactive) {
    out << "modeler shell on " << model << " (help lists the commands)" << std::endl;
    using_history();
    for (;;) {
      char* raw = readline("modeler> ");
      // readline answers null at end of input (Ctrl-D), which ends the session just like quit.
      if (!raw) break;
      const std::string line(raw);
      // readline returns a malloc'd line, so it is freed here after being copied.
      std::free(raw);
      // Only non-blank lines enter the history.
      if (!trimmed(line).empty()) add_history(line.c_str());
      // Failures are shown but not tracked here, so an interactive session always ends with status
      // 0.
      bool ignored = false;
      if (!shell.execute(line, ignored)) break;
      // Flushed after each command so its output appears before the next prompt.
      out.flush();
    }
    return 0;
  }
  std::string line;
  while (std::getline(in, line)) {
    // A script stops at end of input or at quit, and answers status 1 if any line failed.
    if (!shell.execute(line, failed)) break;
  }
  return failed ? kExitFailure : 0;
}

}  // namespace workbook
