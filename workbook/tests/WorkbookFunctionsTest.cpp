/*
 * Tests the four functions that WorkbookFunctions answers once attached. They are called through
 * the tarvex Spreadsheet* bridge and, in NarrowRoadTest, directly through Excel4v with counted
 * 8-bit strings. The fixture fills Model and a sheet whose name needs quoting, and attaches host_
 * in SetUp. TearDown requires every result handed out to have been freed. The cases cover
 * evaluation against stored values, tolerant comparison, offsetting references, expanding ranges,
 * results longer than 255 bytes, the host's return codes, and detachment when the host is
 * destroyed.
 */
#include "workbook/WorkbookFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "addin/SpreadsheetBridge.h"

namespace {

// The four functions reached the way the library reaches them: through the bridge's callbacks,
// libxlcall and this host attached behind it.
class WorkbookFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.setInput({0, 0}, "3");         // A1
    model_.setInput({0, 1}, "'text");     // B1
    // A2 keeps a formula whose value is written directly, so A1*2+A2 reads 3*2+6 = 12 without
    // recomputing A2.
    model_.setInput({1, 0}, "=A1*2");     // A2: a formula with a written value
    model_.setValue({1, 0}, formula::Value::num(6));
    other_.setInput({0, 0}, "10");
    host_.attach();
  }
  // Every result returned through the callbacks must have been freed by the time each test ends.
  void TearDown() override { EXPECT_EQ(host_.outstandingResults(), 0u); }

  workbook::Workbook book_;
  workbook::Sheet& model_ = *book_.addSheet("Model");
  workbook::Sheet& other_ = *book_.addSheet("Other Sheet");
  // host_ is declared after book_ and model_ so that it is built from them. Unqualified references
  // read model_.
  workbook::WorkbookFunctions host_{book_, model_};
};

TEST_F(WorkbookFunctionsTest, EvaluateReadsTheCellsCurrentValues) {
  struct Case {
    const char* expression;
    const char* result;
  };
  // 'Other Sheet'!A1+C9 gives 10 because an empty C9 counts as zero. An unknown sheet gives #REF!
  // and an unclosed call gives #VALUE!. Numbers print at full round-trip precision, as 0.1+0.2
  // shows.
  for (const Case& c : {Case{"A1*2+A2", "12"}, Case{"=A1/4", "0.75"}, Case{"1/0", "#DIV/0!"},
                        Case{"A1>2", "TRUE"}, Case{"B1&\"s\"", "texts"}, Case{"-0*A1", "0"},
                        Case{"'Other Sheet'!A1+C9", "10"}, Case{"Missing!A1", "#REF!"},
                        Case{"0.1+0.2", "0.30000000000000004"}, Case{"\"\xC3\xA9\"&A1", "\xC3\xA9" "3"},
                        Case{"SUM(", "#VALUE!"}})
    EXPECT_EQ(tarvex::SpreadsheetEvaluate(c.expression), c.result) << c.expression;
}

TEST_F(WorkbookFunctionsTest, CompareNumbersWithinARelativeToleranceAndTextWithoutCase) {
  struct Case {
    const char* held;
    const char* computed;
    bool equal;
  };
  // 1.0000000000001 matches 1 but 1.001 does not. 1e-300 does not match 0, so the tolerance scales
  // with size and is not a fixed absolute gap near zero.
  for (const Case& c : {Case{"1", "1.0000000000001", true}, Case{"1", "1.001", false},
                        Case{"1e300", "1.0000000000005e300", true}, Case{"0", "1e-300", false},
                        Case{"Abc", "aBC", true}, Case{"a", "b", false}, Case{"TRUE", "true", true}})
    EXPECT_EQ(tarvex::SpreadsheetCompare(c.held, c.computed), c.equal) << c.held << " " << c.computed;
}

TEST_F(WorkbookFunctionsTest, OffsetShiftsTheRelativeParts) {
  struct Case {
    const char* reference;
    const char* rows;
    const char* columns;
    const char* result;
  };
  // Only the parts without a $ move: $B2 down three rows gives $B5, and $B$2 stays put. Moving off
  // the sheet, or by a huge count, gives #REF!. Text that is not a whole number gives #VALUE!, but
  // surrounding spaces and a plus sign are accepted.
  for (const Case& c : {Case{"B2", "1", "2", "D3"}, Case{"$B2", "3", "3", "$B5"}, Case{"B$2", "-1", "-1", "A$2"},
                        Case{"$B$2", "9", "9", "$B$2"}, Case{"A1", "-1", "0", "#REF!"},
                        Case{"XFD1", "0", "1", "#REF!"}, Case{"B2:C3", "1", "1", "C3:D4"},
                        Case{"B2", " +2 ", "0", "B4"}, Case{"B2", "x", "0", "#VALUE!"},
                        Case{"B2", "1.5", "0", "#VALUE!"}, Case{"B2", "99999999999", "0", "#REF!"}})
    EXPECT_EQ(tarvex::SpreadsheetOffset(c.reference, c.rows, c.columns), c.result)
        << c.reference << " " << c.rows << " " << c.columns;
}

