// The reference fixture: formulas evaluated by LibreOffice Calc (tools/libreoffice_fixture.py),
// checked against the engine on the same sheet data. Where the spreadsheet we follow differs from
// LibreOffice, fixture/excel_differences.tsv gives the expected result and the reason; every entry
// there must name a fixture formula whose LibreOffice result it really overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestSheet.h"
#include "formula/FormulaEngine.h"
#include "formula/ValueText.h"

namespace {

// kind is one of the listed names; value is the TSV text.
struct Expected {
  std::string kind;  // number, text, boolean, error, calc-error
  std::string value;
};

// Backslash-t and backslash-n become tab and newline, any other escaped character stands for
// itself, and a final lone backslash is kept.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Skips empty and '#' lines and splits on every tab, so empty fields survive; a file that cannot
// be opened records a failure and yields no rows.
std::vector<std::vector<std::string>> readTsv(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    rows.push_back(std::move(fields));
  }
  return rows;
}

// Empty when the value matches, else a description of the mismatch.
std::string mismatch(const formula::Value& v, const Expected& e) {
  using K = formula::Value::Kind;
  std::string got = formula::resultText(v);
  // Numbers match within 1e-9 relative, with an absolute floor below magnitude 1 (wanting 0
  // accepts up to 1e-9); text is unescaped first, booleans and errors compare by result text, and
  // any other kind, such as calc-error, never matches.
  if (e.kind == "number") {
    double want = std::stod(e.value);
    if (v.kind == K::Number &&
        std::fabs(v.number - want) <= 1e-9 * std::max(1.0, std::max(std::fabs(want), std::fabs(v.number))))
      return {};
  } else if (e.kind == "text") {
    if (v.kind == K::Text && v.text == unescape(e.value)) return {};
  } else if (e.kind == "boolean") {
    if (v.kind == K::Boolean && got == e.value) return {};
  } else if (e.kind == "error") {
    if (v.kind == K::Error && got == e.value) return {};
  }
  return "expected " + e.kind + " " + e.value + ", got " + got + (v.isError() && !v.text.empty() ? " (" + v.text + ")" : "");
}

TEST(LibreOfficeFixture, EngineAgreesExceptListedDifferences) {
  const std::string dir = FORMULA_FIXTURE_DIR;
  auto fixture = readTsv(dir + "/libreoffice.tsv");
  auto differences = readTsv(dir + "/excel_differences.tsv");
  ASSERT_GT(fixture.size(), 300u);
  std::map<std::string, Expected> overrides;
  for (const auto& d : differences) {
    ASSERT_GE(d.size(), 4u) << "difference line needs formula, kind, result, reason";
    // A later line for the same formula replaces an earlier one.
    overrides[d[0]] = Expected{d[1], d[2]};
  }
  formula::test::TestSheet sheet;
  formula::FormulaEngine engine;
  std::size_t used = 0;
  for (const auto& row : fixture) {
    ASSERT_EQ(row.size(), 3u);
    const std::string& text = row[0];
    Expected calc{row[1], row[2]};
    formula::Value v = engine.evaluate(text, sheet);
    auto it = overrides.find(text);
    if (it == overrides.end()) {
      if (std::string m = mismatch(v, calc); !m.empty()) ADD_FAILURE() << text << "  " << m;
      continue;
    }
    ++used;
    if (std::string m = mismatch(v, it->second); !m.empty()) ADD_FAILURE() << text << "  " << m << " (listed difference)";
    // An override must really change the expectation; an entry that also matches LibreOffice is
    // reported as a failure.
    if (mismatch(v, calc).empty()) ADD_FAILURE() << text << " is listed as a difference but agrees with LibreOffice";
  }
  // used counts the fixture rows that hit an override, so with unique fixture formulas the
  // equality shows that every listed difference names a fixture formula.
  EXPECT_EQ(used, overrides.size()) << "a listed difference names a formula that is not in the fixture";
}

}  // namespace
