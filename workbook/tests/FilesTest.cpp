/*
 * Tests loading workbooks from CSV, ODS and XLSX files, the conversion of ODF formulas to A1 form,
 * saving and reloading a workbook with its rules, and writing result tables as CSV, JSON or XLSX.
 * Most tests run in a fresh temporary directory owned by the FilesTest fixture, and Listing lets
 * them check that a write left no extra or temporary file behind. Fixture files are read from
 * WORKBOOK_FIXTURE_DIR. Failure cases check only a phrase of the error message, and that the
 * message stays on one line.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "formula/ValueText.h"
#include "workbook/WorkbookReader.h"
#include "workbook/WorkbookWriter.h"

namespace {

namespace fs = std::filesystem;
using workbook::CellPos;

// Parses the A1 address with parseArea and returns the area's first cell; a failed parse is
// recorded as a test failure that names the address.
CellPos At(const char* a1) {
  workbook::Area area;
  EXPECT_TRUE(workbook::parseArea(a1, area)) << a1;
  return area.first;
}

std::string Input(const workbook::Sheet& sheet, const char* a1) {
  const workbook::Cell* cell = sheet.find(At(a1));
  return cell ? cell->input : "<none>";
}

// Reads in binary mode so that written line endings are compared byte for byte.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the test reads it.
void Spill(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test works in a directory of its own, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer; if it
  // fails, the fatal assertion stops SetUp and the test body does not run.
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "workbook-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  // Sorted, so comparisons do not depend on the directory's iteration order.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// The quoted field keeps its comma, "5%" is kept as typed but evaluates to 0.05, and TRUE becomes
// a boolean; a CSV file never yields rules.
TEST_F(FilesTest, CsvCellsAreReadAsTyped) {
  Spill(PathOf("model.csv"), "3,=A1*2,Q1 Sales\n\"a,b\",5%,TRUE\n");
  workbook::LoadResult loaded = workbook::loadWorkbook(PathOf("model.csv"));
  ASSERT_TRUE(loaded.book) << loaded.error;
  const workbook::Sheet& sheet = loaded.book->sheetAt(0);
  EXPECT_EQ(Input(sheet, "A1"), "3");
  EXPECT_EQ(Input(sheet, "B1"), "=A1*2");
  EXPECT_EQ(Input(sheet, "C1"), "Q1 Sales");
  EXPECT_EQ(Input(sheet, "A2"), "a,b");
  EXPECT_EQ(Input(sheet, "B2"), "5%");
  EXPECT_EQ(sheet.value(At("B2")).number, 0.05);
  EXPECT_TRUE(sheet.value(At("C2")).isBoolean());
  EXPECT_TRUE(loaded.book->rules.empty());
}

// B1 evaluates to 9: A1*2 gives 6 and SUM(A1:A2) gives 3, because A2 holds the text "Q1 Sales". In
// B2 the semicolon inside the string literal is left alone. The sheet named Rules becomes
// book.rules rather than a sheet. findModelSheet matches names without regard to case, takes the
// first sheet for an empty name, and returns nullptr with an error for an unknown one.
TEST_F(FilesTest, OdsFormulasComeBackInA1FormAndRulesAsRows) {
  workbook::LoadResult loaded = workbook::loadWorkbook(WORKBOOK_FIXTURE_DIR "/model.ods");
  ASSERT_TRUE(loaded.book) << loaded.error;
  const workbook::Workbook& book = *loaded.book;
  ASSERT_EQ(book.sheetCount(), 2u);  // the Rules sheet is no sheet of the workbook
  const workbook::Sheet& model = book.sheetAt(0);
  EXPECT_EQ(model.name(), "Model");
  EXPECT_EQ(Input(model, "A1"), "3");
  EXPECT_EQ(Input(model, "B1"), "=A1*2+SUM(A1:A2)");
  EXPECT_EQ(model.value(At("B1")).number, 9);
  EXPECT_EQ(Input(model, "A2"), "Q1 Sales");
  EXPECT_EQ(Input(model, "B2"), "=IF(A1>1,\"big;[x]\",'Other sheet'!$B$2)");
  EXPECT_EQ(Input(model, "B3"), "=A3*2");
  EXPECT_EQ(book.sheetAt(1).value(At("B2")).number, 0.5);
  ASSERT_EQ(book.rules.size(), 1u);
  EXPECT_EQ(book.rules[0], (workbook::RuleRow{"A1", workbook::RuleKind::BackSolver, "=B1/3", "B1", "10"}));
  std::string error;
  EXPECT_EQ(workbook::findModelSheet(book, "other SHEET", error), &book.sheetAt(1));
  EXPECT_EQ(workbook::findModelSheet(book, "", error), &book.sheetAt(0));
  EXPECT_EQ(workbook::findModelSheet(book, "Nope", error), nullptr);
  EXPECT_EQ(error, "no sheet named \"Nope\"");
}

// Each cell covered by a shared formula gets its own text: the relative A2 shifts with the row,
// while $A$2 stays fixed. B1's leading apostrophe keeps "007" as text.
TEST(XlsxFileTest, SharedFormulasGiveEachCellItsOwnText) {
  workbook::LoadResult loaded = workbook::loadWorkbook(WORKBOOK_FIXTURE_DIR "/shared.xlsx");
  ASSERT_TRUE(loaded.book) << loaded.error;
  const workbook::Sheet& sheet = loaded.book->sheetAt(0);
  EXPECT_EQ(sheet.name(), "Filled");
  EXPECT_EQ(Input(sheet, "A1"), "Amount");
  EXPECT_EQ(Input(sheet, "B1"), "'007");  // text that would read as a number stays text
  EXPECT_EQ(sheet.value(At("B1")).text, "007");
  EXPECT_EQ(Input(sheet, "A2"), "1.5");
  EXPECT_EQ(Input(sheet, "B2"), "=A2*2+$A$2");
  EXPECT_EQ(Input(sheet, "B3"), "=A3*2+$A$2");
  EXPECT_EQ(Input(sheet, "B4"), "=A4*2+$A$2");
  EXPECT_EQ(sheet.value(At("B4")).number, 7.5);
}

// Each case covers one rule: [.X] is a reference on the current sheet, [$Sheet.X] names a sheet, a
// range that repeats its sheet name keeps that name only once, quoted text is copied unchanged,
// input with no prefix passes through, and the msoxl prefix is dropped with its semicolons turned
// into commas.
TEST(OdfFormulaTest, ReferencesAndSeparatorsInA1Form) {
  struct Case {
    const char* odf;
    const char* a1;
  };
  for (const Case& c : {Case{"of:=[.A1]+[.$B$2]", "=A1+$B$2"}, Case{"of:=SUM([.A1:.B3];2)", "=SUM(A1:B3,2)"},
                        Case{"of:=[$Rates.C4]", "=Rates!C4"}, Case{"of:=SUM([Data.A1:Data.A9])", "=SUM(Data!A1:A9)"},
                        Case{"of:=\"a;[.b]\"&[.A1]", "=\"a;[.b]\"&A1"}, Case{"=A1+B1", "=A1+B1"},
                        Case{"msoxl:=A1;B1", "=A1,B1"}})
    EXPECT_EQ(workbook::odfFormulaToA1(c.odf), c.a1) << c.odf;
}

// The values set with setValue are cached formula results. The reload must keep their kind and
// result text as well as each input, the cell order and all four rule kinds. The sheet name
// contains a space, so formulas refer to it in quotes.
TEST_F(FilesTest, ASavedWorkbookLoadsBackTheSame) {
  workbook::Workbook book;
  workbook::Sheet& model = *book.addSheet("Model");
  workbook::Sheet& rates = *book.addSheet("Rates 2024");
  model.setInput(At("A1"), "1200");
  model.setInput(At("A2"), "=A1*'Rates 2024'!B2");
  model.setValue(At("A2"), formula::Value::num(60));
  model.setInput(At("B1"), "Q1 Sales");
  model.setInput(At("B2"), "'007");
  model.setInput(At("C1"), "TRUE");
  model.setInput(At("C2"), "=IF(A1>0,\"ok\",\"no\")");
  model.setValue(At("C2"), formula::Value::str("ok"));
  model.setInput(At("D4"), "-0.125");
  rates.setInput(At("B2"), "0.05");
  book.rules = {{"A1", workbook::RuleKind::Calculator, "=A2/'Rates 2024'!B2", "", ""},
                {"A1", workbook::RuleKind::BackSolver, "=A2", "A2", "1000"},
                {"B5", workbook::RuleKind::UserDefault, "7", "", ""},
                {"B6", workbook::RuleKind::DesignDefault, "=SUM(A1:A2)", "", ""}};
  std::string error;
  ASSERT_TRUE(workbook::saveWorkbook(book, PathOf("saved.xlsx"), "", error)) << error;
  // Only the target file may remain, so any temporary file used while saving must be gone.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"saved.xlsx"}));

  workbook::LoadResult loaded = workbook::loadWorkbook(PathOf("saved.xlsx"));
  ASSERT_TRUE(loaded.book) << loaded.error;
  const workbook::Workbook& back = *loaded.book;
  ASSERT_EQ(back.sheetCount(), book.sheetCount());
  for (std::size_t i = 0; i < book.sheetCount(); ++i) {
    const auto original = book.sheetAt(i).cells();
    const auto reloaded = back.sheetAt(i).cells();
    EXPECT_EQ(back.sheetAt(i).name(), book.sheetAt(i).name());
    ASSERT_EQ(reloaded.size(), original.size());
    for (std::size_t c = 0; c < original.size(); ++c) {
      EXPECT_EQ(reloaded[c].first, original[c].first);
      EXPECT_EQ(reloaded[c].second->input, original[c].second->input);
      EXPECT_EQ(reloaded[c].second->value.kind, original[c].second->value.kind) << original[c].second->input;
      EXPECT_EQ(formula::resultText(reloaded[c].second->value), formula::resultText(original[c].second->value));
    }
  }
  EXPECT_EQ(back.rules, book.rules);
}

// writeResults chooses the format from the extension. In CSV, a field holding a comma, quote or
// newline is quoted and its quotes are doubled. In JSON, each row becomes an object keyed by the
// header. In XLSX, the header fills row 1, so the value 12.5 lands in B2 and reads back as a
// number.
TEST_F(FilesTest, ResultsInEachFormatAndNeverOverTheInput) {
  const workbook::ResultTable table{{"Cell", "Value", "Status"},
                                    {{"A1", "12.5", "Set"}, {"B2", "say \"hi\", then\nleave", "Calced"}}};
  std::string error;
  ASSERT_TRUE(workbook::writeResults(table, PathOf("out.csv"), "", error)) << error;
  EXPECT_EQ(Slurp(PathOf("out.csv")), "Cell,Value,Status\nA1,12.5,Set\nB2,\"say \"\"hi\"\", then\nleave\",Calced\n");
  ASSERT_TRUE(workbook::writeResults(table, PathOf("out.json"), "", error)) << error;
  EXPECT_EQ(Slurp(PathOf("out.json")),
            "[\n  {\"Cell\": \"A1\", \"Value\": \"12.5\", \"Status\": \"Set\"},\n"
            "  {\"Cell\": \"B2\", \"Value\": \"say \\\"hi\\\", then\\nleave\", \"Status\": \"Calced\"}\n]\n");
  ASSERT_TRUE(workbook::writeResults(table, PathOf("out.xlsx"), "", error)) << error;
  workbook::LoadResult back = workbook::loadWorkbook(PathOf("out.xlsx"));
  ASSERT_TRUE(back.book) << back.error;
  EXPECT_EQ(back.book->sheetAt(0).value(At("B2")).number, 12.5);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.csv", "out.json", "out.xlsx"}));

  // The input is never written over, by its own name or another.
  Spill(PathOf("model.csv"), "1,2\n");
  // The third argument is the input path. A target that names the input, even through a "."
  // component, is refused and the input file is left unchanged.
  EXPECT_FALSE(workbook::writeResults(table, PathOf("model.csv"), PathOf("model.csv"), error));
  EXPECT_FALSE(workbook::writeResults(table, (dir_ / "." / "model.csv").string(), PathOf("model.csv"), error));
  EXPECT_NE(error.find("input"), std::string::npos);
  EXPECT_EQ(Slurp(PathOf("model.csv")), "1,2\n");
}

// A failed XLSX write keeps the earlier content of the target and leaves no temporary file. A
// missing directory and an unsupported ".txt" extension also fail without creating anything.
TEST_F(FilesTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  Spill(PathOf("out.xlsx"), "previous");
  const workbook::ResultTable tooLong{{"Value"}, {{std::string(40000, 'x')}}};  // over a cell's limit
  std::string error;
  EXPECT_FALSE(workbook::writeResults(tooLong, PathOf("out.xlsx"), "", error));
  EXPECT_NE(error.find("out.xlsx"), std::string::npos);
  EXPECT_EQ(Slurp(PathOf("out.xlsx")), "previous");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.xlsx"}));
  EXPECT_FALSE(workbook::writeResults(tooLong, PathOf("missing-dir/out.csv"), "", error));
  EXPECT_FALSE(workbook::writeResults(tooLong, PathOf("out.txt"), "", error));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.xlsx"}));
}

TEST_F(FilesTest, UnreadableFilesGiveAClearMessage) {
  Spill(PathOf("corrupt.xlsx"), "this is no zip archive");
  Spill(PathOf("corrupt.ods"), std::string("PK\x03\x04", 4) + "garbage");
  Spill(PathOf("notes.txt"), "1,2");
  struct Case {
    std::string path;
    const char* says;
  };
  // The cases are a missing file, a file that is not a zip archive, one that has the zip signature
  // followed by garbage, an unknown extension, and a directory path ending in a slash.
  for (const Case& c : {Case{PathOf("absent.xlsx"), "cannot open"}, Case{PathOf("corrupt.xlsx"), "not a readable xlsx"},
                        Case{PathOf("corrupt.ods"), "not a readable ods"}, Case{PathOf("notes.txt"), "unsupported"},
                        Case{dir_.string() + "/", "unsupported"}}) {
    workbook::LoadResult loaded = workbook::loadWorkbook(c.path);
    EXPECT_FALSE(loaded.book) << c.path;
    EXPECT_NE(loaded.error.find(c.says), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.error.find('\n'), std::string::npos);
  }
}

// saveWorkbook writes the Rules sheet as an ordinary sheet, and loadWorkbook parses it into rules
// when reading it back. Row 3's unknown kind fails the whole load, and the message counts the
// header as row 1. Row 2 raises no error.
TEST_F(FilesTest, ABadRulesRowIsReportedWithItsRow) {
  workbook::Workbook book;
  book.addSheet("Model")->setInput(At("A1"), "1");
  workbook::Sheet& rules = *book.addSheet("Rules");
  const char* header[] = {"Cell", "Kind", "Expression"};
  for (int c = 0; c < 3; ++c) rules.setInput({0, c}, header[c]);
  rules.setInput(At("A2"), "A1");
  rules.setInput(At("B2"), "calculator");
  rules.setInput(At("C2"), "'=B1");
  rules.setInput(At("A3"), "A1");
  rules.setInput(At("B3"), "guesser");
  std::string error;
  ASSERT_TRUE(workbook::saveWorkbook(book, PathOf("bad.xlsx"), "", error)) << error;
  workbook::LoadResult loaded = workbook::loadWorkbook(PathOf("bad.xlsx"));
  EXPECT_FALSE(loaded.book);
  EXPECT_NE(loaded.error.find("Rules sheet row 3: unknown kind \"guesser\""), std::string::npos) << loaded.error;
}

}  // namespace
