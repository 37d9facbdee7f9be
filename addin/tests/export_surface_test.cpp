// The library's dynamic symbol table is its export table, and loading and unloading it gives
// back everything it took.
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "addin/tests/ExportsFixture.h"

namespace tarvex_tests {
namespace {

// Runs nm on the built library and collects each defined dynamic symbol name. If the pipe cannot
// open, the set is empty and the comparison fails.
std::set<std::string> DefinedDynamicSymbols() {
  std::set<std::string> names;
  const std::string command = std::string(TARVEX_NM) + " -D --defined-only " + TARVEX_LIBRARY_PATH;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string first, second, third;
    fields >> first >> second >> third;
    names.insert(third.empty() ? second : third);  // "value type name", or "type name"
  }
  // A nonzero exit from nm fails the test but keeps the names already read.
  EXPECT_EQ(pclose(pipe), 0);
  return names;
}

std::set<std::string> VersionScriptNames() {
  std::ifstream map(TARVEX_EXPORT_MAP);
  std::stringstream text;
  text << map.rdbuf();
  const std::string body = text.str();
  const auto global = body.find("global:"), local = body.find("local:");
  std::set<std::string> names;
  // Takes the text between "global:" and "local:", where 7 is the length of "global:", and
  // collects every identifier in it. Both labels must be present, with global first.
  const std::string exported = body.substr(global + 7, local - global - 7);
  const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
  for (std::sregex_iterator it(exported.begin(), exported.end(), name), end; it != end; ++it) names.insert(it->str());
  return names;
}

TEST(ExportSurfaceTest, DynamicSymbolTableHoldsExactlyTheExports) {
  const std::set<std::string> expected(ExportNames().begin(), ExportNames().end());
  // Checks for 49 distinct names, one per member of TarvexExports.
  EXPECT_EQ(expected.size(), 49u);
  EXPECT_EQ(VersionScriptNames(), expected);
  EXPECT_EQ(DefinedDynamicSymbols(), expected);
}

TEST_F(ExportsTest, UnloadReleasesEveryRangeHeldByCellsAndRules) {
  Register("B1");
  Register("B2");
  Register("C3");
  Store("B1", "4");
  Store("B2", "=B1*2+C3");
  Variant target("C3"), source("B2"), guess("=1");
  lib_->MakeImplier(target.get(), source.get(), guess.get());
  Variant from("B2"), to("D4"), rows("1"), columns("0");
  // Cells, a constant, a calculator, a back-solver and a pasted copy may each hold sheet ranges.
  lib_->PasteCells(from.get(), to.get(), &sheet_.AddRange("D4"), rows.get(), columns.get(), 0);
  EXPECT_TRUE(lib_.Close());
  // After the loader has dropped the library, the fake sheet must show that every reference taken
  // was given back.
  EXPECT_TRUE(sheet_.Balanced());
}

TEST_F(ExportsTest, EachLoadStartsWithAnEmptyNetwork) {
  Register("A1");
  lib_->SetReportingOn(VARIANT_TRUE);
  ASSERT_TRUE(lib_.Close());
  // A fresh load after a full unload sees none of the earlier registration, reporting switch or
  // cursor state.
  TarvexLibrary again;
  Variant cell("A1");
  EXPECT_EQ(again->IsCellInRange(cell.get()), 0);
  EXPECT_EQ(again->IsReportingOn(), 0);
  EXPECT_EQ(again->IsPageLocked(), 0);
  Variant next;
  EXPECT_EQ(again->AdoptNextCell(next.get()), 0) << "a walk may begin without a reset";
}

}  // namespace
}  // namespace tarvex_tests
