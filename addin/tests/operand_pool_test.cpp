/*
 * Checks the bridge's fixed operand pool. Requests round up to an even size, so 3 takes 4, and
 * each take follows straight after the one before. A request that does not fit answers null and
 * takes nothing. Emptying the pool restarts it at the same first address.
 */
#include "addin/BridgeOperandPool.h"

#include <gtest/gtest.h>

namespace {

TEST(OperandPoolTest, RequestsRoundToEvenAndStopAtTheEnd) {
  tarvex::EmptyOperandPool();
  char* first = static_cast<char*>(tarvex::TakeOperandBytes(3));
  char* second = static_cast<char*>(tarvex::TakeOperandBytes(16));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second - first, 4);
  EXPECT_EQ(tarvex::OperandPoolInUse(), 20u);
  EXPECT_NE(tarvex::TakeOperandBytes(tarvex::kOperandPoolBytes - 20), nullptr);
  EXPECT_EQ(tarvex::TakeOperandBytes(1), nullptr);
  EXPECT_EQ(tarvex::OperandPoolInUse(), tarvex::kOperandPoolBytes);
  tarvex::EmptyOperandPool();
  EXPECT_EQ(tarvex::OperandPoolInUse(), 0u);
  EXPECT_EQ(tarvex::TakeOperandBytes(tarvex::kOperandPoolBytes + 1), nullptr);
  EXPECT_EQ(tarvex::TakeOperandBytes(tarvex::kOperandPoolBytes), first);
  tarvex::EmptyOperandPool();
}

}  // namespace
