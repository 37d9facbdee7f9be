// The built `modeler` program, run as a user runs it: the examples' results, a scripted shell
// session, the save and reload round trip, and the error exits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class ModelerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("modeler-e2e-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }
  static std::string Example(const std::string& name) { return std::string(MODELER_EXAMPLES_DIR) + "/" + name; }

  void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }

  // Runs modeler with the arguments and the input text on standard input.
  Outcome Modeler(const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& environment = "") const {
    Write("stdin.txt", input);
    std::string command = environment + " " + Quote(MODELER_PROGRAM);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " < " + Quote(Path("stdin.txt")) + " > " + Quote(Path("stdout.txt")) + " 2> " + Quote(Path("stderr.txt"));
    Outcome run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(Path("stdout.txt"));
    run.err = Slurp(Path("stderr.txt"));
    return run;
  }

  fs::path dir_;
};

// The row of a results table that starts with the cell, its blanks squeezed to one.
std::string Row(const std::string& table, const std::string& cell) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(cell + " ", 0) != 0) continue;
    std::string squeezed;
    for (char c : line)
      if (c != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += c;
    return squeezed;
  }
  return "(no row for " + cell + ")";
}

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  return out;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ModelerEndToEnd, ExamplesGiveTheirResults) {
  struct Case {
    std::string model;
    std::vector<std::string> extra;
    std::vector<std::pair<std::string, std::string>> rows;
  };
  const std::vector<Case> cases = {
      {"conversion.xlsx", {}, {{"A2", "A2 100 Set constant"}, {"B2", "B2 212 Calced =A2*9/5+32"}}},
      {"conversion.xlsx",
       {"--set", "A2=", "--set", "B2=212"},
       {{"A2", "A2 100 Calced =(B2-32)*5/9"}, {"B2", "B2 212 Set constant"}}},
      {"loan.xlsx", {}, {{"B4", "B4 1200 Set constant"}, {"B5", "B5 432000 Calced =B4*B2*12"}}},
      {"sizing.xlsx",
       {},
       {{"B2", "B2 2.5 Default design default =2.5"},
        {"B3", "B3 55 Default user or design default"},
        {"B4", "B4 2750 Calced =B1*B2*B3"},
        {"B5", "B5 3 Calced =ROUNDUP(B4/1000,0)"}}},
      {"sizing.xlsx", {"--set", "B2=3"}, {{"B2", "B2 3 Set constant"}, {"B4", "B4 3300 Calced =B1*B2*B3"}}},
      {"budget.csv",
       {},
       {{"F2", "F2 4800 Calced =SUM(B2,C2,D2,E2)"}, {"B5", "B5 6500 Calced =SUM(B2,B3,B4)"}, {"F5", "F5 27150 Calced =SUM(F2,F3,F4)"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", Example(c.model)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome run = Modeler(args);
    ASSERT_EQ(run.status, 0) << c.model << "\n" << run.err;
    EXPECT_EQ(Row(run.out, "Cell"), "Cell Value Status Rule");
    for (const auto& [cell, row] : c.rows) EXPECT_EQ(Row(run.out, cell).rfind(row, 0), 0u) << c.model << ": " << Row(run.out, cell);
  }
  // Text labels take no part: "Q1" in the budget's header is a label, not a reference.
  EXPECT_EQ(Row(Modeler({"run", Example("budget.csv")}).out, "B1"), "(no row for B1)");
}

TEST_F(ModelerEndToEnd, LoanBackSolverFindsThePrincipal) {
  const Outcome run = Modeler({"run", Example("loan.xlsx")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream row(Row(run.out, "B3"));
  std::string cell, value, status, rule;
  row >> cell >> value >> status;
  std::getline(row, rule);
  EXPECT_EQ(status, "Calced");
  EXPECT_EQ(rule, " back solver");
  EXPECT_NEAR(std::stod(value), 200150.0, 1.0);
}

TEST_F(ModelerEndToEnd, ReportDumpAndResultFiles) {
  const Outcome run = Modeler({"run", Example("conversion.xlsx"), "--report", "--dump", "--out", Path("r.json").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\nreport ("), std::string::npos);
  EXPECT_NE(run.out.find("\tCalculator\t{=A2*9/5+32}\tnew(212)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\ndump ("), std::string::npos);
  EXPECT_NE(run.out.find("\nCalculators\n[0]RuntimeCalc  {"), std::string::npos) << run.out;
  EXPECT_EQ(Slurp(Path("r.json")).find("{\"Cell\": \"A2\", \"Value\": \"100\", \"Status\": \"Set\", \"Rule\": \"constant\"}") !=
                std::string::npos,
            true)
      << Slurp(Path("r.json"));
  for (const char* name : {"r.csv", "r.xlsx"}) {
    ASSERT_EQ(Modeler({"run", Example("budget.csv"), "--out", Path(name).string()}).status, 0);
    EXPECT_GT(fs::file_size(Path(name)), 0u);
  }
  EXPECT_NE(Slurp(Path("r.csv")).find("F5,27150,Calced,\"=SUM(F2,F3,F4)\"\n"), std::string::npos);
}

TEST_F(ModelerEndToEnd, ScriptedShellSession) {
  const std::string script =
      "help\n"
      // A row inserted above registered cells: they move, their rules follow, and a sum whose
      // range grew on the sheet reads the new row too.
      "insert rows 3\n"
      "show F6\n"
      "rules B6\n"
      "set B3 100\n"
      "show B6\n"
      // Deleting a cell takes its rules with it.
      "delete F4\n"
      "show F4\n"
      // Pasting a cell offsets its references.
      "set B7 10\nset C7 20\nset D7 30\nset E7 40\n"
      "paste F5 F7\n"
      "rules F7\n"
      "show F7\n"
      // Moving takes the rules along and leaves the source registered without them.
      "move F7 G7\n"
      "rules G7\n"
      "rules F7\n"
      // A back solver: the Q1 travel that makes the year's travel 2000.
      "set F5 2000\n"
      "add calc F5 =SUM(B5:E5)\n"
      "delete B5\n"
      "add solver B5 F5 100\n"
      "show B5\n"
      // The locked page: a formula becomes a user default, calculators are hidden.
      "lock on\n"
      "set B8 =C8*2\n"
      "rules B8\n"
      "rules F2\n"
      "lock off\n"
      "rules F2\n"
      "quit\n"
      "show\n";
  const Outcome run = Modeler({"shell", Example("budget.csv")}, script);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  const std::string out = Squeezed(run.out);
  EXPECT_NE(out.find("insert rows ROW [COUNT]"), std::string::npos);
  for (const char* expected :
       {"\nF6 27150 Calced =SUM(F2,F3,F4,F5)\n", "\ncalculator 0 =SUM(B2,B3,B4,B5)\n",
        "\nB6 6600 Calced =SUM(B2,B3,B4,B5)\n", "\nF4 Clear \n", "\ntyped =SUM(B7:E7)\ncalculator 0 =SUM(B7,C7,D7,E7)\n",
        "\nF7 100 Calced =SUM(B7,C7,D7,E7)\n",
        "\ntyped =SUM(C7:F7)\ncalculator 0 =SUM(C7,D7,E7,F7)\nCell Value Status Rule\nB5 ", "\ntyped =C8*2\nuser default 0 =C8*2\n"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  const std::size_t solved = out.find("\nB5 ");
  ASSERT_NE(solved, std::string::npos) << out;
  std::istringstream row(out.substr(solved + 4, out.find('\n', solved + 1) - solved - 4));
  double value = 0;
  std::string rest;
  row >> value;
  std::getline(row, rest);
  EXPECT_NEAR(value, 750, 1e-6);
  EXPECT_EQ(rest, " Calced back solver");
  // Locked, F2's calculator is hidden; unlocked, it shows again. Nothing runs after quit.
  EXPECT_EQ(Occurrences(out, "typed =SUM(B2:E2)\n"), 2u) << out;
  EXPECT_EQ(Occurrences(out, "typed =SUM(B2:E2)\ncalculator 0"), 1u) << out;
  EXPECT_EQ(Occurrences(out, "Cell Value Status Rule"), 5u) << out;
  EXPECT_EQ(Occurrences(out, "calculator 0 =SUM(B7,C7,D7,E7)"), 1u) << out;
}

TEST_F(ModelerEndToEnd, TypingReplacesOnlyWhatWasTypedBefore) {
  struct Case {
    std::string model, script, expected;
  };
  const std::vector<Case> cases = {
      // A constant replaced; the calculator from the Rules sheet stays.
      {"conversion.xlsx", "set A2 50\nrules A2\nshow B2\n",
       "typed 50\ncalculator 0 =(B2-32)*5/9\nCell Value Status Rule\nB2 122 Calced =A2*9/5+32\n"},
      // A formula's calculator replaced by the new formula's; the other cells' rules untouched.
      {"sizing.xlsx", "set B4 =B1*B2*B3*2\nrules B4\nrules B3\n",
       "typed =B1*B2*B3*2\ncalculator 0 =B1*B2*B3*2\ndesign default 0 =40\nuser default 0 =55\n"},
      // A formula that reads no model cell became a design default; typing a constant replaces it.
      {"budget.csv", "set G2 =PI()\nrules G2\nset G2 3\nrules G2\n", "typed =PI()\ndesign default 0 =PI()\ntyped 3\n"},
      // Clearing a cell removes its constant: the sum no longer has all its inputs.
      {"budget.csv", "clear C2\nshow F2\n", "Cell Value Status Rule\nF2 Clear \n"},
  };
  for (const Case& c : cases) {
    const Outcome run = Modeler({"shell", Example(c.model)}, c.script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Squeezed(run.out), c.expected) << c.model << "\n" << c.script;
  }
}

TEST_F(ModelerEndToEnd, SavedModelLoadsBackToTheSameModel) {
  for (const char* example : {"loan.xlsx", "sizing.xlsx", "conversion.xlsx"}) {
    const std::string saved = Path(std::string("saved-") + example).string();
    const Outcome session = Modeler({"shell", Example(example)}, "save " + saved + "\n");
    ASSERT_EQ(session.status, 0) << session.err;
    const Outcome original = Modeler({"run", Example(example), "--dump"});
    const Outcome reloaded = Modeler({"run", saved, "--dump"});
    ASSERT_EQ(reloaded.status, 0) << reloaded.err;
    EXPECT_EQ(original.out.substr(0, original.out.find("\ndump")), reloaded.out.substr(0, reloaded.out.find("\ndump")));
    const std::string rules = "rules B2\nrules B3\nrules B4\nrules A2\n";
    EXPECT_EQ(Modeler({"shell", Example(example)}, rules).out, Modeler({"shell", saved}, rules).out);
  }
  // Edits made in the shell survive the round trip.
  const std::string saved = Path("edited.xlsx").string();
  ASSERT_EQ(Modeler({"shell", Example("budget.csv")}, "set B2 1300\nadd design G2 =7\nsave " + saved + "\n").status, 0);
  const Outcome reloaded = Modeler({"run", saved});
  EXPECT_EQ(Row(reloaded.out, "F2"), "F2 4900 Calced =SUM(B2,C2,D2,E2)");
  EXPECT_EQ(Row(reloaded.out, "G2"), "G2 7 Default design default =7");
}

TEST_F(ModelerEndToEnd, ErrorsExitWithOneClearLine) {
  Write("corrupt.xlsx", "this is no zip archive");
  Write("bad-formula.csv", "2,=A1*,=A1+1\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"run", Path("missing.xlsx").string()}, 1, "cannot open"},
      {{"run", Path("corrupt.xlsx").string()}, 1, "not a readable xlsx file"},
      {{"run", Example("budget.csv"), "--sheet", "Nope"}, 1, "no sheet named \"Nope\""},
      {{"run", Example("budget.csv"), "--out", Example("budget.csv")}, 1, "budget.csv"},
      {{"shell", Path("missing.csv").string()}, 1, "cannot open"},
      {{"run"}, 2, "no model file given"},
      {{"run", Example("budget.csv"), "--frob"}, 2, "unknown option"},
      {{"run", Example("budget.csv"), "--set", "nocell"}, 2, "CELL=CONTENT"},
      {{"run", Example("budget.csv"), "--out"}, 2, "--out needs a file name"},
      {{"shell"}, 2, "no model file given"},
  };
  for (const Case& c : cases) {
    const Outcome run = Modeler(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.status == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_TRUE(run.out.empty());
  }
  const Outcome noLibrary = Modeler({"run", Example("budget.csv")}, "", "MODELER_TARVEX=" + Path("none.so").string());
  EXPECT_EQ(noLibrary.status, 1);
  EXPECT_EQ(noLibrary.err.rfind("modeler: cannot load the export library " + Path("none.so").string() + ": ", 0), 0u)
      << noLibrary.err;
  // A formula the engine cannot read gives its cell an error value; the run goes on.
  const Outcome run = Modeler({"run", Path("bad-formula.csv").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Row(run.out, "A1"), "A1 2 Set constant");
  EXPECT_EQ(Row(run.out, "B1").substr(0, 4), "B1 #");
  EXPECT_EQ(Row(run.out, "C1"), "C1 3 Calced =A1+1");
  // A failing shell command says why and the script goes on; the exit status tells.
  const Outcome shell = Modeler({"shell", Example("budget.csv")}, "frobnicate\nset Z0 1\nshow F2\n");
  EXPECT_EQ(shell.status, 1);
  EXPECT_NE(shell.err.find("unknown command \"frobnicate\""), std::string::npos);
  EXPECT_NE(shell.err.find("\"Z0\" is not a cell address"), std::string::npos);
  EXPECT_NE(shell.out.find("F2"), std::string::npos);
}

}  // namespace
