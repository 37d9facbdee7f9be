/*
 * Runs the modeler command line entirely in memory. The Modeler helper passes the arguments and
 * stdin text to workbook::runModeler and captures the status, stdout and stderr. The tests check
 * that the eval subcommand prints exactly what formula::evaluateLines prints over an empty sheet,
 * and that each malformed argument list fails with the usage text on stderr.
 */
#include "workbook/cli/Modeler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formula/EvalLines.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Modeler(std::vector<std::string_view> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = workbook::runModeler(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(ModelerTest, EvalAnswersLineForLineAsFormulaEvalDoes) {
  // The input mixes a CRLF ending, a leading '=', a blank line, an error, an unclosed call and an
  // inexact decimal, so matching evaluateLines covers every kind of line and not just the first
  // two answers.
  const std::string input = "1+2\r\n=\"a\"&\"b\"\n\n1/0\nSUM(\n0.1*3\n";
  std::istringstream in(input);
  std::ostringstream expected;
  formula::EmptySheet sheet;
  ASSERT_TRUE(formula::evaluateLines(in, expected, sheet));
  const Outcome run = Modeler({"eval"}, input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected.str());
  EXPECT_EQ(run.out.substr(0, 5), "3\nab\n");
  EXPECT_TRUE(run.err.empty());
}

TEST(ModelerTest, BadUsageExitsWithStatus2AndTheUsage) {
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{}, {"frobnicate"}, {"eval", "extra"}, {"help", "me"}}) {
    const Outcome run = Modeler(args);
    EXPECT_EQ(run.status, workbook::kExitUsage);
    EXPECT_NE(run.err.find("usage: modeler"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
  // Unlike the bad lists above, --help alone exits with 0 and writes the usage to stdout.
  const Outcome help = Modeler({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: modeler"), std::string::npos);
}

}  // namespace
