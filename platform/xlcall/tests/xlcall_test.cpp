/*
 * Tests that Excel4, Excel4v and Excel12v reach the attached host's entries with the operands
 * unchanged and that results and return codes pass back. Also checks that a missing host or a bad
 * count stops a call before it reaches the host.
 */
#include <gtest/gtest.h>

#include <vector>

#include "xlcall/host.h"

namespace {

struct Received {
  int xlfn = 0;
  int count = 0;
  std::vector<XLOPER*> opers;
  std::vector<XLOPER12*> opers12;
};
// Plain function pointers carry no context, so the recording hosts write what they receive into
// this global.
Received g_received;

int RecordingExcel4v(int xlfn, XLOPER* result, int count, XLOPER** opers) {
  g_received = {xlfn, count, std::vector<XLOPER*>(opers, opers + count), {}};
  if (result) {
    result->xltype = xltypeNum;
    result->val.num = 42;
  }
  return xlretSuccess;
}

int RecordingExcel12v(int xlfn, XLOPER12*, int count, XLOPER12** opers) {
  g_received = {xlfn, count, {}, std::vector<XLOPER12*>(opers, opers + count)};
  return xlretAbort;  // distinct from success so the test sees the code passed back unchanged
}

class XlcallTest : public ::testing::Test {
 protected:
  // Detaches after each test so that one test's host does not carry into the next.
  void TearDown() override { XLCallAttachHost(nullptr); }
};

TEST_F(XlcallTest, EveryCallFailsWithoutHost) {
  XLOPER result{};
  XLOPER arg{};
  XLOPER* opers[] = {&arg};
  XLOPER12 result12{};
  EXPECT_EQ(Excel4v(xlUDF, &result, 1, opers), xlretFailed);
  EXPECT_EQ(Excel4(xlFree, nullptr, 1, &arg), xlretFailed);
  EXPECT_EQ(Excel12v(xlUDF, &result12, 0, nullptr), xlretFailed);
  // With no host even a count of 99 answers xlretFailed, because the host is checked before the
  // count.
  EXPECT_EQ(Excel4v(xlUDF, &result, 99, opers), xlretFailed);
}

TEST_F(XlcallTest, CallsReachTheAttachedHostUntilDetached) {
  const XLCallHost host{RecordingExcel4v, RecordingExcel12v};
  XLCallAttachHost(&host);
  XLOPER a{}, b{}, c{};
  XLOPER result{};
  XLOPER* opers[] = {&a, &b};
  EXPECT_EQ(Excel4v(xlUDF, &result, 2, opers), xlretSuccess);
  EXPECT_EQ(g_received.xlfn, xlUDF);
  EXPECT_EQ(g_received.opers, (std::vector<XLOPER*>{&a, &b}));
  EXPECT_EQ(result.val.num, 42);

  // Excel4 packs its variable arguments in the order given, so c, a and b arrive in that order.
  EXPECT_EQ(Excel4(xlFree, nullptr, 3, &c, &a, &b), xlretSuccess);
  EXPECT_EQ(g_received.xlfn, xlFree);
  EXPECT_EQ(g_received.opers, (std::vector<XLOPER*>{&c, &a, &b}));

  XLOPER12 w{};
  XLOPER12* opers12[] = {&w};
  EXPECT_EQ(Excel12v(xlUDF, nullptr, 1, opers12), xlretAbort);
  EXPECT_EQ(g_received.opers12, (std::vector<XLOPER12*>{&w}));

  XLCallAttachHost(nullptr);
  EXPECT_EQ(Excel4v(xlUDF, &result, 2, opers), xlretFailed);
}

TEST_F(XlcallTest, HostTableIsCopiedAndMayLackTheWideEntry) {
  {
    // The table goes out of scope before the calls, which still work because attaching copied it.
    const XLCallHost host{RecordingExcel4v, nullptr};
    XLCallAttachHost(&host);
  }
  XLOPER result{};
  EXPECT_EQ(Excel4v(xlUDF, &result, 0, nullptr), xlretSuccess);
  EXPECT_EQ(Excel12v(xlUDF, nullptr, 0, nullptr), xlretFailed);
}

TEST_F(XlcallTest, BadCountsNeverReachTheHost) {
  const XLCallHost host{RecordingExcel4v, RecordingExcel12v};
  XLCallAttachHost(&host);
  // Cleared so that xlfn still being 0 at the end shows no call reached the host.
  g_received = {};
  XLOPER result{};
  XLOPER* opers[1] = {};
  EXPECT_EQ(Excel4v(xlUDF, &result, -1, opers), xlretInvCount);
  EXPECT_EQ(Excel4v(xlUDF, &result, xlMaxOperands + 1, opers), xlretInvCount);
  EXPECT_EQ(Excel4v(xlUDF, &result, 1, nullptr), xlretInvCount);
  // No variable arguments follow, and none are read, because the count is refused first.
  EXPECT_EQ(Excel4(xlFree, nullptr, xlMaxOperands + 1), xlretInvCount);
  EXPECT_EQ(Excel12v(xlUDF, nullptr, xlMaxOperands12 + 1, nullptr), xlretInvCount);
  EXPECT_EQ(g_received.xlfn, 0);
}

}  // namespace
