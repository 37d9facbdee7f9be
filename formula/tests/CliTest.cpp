// formula-eval as other programs use it: formulas on standard input, one result line each.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

TEST(FormulaEvalProgram, AnswersOneLinePerFormula) {
  std::string input = testing::TempDir() + "formula_eval_input.txt";
  {
    std::ofstream out(input, std::ios::binary);
    // The input has ten lines, including a blank one, one ending in CRLF, and a last one with no
    // newline.
    out << "=\"5\"*2\n=SUM(\"1\",\"2\")\n=1/0\n=ABS()\n\n=\"a\"&\"b\"\r\n=A1+1\n=\"line\"&\"x\"\n=-0\n=1E21";
  }
  std::string command = std::string(FORMULA_EVAL_PATH) + " < " + input;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[256];
  while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0);
  // Each input line yields exactly one output line, and the blank one yields an empty line; a
  // parse error prints only #VALUE!, and A1 counts as empty.
  EXPECT_EQ(output, "10\n3\n#DIV/0!\n#VALUE!\n\nab\n1\nlinex\n0\n1e+21\n");
  std::remove(input.c_str());
}
