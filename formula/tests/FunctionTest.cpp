// Function behaviour the fixture does not pin down: guards against unbounded work and text
// positions in UTF-8, and the TEXT formats.
#include <gtest/gtest.h>

#include "formula/Formula.h"
#include "formula/ValueText.h"

namespace {

// One formula and the text `resultText` gives for its result; errors compare as their error text,
// such as "#VALUE!".
struct Case {
  const char* formula;
  const char* result;
};

class Functions : public testing::TestWithParam<Case> {};

// Every formula runs against an `EmptySheet`, so references read cells with no value, and a
// failure prints the formula to name the case.
TEST_P(Functions, EvaluateToExpectedText) {
  formula::EmptySheet sheet;
  EXPECT_EQ(formula::resultText(formula::evaluate(GetParam().formula, sheet)), GetParam().result)
      << GetParam().formula;
}

// Text stops at 32767 characters: 2 × 16383 = 32766 passes, while 2 × 16384 = 32768 and 32767 + 1
// both give #VALUE!. Counts such as 1E300 are rejected or clamped, never looped over.
INSTANTIATE_TEST_SUITE_P(Bounds, Functions, testing::Values(
    Case{"=LEN(REPT(\"ab\",16383))", "32766"}, Case{"=REPT(\"ab\",16384)", "#VALUE!"},
    Case{"=REPT(\"x\",1E300)", "#VALUE!"}, Case{"=LEN(REPT(\"x\",32767)&\"y\")", "#VALUE!"},
    Case{"=LEFT(\"abc\",1E300)", "abc"}, Case{"=DATE(1E9,1,1)", "#NUM!"}, Case{"=ROUND(1.5,1E300)", "1.5"},
    Case{"=ROUND(123,-1E300)", "0"}, Case{"=SUM(XFD1048576:XFD1048576)", "0"},
    Case{"=SUM(A1:XFD1048576*2)", "#VALUE!"}, Case{"=-A1:XFD1048576", "#VALUE!"}));

// Lengths and positions count characters, not bytes: the first case holds six bytes yet expects
// length 5.
INSTANTIATE_TEST_SUITE_P(Utf8Text, Functions, testing::Values(
    Case{"=LEN(\"h\xC3\xA9llo\")", "5"}, Case{"=LEFT(\"\xC3\xA9t\xC3\xA9\",2)", "\xC3\xA9t"},
    Case{"=MID(\"a\xE2\x82\xAC" "b\",2,1)", "\xE2\x82\xAC"}, Case{"=FIND(\"b\",\"\xC3\xA9" "b\")", "2"},
    Case{"=RIGHT(\"\xC3\xA9t\xC3\xA9\",1)", "\xC3\xA9"}));

// The double nearest 2.675 lies just below it, yet the expected text is 2.68.
INSTANTIATE_TEST_SUITE_P(NumberFormats, Functions, testing::Values(
    Case{"=TEXT(1234.567,\"0\")", "1235"}, Case{"=TEXT(1234.567,\"0.00\")", "1234.57"},
    Case{"=TEXT(1234.567,\"#,##0.00\")", "1,234.57"}, Case{"=TEXT(0.256,\"0%\")", "26%"},
    Case{"=TEXT(12345.678,\"0.00E+00\")", "1.23E+04"}, Case{"=TEXT(0.000123,\"0.00E+00\")", "1.23E-04"},
    Case{"=TEXT(-1234.5,\"#,##0.00\")", "-1,234.50"}, Case{"=TEXT(2.675,\"0.00\")", "2.68"},
    Case{"=TEXT(1,\"General\")", "1"}, Case{"=TEXT(5,\"yyyy-mm-dd\")", "#VALUE!"}));

// Serial 60 is DATE(1900,2,29), so DATE(1900,3,1) is 61; serials end at 2958465 and one day past
// gives #NUM!.
INSTANTIATE_TEST_SUITE_P(Dates, Functions, testing::Values(
    Case{"=DATE(1900,2,29)", "60"}, Case{"=DATE(1900,3,1)", "61"}, Case{"=DATE(1900,1,1)", "1"},
    Case{"=DAY(60)", "29"}, Case{"=MONTH(59)", "2"}, Case{"=DAY(59)", "28"}, Case{"=DATE(9999,12,31)", "2958465"},
    Case{"=DATE(9999,12,32)", "#NUM!"}, Case{"=EOMONTH(DATE(2024,1,31),1)", "45351"}));

}  // namespace