TEST_F(WorkbookFunctionsTest, ExpandRangeSpellsOutTheCellsRowByRow) {
  EXPECT_EQ(tarvex::SpreadsheetExpandRange("B2:C4"), "B2,C2,B3,C3,B4,C4");
  // Here the corners are absolute and reversed, yet the output is relative and starts at the
  // top-left cell.
  EXPECT_EQ(tarvex::SpreadsheetExpandRange("$C$4:B2"), "B2,C2,B3,C3,B4,C4");
  EXPECT_EQ(tarvex::SpreadsheetExpandRange("B2"), "B2");
}

TEST_F(WorkbookFunctionsTest, LongResultsComeThroughWhole) {
  std::string cells;
  for (int row = 1; row <= 100; ++row) cells += "A" + std::to_string(row) + ",B" + std::to_string(row) + ",";
  cells.pop_back();
  // The expansion is longer than the 255 bytes a single length byte can count, so this checks that
  // it still arrives untruncated.
  ASSERT_GT(cells.size(), 255u);
  EXPECT_EQ(tarvex::SpreadsheetExpandRange("A1:B100"), cells);  // 200 cells

  std::string text;
  for (int i = 0; i < 150; ++i) text += "\xC3\xA9z";
  // The repeated text takes more than 255 bytes, while the next case at exactly 255 bytes is the
  // largest that fits one length byte.
  EXPECT_EQ(tarvex::SpreadsheetEvaluate("REPT(\"\xC3\xA9z\",150)"), text);
  EXPECT_EQ(tarvex::SpreadsheetEvaluate("REPT(\"x\",255)"), std::string(255, 'x'));  // still narrow
}

// The host's own answers on the 8-bit road, below the bridge.
class NarrowRoadTest : public WorkbookFunctionsTest {
 protected:
  int Call(std::initializer_list<const char*> texts, XLOPER& result, std::vector<std::string>& store) {
    store.clear();
    // Each string is stored with its length in a leading byte, which is the counted form the
    // XLOPER str field uses. The first text is the function's name.
    for (const char* t : texts) store.push_back(std::string(1, static_cast<char>(std::strlen(t))) + t);
    std::vector<XLOPER> opers(store.size());
    std::vector<XLOPER*> pointers;
    for (std::size_t i = 0; i < store.size(); ++i) {
      opers[i].xltype = xltypeStr;
      opers[i].val.str = store[i].data();
      pointers.push_back(&opers[i]);
    }
    // The result is reset first so that xltype reads 0 when the call produces nothing.
    result = XLOPER{};
    // With xlUDF, the first argument names the function and the rest become that function's
    // arguments.
    return Excel4v(xlUDF, &result, static_cast<int>(pointers.size()), pointers.data());
  }
};

TEST_F(NarrowRoadTest, ResultCodes) {
  XLOPER result;
  std::vector<std::string> store;
  // A1:A100 expands past 255 bytes, so the narrow call fails with no result. An unknown name and a
  // wrong argument count each give their own code.
  EXPECT_EQ(Call({"ModelerExpandRange", "A1:A100"}, result, store), xlretInvXloper);
  EXPECT_EQ(result.xltype, 0u);  // no result to free
  EXPECT_EQ(Call({"ModelerNothing", "1"}, result, store), xlretInvXlfn);
  EXPECT_EQ(Call({"ModelerOffset", "B2"}, result, store), xlretInvCount);
  ASSERT_EQ(Call({"modelercompare", "1", "1"}, result, store), xlretSuccess);  // names ignore case
  EXPECT_EQ(result.xltype, xltypeBool);
  EXPECT_EQ(result.val.xbool, 1);
  ASSERT_EQ(Call({"ModelerEvaluate", "A1+1"}, result, store), xlretSuccess);
  ASSERT_EQ(result.xltype, xltypeStr);
  EXPECT_EQ(std::string(result.val.str + 1, static_cast<unsigned char>(result.val.str[0])), "4");
  // The string result stays counted against the host until xlFree hands it back, which TearDown's
  // zero count requires.
  EXPECT_EQ(host_.outstandingResults(), 1u);
  EXPECT_EQ(Excel4(xlFree, nullptr, 1, &result), xlretSuccess);
}

TEST(WorkbookFunctionsLifetimeTest, ADestroyedHostIsDetached) {
  {
    workbook::Workbook book;
    workbook::WorkbookFunctions host(book, *book.addSheet("Model"));
    host.attach();
    EXPECT_EQ(tarvex::SpreadsheetEvaluate("1+1"), "2");
  }
  // The host was destroyed at the brace, detaching it, so the bridge now returns empty text.
  EXPECT_EQ(tarvex::SpreadsheetEvaluate("1+1"), "");
}

}  // namespace
