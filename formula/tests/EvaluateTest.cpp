// Operators, coercions, result text and the failure paths of evaluation, table-driven.
#include <gtest/gtest.h>

#include <string>

#include "TestSheet.h"
#include "formula/Formula.h"
#include "formula/FormulaEngine.h"
#include "formula/ValueText.h"

namespace {

using formula::resultText;

// Pairs a formula with the exact resultText it must produce.
struct Case {
  const char* formula;
  const char* result;
};

class Operators : public testing::TestWithParam<Case> {};

TEST_P(Operators, EvaluateToExpectedText) {
  formula::test::TestSheet sheet;
  // Each case gets a fresh TestSheet; the formula is printed on failure to identify the case.
  EXPECT_EQ(resultText(formula::evaluate(GetParam().formula, sheet)), GetParam().result) << GetParam().formula;
}

// Unary minus binds tighter than ^ (-2^2 is 4) and ^ groups left (2^3^2 is 8^2 = 64). % binds
// before ^ (2^300% is 2^3), + comes before & ("33"), and comparisons go left to right. A missing
// '=' and surrounding spaces are accepted.
INSTANTIATE_TEST_SUITE_P(PrecedenceAndAssociativity, Operators, testing::Values(
    Case{"=-2^2", "4"}, Case{"=2^3^2", "64"}, Case{"=12/3/2", "2"}, Case{"=10-4-3", "3"},
    Case{"=2+3*4", "14"}, Case{"=2^-2", "0.25"}, Case{"=-2%", "-0.02"}, Case{"=2^300%", "8"},
    Case{"=1+2&3", "33"}, Case{"=1&2+3", "15"}, Case{"=1<2=TRUE", "TRUE"}, Case{"=3=3=TRUE", "TRUE"},
    Case{"=--3", "3"}, Case{"=+5", "5"}, Case{"=- -2^2", "4"}, Case{"=(2)^(3)^(2)", "64"},
    Case{"1+1", "2"}, Case{" = 1 + 2 ", "3"}));

// Arithmetic converts numeric text, including blanks, % and exponents, but "" and "TRUE" are not
// numbers, and the empty A20 acts as 0 or "". A number joined as text gets 15 significant digits
// (1/3), while a numeric result shows the shortest form (0.1+0.2).
INSTANTIATE_TEST_SUITE_P(Coercions, Operators, testing::Values(
    Case{"=\"5\"*2", "10"}, Case{"=\"5\"+\"3\"", "8"}, Case{"=\" 5 \"*1", "5"}, Case{"=\"5%\"*1", "0.05"},
    Case{"=\"1E2\"+0", "100"}, Case{"=\"abc\"*1", "#VALUE!"}, Case{"=\"\"+1", "#VALUE!"},
    Case{"=\"TRUE\"+0", "#VALUE!"}, Case{"=TRUE+TRUE", "2"}, Case{"=-TRUE", "-1"}, Case{"=A20+1", "1"},
    Case{"=A20&\"x\"", "x"}, Case{"=B2*2", "40"}, Case{"=SUM(\"1\",\"2\")", "3"}, Case{"=SUM(B1:B5)", "5"},
    Case{"=SUM(1,TRUE)", "2"}, Case{"=SUM(1,\"a\")", "#VALUE!"}, Case{"=COUNT(\"1\",TRUE,\"a\")", "2"},
    Case{"=IF(\"TRUE\",1,2)", "1"}, Case{"=IF(\"abc\",1,2)", "#VALUE!"}, Case{"=1.5&\"\"", "1.5"},
    Case{"=1/3&\"\"", "0.333333333333333"}, Case{"=1E15&\"\"", "1E+15"}, Case{"=1E-5&\"\"", "0.00001"},
    Case{"=123456789012345&\"\"", "123456789012345"}, Case{"=TRUE&\"\"", "TRUE"}, Case{"=-0", "0"},
    Case{"=0.1+0.2-0.3", "0"}, Case{"=0.1+0.2", "0.30000000000000004"}, Case{"=0.1+0.2=0.3", "TRUE"}));

// Text compares case-insensitively, numbers sort before text and text before booleans, "1"=1 is
// FALSE, and an empty cell equals 0, "" and FALSE.
INSTANTIATE_TEST_SUITE_P(Comparison, Operators, testing::Values(
    Case{"=\"a\"=\"A\"", "TRUE"}, Case{"=\"abc\"<\"abd\"", "TRUE"}, Case{"=\"B\">\"a\"", "TRUE"},
    Case{"=1<\"a\"", "TRUE"}, Case{"=\"a\"<TRUE", "TRUE"}, Case{"=1<TRUE", "TRUE"}, Case{"=TRUE=1", "FALSE"},
    Case{"=\"1\"=1", "FALSE"}, Case{"=A20=0", "TRUE"}, Case{"=A20=\"\"", "TRUE"}, Case{"=A20=FALSE", "TRUE"},
    Case{"=1<>2", "TRUE"}, Case{"=1>=2", "FALSE"}, Case{"=1<=1", "TRUE"}));

// The leftmost error in evaluation order wins, error literals are case-insensitive, and unknown
// functions or names give #NAME?.
INSTANTIATE_TEST_SUITE_P(Errors, Operators, testing::Values(
    Case{"=1/0", "#DIV/0!"}, Case{"=1/0+\"a\"", "#DIV/0!"}, Case{"=\"a\"*1+1/0", "#VALUE!"},
    Case{"=1/0=1", "#DIV/0!"}, Case{"=\"x\"&NA()", "#N/A"}, Case{"=1E308*10", "#NUM!"}, Case{"=0^0", "#NUM!"},
    Case{"=#N/A", "#N/A"}, Case{"=#div/0!", "#DIV/0!"}, Case{"=FOOBAR(1)", "#NAME?"}, Case{"=UnknownName", "#NAME?"},
    Case{"=D3+1", "#DIV/0!"}, Case{"=Nowhere!A1", "#REF!"}, Case{"=A1:A5", "#VALUE!"}, Case{"=SUM(A1:A5)+A1:A5", "16"}));

// Array constants put ',' between columns and ';' between rows; {1,2}*{3;4} spreads to {3,6;4,8},
// which sums to 21, and a length mismatch gives #N/A.
INSTANTIATE_TEST_SUITE_P(ReferencesAndArrays, Operators, testing::Values(
    Case{"=$A$1+A$2+$A3", "6"}, Case{"=a1+b1", "11"}, Case{"=Sheet1!A2", "2"}, Case{"='My sheet'!A1*2", "14"},
    Case{"=SUM(A5:A1)", "15"}, Case{"=SUMPRODUCT((A1:A5>2)*A1:A5)", "12"}, Case{"=SUM({1,2;3,4})", "10"},
    Case{"=INDEX({1,2;3,4},2,1)", "3"}, Case{"=SUM({1,2}*{3;4})", "21"}, Case{"=SUMPRODUCT({1,2,3}+{1,2})", "#N/A"}));

// Numbers keep the lowercase e of the shortest form, doubled quotes in a text literal become one,
// an empty cell shows 0, and a blank formula gives "".
INSTANTIATE_TEST_SUITE_P(ResultText, Operators, testing::Values(
    Case{"=1E21", "1e+21"}, Case{"=1E-7", "1e-07"}, Case{"=123456789", "123456789"}, Case{"=2/3", "0.6666666666666666"},
    Case{"=\"text\"", "text"}, Case{"=\"He said \"\"hi\"\"\"", "He said \"hi\""}, Case{"=FALSE", "FALSE"},
    Case{"=A20", "0"}, Case{"", ""}, Case{"   ", ""}));

// message need only appear somewhere in the error's text.
struct Unreadable {
  const char* formula;
  const char* message;  // part of the message
};

class ParseErrors : public testing::TestWithParam<Unreadable> {};

// Parse failures come back as #VALUE!, with the reason in Value::text.
TEST_P(ParseErrors, GiveValueErrorWithMessage) {
  formula::EmptySheet sheet;
  formula::Value v = formula::evaluate(GetParam().formula, sheet);
  ASSERT_TRUE(v.isError()) << GetParam().formula;
  EXPECT_EQ(resultText(v), "#VALUE!");
  EXPECT_NE(v.text.find(GetParam().message), std::string::npos) << v.text;
}

INSTANTIATE_TEST_SUITE_P(Formulas, ParseErrors, testing::Values(
    Unreadable{"=SUM(", "ends where a value was expected"}, Unreadable{"=(1", "missing ')'"},
    Unreadable{"=1)", "unexpected text"}, Unreadable{"=ABS()", "wrong number of arguments to ABS: 0 given, 1 expected"},
    Unreadable{"=IF(1,2,3,4)", "1 to 3 expected"}, Unreadable{"=\"abc", "unterminated text"},
    Unreadable{"=1 ? 2", "unexpected character"}, Unreadable{"=#FOO", "unknown error literal"},
    Unreadable{"=1A", "malformed number"}, Unreadable{"=A1:", "cell reference after ':'"},
    Unreadable{"={1,2;3}", "differ in length"}, Unreadable{"=1E999", "out of range"}, Unreadable{"=", "ends"},
    Unreadable{"=Sheet1!A1:Other!B2", "span sheets"}));

// 100000 levels of parentheses, of unary minus, or of nested ABS calls must each be refused with
// "nested too deeply".
TEST(Nesting, DeepFormulasAreRefusedNotOverflowed) {
  formula::EmptySheet sheet;
  for (const std::string& deep : {std::string(100000, '(') + "1" + std::string(100000, ')'),
                                  "=" + std::string(100000, '-') + "1",
                                  [] {
                                    std::string s = "=";
                                    for (int i = 0; i < 50000; ++i) s += "ABS(";
                                    return s + "1" + std::string(50000, ')');
                                  }()}) {
    formula::Value v = formula::evaluate(deep, sheet);
    ASSERT_TRUE(v.isError());
    EXPECT_NE(v.text.find("nested too deeply"), std::string::npos) << v.text;
  }
  // Long flat formulas are fine.
  std::string sum = "=0";
  // A long chain of + is flat rather than nested, so it evaluates.
  for (int i = 0; i < 20000; ++i) sum += "+1";
  EXPECT_EQ(resultText(formula::evaluate(sum, sheet)), "20000");
}

TEST(Nesting, HundredLevelsEvaluate) {
  formula::EmptySheet sheet;
  // 100 levels is within kMaxNesting (256).
  EXPECT_EQ(resultText(formula::evaluate(std::string(100, '(') + "7" + std::string(100, ')'), sheet)), "7");
}

TEST(ParseCache, SameShapeSharesOneEntryAndStaysBounded) {
  formula::test::TestSheet sheet;
  formula::FormulaEngine engine(64);
  // Literals live in slots, so "5"*2+1 and "7"*2+1 share one entry, while a text literal and a
  // number literal make different shapes: three entries in all.
  EXPECT_EQ(engine.evaluateToText("=\"5\"*2+1", sheet), "11");
  EXPECT_EQ(engine.evaluateToText("=\"7\"*2+1", sheet), "15");
  EXPECT_EQ(engine.evaluateToText("=(\"x\")&\"y\"", sheet), "xy");
  EXPECT_EQ(engine.evaluateToText("=(3)&\"y\"", sheet), "3y");  // a number literal is another shape
  EXPECT_EQ(engine.cachedShapes(), 3u);
  // Each distinct reference from A1 to A500 makes its own shape, far beyond capacity 64, so the
  // cache must evict; the expected values show A1 to A5 holding 1 to 5 and later cells empty.
  for (int i = 0; i < 10000; ++i) {
    std::string f = "=" + std::to_string(i) + "*A" + std::to_string(i % 500 + 1);
    ASSERT_EQ(engine.evaluateToText(f, sheet), i % 500 < 5 ? std::to_string(i * (i % 500 + 1)) : "0") << f;
  }
  EXPECT_LE(engine.cachedShapes(), engine.cacheCapacity());
  EXPECT_EQ(engine.cacheCapacity(), 64u);
  // Errors found while parsing are reported for each text, not remembered with stale positions.
  formula::Value e = engine.evaluate("=SUM(1,\"ab\"", sheet);
  EXPECT_NE(e.text.find("character 12"), std::string::npos) << e.text;
  e = engine.evaluate("=SUM(1,\"abcd\"", sheet);
  EXPECT_NE(e.text.find("character 14"), std::string::npos) << e.text;
}

TEST(CompiledFormula, EvaluatesAgainstChangingCells) {
  formula::test::TestSheet sheet;
  // With A1 = 1 the result is 10 + 3 = 13; after A1 becomes the text "4", A1*10 converts it to 40
  // while SUM over the range skips it, giving 40 + 2 = 42.
  formula::Formula f = formula::Formula::compile("=A1*10+SUM(A1:A2)");
  ASSERT_TRUE(f.valid());
  EXPECT_EQ(resultText(f.evaluate(sheet)), "13");
  sheet.set("Sheet1", "A1", formula::Value::str("4"));
  EXPECT_EQ(resultText(f.evaluate(sheet)), "42");
  // An arity error makes the compiled formula invalid, yet evaluating it still yields #VALUE!.
  formula::Formula bad = formula::Formula::compile("=ROUND(1)");
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(resultText(bad.evaluate(sheet)), "#VALUE!");
}

}  // namespace
