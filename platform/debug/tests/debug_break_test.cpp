/*
 * Tests the tracer detection behind DebugBreak. A table of /proc status texts checks how the
 * TracerPid line is read, and a live test checks that the break returns when nothing traces the
 * process.
 */
#include "debug/DebugBreak.h"

#include <gtest/gtest.h>

namespace {

struct StatusCase {
  const char* status;
  bool traced;
};

class StatusShowsTracerTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusShowsTracerTest, ReadsTracerPidLine) {
  EXPECT_EQ(platform::StatusShowsTracer(GetParam().status), GetParam().traced);
}

// TracerPid is recognized only at the start of a line, so XTracerPid does not count; a last line
// without a newline still counts, and a missing line or empty text means not traced.
INSTANTIATE_TEST_SUITE_P(
    Texts, StatusShowsTracerTest,
    ::testing::Values(StatusCase{"Name:\tx\nTracerPid:\t0\nUid:\t0\n", false},
                      StatusCase{"Name:\tx\nTracerPid:\t4242\nUid:\t0\n", true},
                      StatusCase{"TracerPid:\t10", true},
                      StatusCase{"Name:\tx\nPPid:\t1\n", false},
                      StatusCase{"XTracerPid:\t7\n", false}, StatusCase{"", false}));

// The test runner is not traced (unless someone debugs it), so the break must simply return.
TEST(DebugBreakTest, ReturnsWithoutDebugger) {
  // Skipped under a debugger because the break would then raise SIGTRAP.
  if (platform::DebuggerAttached()) GTEST_SKIP() << "running under a debugger";
  platform::DebugBreak();
  SUCCEED();
}

}  // namespace
