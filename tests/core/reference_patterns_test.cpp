// The hand-written pattern searches must find exactly what a regular-expression search of the
// same patterns finds; std::regex serves as the oracle here and only here.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <regex>
#include <string>

#include "support/AddressText.h"
#include "support/ReferencePatterns.h"

namespace tarvex {
namespace {

using Finder = std::optional<PatternMatch> (*)(std::string_view, std::size_t);

// Searches the suffix that starts at `from` and adds `from` back to the position. For example, the
// cell pattern in "=B2*2" from 1 gives {1, 2}.
std::optional<PatternMatch> Oracle(const std::regex& pattern, const std::string& text, std::size_t from) {
  std::smatch m;
  if (!std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), m, pattern)) {
    return std::nullopt;
  }
  return PatternMatch{from + static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0))};
}

struct Pattern {
  const char* name;
  Finder find;
  std::regex oracle;
};

// The regexes are built once, on first use, and shared by every call.
const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = {
      {"cell", FindCellReference, std::regex(R"(\$?[a-zA-Z_]+\$?[0-9]+)")},
      {"range", FindRangeReference, std::regex(R"(\$?[a-zA-Z]+\$?[0-9]+:\$?[a-zA-Z]+\$?[0-9]+)")},
      {"function", FindFunctionCall, std::regex(R"([a-zA-Z_][a-zA-Z0-9_]*\()")},
  };
  return patterns;
}

void ExpectAgreement(const std::string& text) {
  for (const auto& p : Patterns()) {
    // Start positions run up to and including text.size(), so each finder must also answer nullopt
    // on an empty suffix.
    for (std::size_t from = 0; from <= text.size(); ++from) {
      ASSERT_EQ(p.find(text, from), Oracle(p.oracle, text, from)) << p.name << " in \"" << text << "\" from " << from;
    }
  }
}

TEST(ReferencePatternsTest, TableAgreesWithRegex) {
  for (const char* text : {"", "A1", "=B2*2", "$a$1", "a$b$12", "A_1", "A_1:B2", "x_1", "SUM(", "LOG10(A1)",
                           "Sheet1!B2", "A1:B7", "$A$1:$B$7", "AB12:C", "12.5", "abc", "3+4", "=3*2",
                           "=SUM(B1:B3)+C4", "$$A1", "A$$1", "_9", "a1b2c3:d4", "f_(", "9a(", "A1:B2:C3"}) {
    ExpectAgreement(text);
  }
}

TEST(ReferencePatternsTest, GeneratedStringsAgreeWithRegex) {
  std::mt19937 random(20261212);
  // The repeated '$', '9', ':' and '(' make those characters twice as likely, which yields more
  // near-miss references.
  const std::string alphabet = "aZx_$$0919::((+ *";
  std::uniform_int_distribution<std::size_t> length(0, 14);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < 4000; ++i) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    ExpectAgreement(text);
  }
}

TEST(ReferencePatternsTest, MatchesOfNote) {
  // The cell pattern admits '_' among the letters, but the range pattern does not, so "A_1:B2"
  // holds no range.
  EXPECT_EQ(FindCellReference("A_1"), (PatternMatch{0, 3}));
  EXPECT_EQ(FindRangeReference("A_1:B2"), std::nullopt);
  // "LOG10" looks like a cell reference, and it is found at offset 1 with length 5.
  EXPECT_EQ(FindCellReference("=LOG10(2)"), (PatternMatch{1, 5}));
  // A space before '(' means there is no function call.
  EXPECT_EQ(FindFunctionCall("=SUM (A1)"), std::nullopt);
}

TEST(ReferencePatternsTest, LongTextsWithoutMatchesAreLinear) {
  // Quadratic rescans of one long identifier would take far too long under the sanitizers.
  const std::string letters(200000, 'a');
  EXPECT_EQ(FindCellReference(letters), std::nullopt);
  EXPECT_EQ(FindRangeReference(letters + "1:"), std::nullopt);
  EXPECT_EQ(FindFunctionCall(letters), std::nullopt);
}

TEST(ReferencePatternsTest, AddressOccurrenceNeedsANonLetterBeforeAndANonDigitAfter) {
  struct Case {
    const char* text;
    const char* address;
    std::optional<PatternMatch> expected;
  };
  // A match includes the non-letter before the address and the non-digit after it, so " =A1*2 "
  // gives {1, 4}, which is "=A1*". An address at the very start or end of the text has no such
  // neighbour and is not found.
  const Case cases[] = {
      {" =A1*2 ", "A1", PatternMatch{1, 4}},
      {" AB2 ", "B2", std::nullopt},
      {" B20 ", "B2", std::nullopt},
      {" $B2 ", "B2", PatternMatch{1, 4}},
      {"B2", "B2", std::nullopt},
      {" B2", "B2", std::nullopt},
      {" X ", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindAddressOccurrence(c.text, c.address), c.expected) << c.text;
    // An empty address is left out of the regex check: "[^a-zA-Z][^0-9]" would match any such
    // pair, as in " X", while the finder is expected to give nullopt.
    if (*c.address) {
      std::regex oracle(std::string("[^a-zA-Z]") + c.address + "[^0-9]");
      EXPECT_EQ(FindAddressOccurrence(c.text, c.address), Oracle(oracle, c.text, 0)) << c.text;
    }
  }
}

TEST(ReferencePatternsTest, GeneratedAddressOccurrencesAgreeWithRegex) {
  std::mt19937 random(99);
  const std::string alphabet = "AB12 $\"(+";
  std::uniform_int_distribution<std::size_t> length(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (const char* address : {"B2", "AB12", "A1"}) {
    const std::regex oracle(std::string("[^a-zA-Z]") + address + "[^0-9]");
    for (int i = 0; i < 2000; ++i) {
      std::string text(length(random), ' ');
      for (char& c : text) c = alphabet[pick(random)];
      for (std::size_t from = 0; from <= text.size(); ++from) {
        ASSERT_EQ(FindAddressOccurrence(text, address, from), Oracle(oracle, text, from))
            << address << " in \"" << text << "\" from " << from;
      }
    }
  }
}

TEST(AddressTextTest, NormaliseAndClassify) {
  // Normalising drops the dollar signs and uppercases the letters.
  EXPECT_EQ(NormalizedAddress("$a$1"), "A1");
  EXPECT_EQ(NormalizedAddress("a$b$12"), "AB12");
  // In these cases, empty text is None, and text holding a cell-like or function-like pattern is
  // Formula even when it is not a formula, as with "Q1 Sales". A leading '=' alone, as in "=3*2",
  // stays Constant.
  const std::pair<const char*, CellContentKind> cases[] = {
      {"", CellContentKind::None},          {"12.5", CellContentKind::Constant}, {"abc", CellContentKind::Constant},
      {"3+4", CellContentKind::Constant},   {"=3*2", CellContentKind::Constant}, {"A1", CellContentKind::Formula},
      {"=B2*2", CellContentKind::Formula},  {"x_1", CellContentKind::Formula},   {"SUM(", CellContentKind::Formula},
      {"Q1 Sales", CellContentKind::Formula},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(ClassifyCellContent(text), kind) << text;
}

}  // namespace
}  // namespace tarvex
