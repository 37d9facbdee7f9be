#include <gtest/gtest.h>

#include "formula/Formula.h"
#include "formula/ValueText.h"

TEST(Smoke, Basic) {
  formula::EmptySheet s;
  EXPECT_EQ(formula::resultText(formula::evaluate("=1+2", s)), "3");
}
