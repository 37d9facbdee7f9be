/*
 * Checks the bridge's four workbook-function calls against a fake host installed through
 * XLCallAttachHost. RecordingHost serves both the 8-bit and the wide entry points. For each call
 * it records the counted operands and how much of the operand pool is in use while the call runs.
 * It allocates every result, so TearDown can require that each one came back through xlFree. The
 * fixture's Evaluate and Compare wrappers also check that the pool is empty after each call. The
 * tests cover operand order, the length limits of both roads, how booleans are read, failed or
 * mistyped answers, and the repeat on the wide road after xlretInvXloper.
 */
#include "addin/SpreadsheetBridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "addin/BridgeOperandPool.h"
#include "automation/text.h"
#include "xlcall/host.h"

namespace {

// What the host saw of one call of a workbook function.
struct ReceivedCall {
  // Only Wide sets this, which is how a test tells which road the bridge took.
  bool wide = false;
  std::vector<std::string> operands;  // texts, name first (UTF-8 for wide calls)
  std::vector<unsigned> lengths;      // each operand's length byte or length char16
  bool terminated = true;             // every 8-bit operand ended in a zero byte
  std::size_t poolInUse = 0;          // pool bytes held while the host ran
};

// How the host answers the next calls.
struct Answer {
  int code = xlretSuccess;
  std::uint32_t type = xltypeStr;
  std::string text;
  int boolean = 0;
  // Only Narrow reads this, and only after code has passed. The wide call still succeeds, which is
  // how the fallback test gets a result.
  int narrowCode = xlretSuccess;  // when set, what the 8-bit road alone answers
};

// A spreadsheet that records what it receives and allocates its results like a real host: each
// must come back once through xlFree.
class RecordingHost {
 public:
  // Static because the host table holds plain function pointers. The trampolines reach the
  // fixture's instance through it, so it must be set before any call and cleared afterwards.
  static RecordingHost* current;

  std::vector<ReceivedCall> calls;
  Answer answer;
  int frees = 0;
  // Every block handed out as a result. Non-text results are entered as nullptr, so the set holds
  // at most one such entry; TearDown requires the set to be empty.
  std::set<void*> outstanding;

  static int Excel4v(int xlfn, XLOPER* result, int count, XLOPER** opers) {
    return current->Narrow(xlfn, result, count, opers);
  }
  static int Excel12v(int xlfn, XLOPER12* result, int count, XLOPER12** opers) {
    return current->Wide(xlfn, result, count, opers);
  }

 private:
  // Counts every xlFree and fails the test when the block is not outstanding, which catches a
  // second free of one result.
  void Free(void* block) {
    ++frees;
    EXPECT_EQ(outstanding.erase(block), 1u) << "xlFree of something the host did not allocate";
    std::free(block);
  }

  int Narrow(int xlfn, XLOPER* result, int count, XLOPER** opers) {
    if (xlfn == xlFree) {
      EXPECT_EQ(count, 1);
      // Text results are matched by their string pointer; any other type is matched to the nullptr
      // entry.
      if (opers[0]->xltype == xltypeStr) Free(opers[0]->val.str);
      else Free(nullptr);
      return xlretSuccess;
    }
    EXPECT_EQ(xlfn, xlUDF);
    ReceivedCall call;
    call.poolInUse = tarvex::OperandPoolInUse();
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(opers[i]->xltype, xltypeStr);
      const char* counted = opers[i]->val.str;
      // The first byte is the length, read unsigned so that lengths above 127 stay positive; for
      // example "\x03abc" gives length 3 and text "abc".
      const auto length = static_cast<unsigned char>(counted[0]);
      call.lengths.push_back(length);
      call.operands.emplace_back(counted + 1, length);
      // Reads the byte just past the text, so the bridge's operand must be one byte longer than
      // length plus one.
      call.terminated = call.terminated && counted[length + 1] == '\0';
    }
    calls.push_back(std::move(call));
    // A failing code returns before anything is allocated, so no xlFree is expected for it. code
    // is checked before narrowCode.
    if (answer.code != xlretSuccess) return answer.code;
    if (answer.narrowCode != xlretSuccess) return answer.narrowCode;
    result->xltype = static_cast<std::uint16_t>(answer.type);
    if (answer.type == xltypeStr) {
      // Results are counted, not terminated: size + 1 bytes with the length in the first byte. A
      // 255-byte text therefore fits, and embedded zero bytes survive.
      auto* text = static_cast<char*>(std::malloc(answer.text.size() + 1));
      text[0] = static_cast<char>(answer.text.size());
      std::memcpy(text + 1, answer.text.data(), answer.text.size());
      outstanding.insert(text);
      result->val.str = text;
    } else if (answer.type == xltypeBool) {
      result->val.xbool = static_cast<std::uint16_t>(answer.boolean);
      // A non-text result is still marked outstanding, so the bridge must free it too.
      outstanding.insert(nullptr);
    } else {
      result->val.num = 1.5;
      outstanding.insert(nullptr);
    }
    return xlretSuccess;
  }

  int Wide(int xlfn, XLOPER12* result, int count, XLOPER12** opers) {
    if (xlfn == xlFree) {
      EXPECT_EQ(count, 1);
      if (opers[0]->xltype == xltypeStr) Free(opers[0]->val.str);
      else Free(nullptr);
      return xlretSuccess;
    }
    EXPECT_EQ(xlfn, xlUDF);
    ReceivedCall call;
    call.wide = true;
    call.poolInUse = tarvex::OperandPoolInUse();
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(opers[i]->xltype, xltypeStr);
      const char16_t* counted = opers[i]->val.str;
      // Wide lengths count UTF-16 units, so 32,767 é's give 32,767 even though they are 65,534
      // UTF-8 bytes.
      call.lengths.push_back(counted[0]);
      call.operands.push_back(automation::ToUtf8(std::u16string_view(counted + 1, counted[0])));
    }
    calls.push_back(std::move(call));
    // The wide road ignores narrowCode, so only code can make a wide call fail.
    if (answer.code != xlretSuccess) return answer.code;
    result->xltype = answer.type;
    if (answer.type == xltypeStr) {
      const std::u16string wide = automation::ToUtf16(answer.text);
      auto* text = static_cast<char16_t*>(std::malloc((wide.size() + 1) * sizeof(char16_t)));
      text[0] = static_cast<char16_t>(wide.size());
      std::memcpy(text + 1, wide.data(), wide.size() * sizeof(char16_t));
      outstanding.insert(text);
      result->val.str = text;
    } else {
      // Any non-text answer comes back here as a boolean.
      result->val.xbool = answer.boolean;
      outstanding.insert(nullptr);
    }
    return xlretSuccess;
  }
};
RecordingHost* RecordingHost::current = nullptr;

using Texts = std::vector<std::string>;

class SpreadsheetBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingHost::current = &host_;
    const XLCallHost table{RecordingHost::Excel4v, RecordingHost::Excel12v};
    XLCallAttachHost(&table);
  }
  void TearDown() override {
    // The host is detached before current is cleared, so no call can reach the trampolines while
    // current is null.
    XLCallAttachHost(nullptr);
    RecordingHost::current = nullptr;
    EXPECT_TRUE(host_.outstanding.empty()) << "a result was not freed";
  }
  // After every callback: nothing left in the pool.
  std::string Evaluate(const std::string& text) {
    std::string result = tarvex::SpreadsheetEvaluate(text);
    EXPECT_EQ(tarvex::OperandPoolInUse(), 0u);
    return result;
  }
  bool Compare(const std::string& a, const std::string& b) {
    const bool result = tarvex::SpreadsheetCompare(a, b);
    EXPECT_EQ(tarvex::OperandPoolInUse(), 0u);
    return result;
  }
  const ReceivedCall& LastCall() const { return host_.calls.back(); }

  RecordingHost host_;
};

TEST_F(SpreadsheetBridgeTest, CallbackTableIsInNetworkOrder) {
  const tarvex::SpreadsheetCallbacks table = tarvex::SpreadsheetBridgeCallbacks();
  EXPECT_EQ(table.evaluate, &tarvex::SpreadsheetEvaluate);
  EXPECT_EQ(table.compare, &tarvex::SpreadsheetCompare);
  EXPECT_EQ(table.offset, &tarvex::SpreadsheetOffset);
  EXPECT_EQ(table.expandRange, &tarvex::SpreadsheetExpandRange);
}

struct CallCase {
  const char* name;
  std::function<void()> call;
  Texts operands;
};

class WorkbookFunctionTest : public SpreadsheetBridgeTest,
                             public ::testing::WithParamInterface<CallCase> {};

TEST_P(WorkbookFunctionTest, NameFirstThenTheTextsInOrder) {
  host_.answer = {xlretSuccess, xltypeBool, "", 1};
  // Compare gets a boolean and the other three get text, so each gets the type it accepts and
  // frees stays at 1.
  if (GetParam().operands[0] != "ModelerCompare") host_.answer.type = xltypeStr;
  GetParam().call();
  ASSERT_EQ(host_.calls.size(), 1u);
  const ReceivedCall& call = LastCall();
  EXPECT_FALSE(call.wide);
  EXPECT_EQ(call.operands, GetParam().operands);
  // The name's length byte, for example 15 for ModelerEvaluate.
  EXPECT_EQ(call.lengths[0], GetParam().operands[0].size());
  EXPECT_TRUE(call.terminated);
  // Each narrow operand holds 16 bytes of the pool, so Compare's three operands hold 48.
  EXPECT_EQ(call.poolInUse, 16 * GetParam().operands.size());  // operands come from the pool
  EXPECT_EQ(tarvex::OperandPoolInUse(), 0u);
  EXPECT_EQ(host_.frees, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, WorkbookFunctionTest,
    ::testing::Values(
        CallCase{"Evaluate", [] { tarvex::SpreadsheetEvaluate("2*3"); }, {"ModelerEvaluate", "2*3"}},
        CallCase{"Compare", [] { tarvex::SpreadsheetCompare("1", "1.0"); },
                 {"ModelerCompare", "1", "1.0"}},
        CallCase{"Offset", [] { tarvex::SpreadsheetOffset("B$2", "1", "-1"); },
                 {"ModelerOffset", "B$2", "1", "-1"}},
        CallCase{"ExpandRange", [] { tarvex::SpreadsheetExpandRange("B2:C4"); },
                 {"ModelerExpandRange", "B2:C4"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SpreadsheetBridgeTest, TextResultsComeBackWhole) {
  // Covers an empty text, the longest counted 8-bit text (255 bytes) and an embedded zero byte,
  // which survives only if the bridge goes by the count rather than a terminator.
  for (const std::string& text : Texts{"6", "", std::string(255, 'x'), std::string("a\0b", 3)}) {
    host_.answer = {xlretSuccess, xltypeStr, text};
    EXPECT_EQ(Evaluate("E"), text);
  }
  EXPECT_EQ(host_.frees, 4);
}

TEST_F(SpreadsheetBridgeTest, CountedStringsCarryUpTo253BytesAndNothing) {
  const std::string longest(253, 'q');
  // The default answer is a successful text, so only the text needs to be set.
  host_.answer.text = "ok";
  EXPECT_EQ(tarvex::SpreadsheetOffset(longest, "", "0"), "ok");
  const ReceivedCall& call = LastCall();
  EXPECT_FALSE(call.wide);
  EXPECT_EQ(call.operands, (Texts{"ModelerOffset", longest, "", "0"}));
  // 13 is the length of ModelerOffset; the empty operand still travels, with length 0.
  EXPECT_EQ(call.lengths, (std::vector<unsigned>{13, 253, 0, 1}));
  EXPECT_TRUE(call.terminated);
}

struct CompareCase {
  int boolean;
  bool expected;
};

class CompareResultTest : public SpreadsheetBridgeTest,
                          public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareResultTest, AnyNonZeroBooleanIsTrue) {
  host_.answer = {xlretSuccess, xltypeBool, "", GetParam().boolean};
  // The cases 0xFFFF and 2 show that the bridge tests for non-zero rather than comparing with 1.
  EXPECT_EQ(Compare("1", "1"), GetParam().expected);
  EXPECT_EQ(host_.frees, 1);
}

INSTANTIATE_TEST_SUITE_P(Booleans, CompareResultTest,
                         ::testing::Values(CompareCase{0, false}, CompareCase{1, true},
                                           CompareCase{0xFFFF, true}, CompareCase{2, true}));

TEST_F(SpreadsheetBridgeTest, FailedCallsAnswerEmptyAndFreeNothing) {
  // None of these codes is xlretInvXloper, so each call reaches the host once: 3 codes times 2
  // calls give the 6 counted below.
  for (int code : {xlretAbort, xlretInvXlfn, xlretFailed}) {
    host_.answer = {code, xltypeStr, "never seen", 1};
    EXPECT_EQ(Evaluate("1/0"), "");
    EXPECT_FALSE(Compare("a", "a"));
  }
  EXPECT_EQ(host_.frees, 0);
  XLCallAttachHost(nullptr);  // no spreadsheet at all
  EXPECT_EQ(Evaluate("1"), "");
  // Still 6, because with no host attached the bridge answers empty without making a call.
  EXPECT_EQ(host_.calls.size(), 6u);
}

TEST_F(SpreadsheetBridgeTest, ResultOfAnotherTypeGivesEmptyButIsFreed) {
  // Evaluate accepts only text and Compare only a boolean. Each mismatched result is still freed,
  // giving 3.
  host_.answer = {xlretSuccess, xltypeNum, "", 0};
  EXPECT_EQ(Evaluate("1+1"), "");
  host_.answer = {xlretSuccess, xltypeBool, "", 1};
  EXPECT_EQ(Evaluate("1=1"), "");
  host_.answer = {xlretSuccess, xltypeStr, "TRUE"};
  EXPECT_FALSE(Compare("x", "x"));
  EXPECT_EQ(host_.frees, 3);
}

TEST_F(SpreadsheetBridgeTest, LongerTextsTravelWholeAsWideStrings) {
  struct Case {
    std::string text;
    unsigned characters;
  };
  const std::string e_acute = "\xC3\xA9";
  std::string accented;
  // 32,767 two-byte characters: 65,534 UTF-8 bytes but 32,767 UTF-16 units, which is the wide
  // road's limit.
  for (int i = 0; i < 32767; ++i) accented += e_acute;
  // 254 bytes is one more than the 8-bit limit tested above, so this text already goes wide.
  for (const Case& c : {Case{std::string(254, '7'), 254}, Case{std::string(32767, 'z'), 32767},
                        Case{accented, 32767}}) {
    host_.answer = {xlretSuccess, xltypeStr, "r" + e_acute};
    EXPECT_EQ(tarvex::SpreadsheetOffset("B2", c.text, "1"), "r" + e_acute);
    EXPECT_EQ(tarvex::OperandPoolInUse(), 0u);
    const ReceivedCall& call = LastCall();
    EXPECT_TRUE(call.wide);
    EXPECT_EQ(call.operands, (Texts{"ModelerOffset", "B2", c.text, "1"}));
    EXPECT_EQ(call.lengths, (std::vector<unsigned>{13, 2, c.characters, 1}));
    // Four wide operands, each taking one XLOPER12 from the pool during the call.
    EXPECT_EQ(call.poolInUse, 4 * sizeof(XLOPER12));
  }
  host_.answer = {xlretSuccess, xltypeBool, "", 1};
  EXPECT_TRUE(Compare(std::string(300, 'c'), "c"));
  EXPECT_TRUE(LastCall().wide);
  // Three Offset results plus the one from Compare.
  EXPECT_EQ(host_.frees, 4);
}

TEST_F(SpreadsheetBridgeTest, AResultTooLongForTheNarrowRoadIsTakenWholeFromTheWideOne) {
  const std::string longResult = std::string(300, 'r') + "\xC3\xA9";
  // The 8-bit call fails with xlretInvXloper while the wide call succeeds.
  host_.answer = {xlretSuccess, xltypeStr, longResult, 0, xlretInvXloper};
  EXPECT_EQ(tarvex::SpreadsheetExpandRange("A1:A100"), longResult);
  EXPECT_EQ(tarvex::OperandPoolInUse(), 0u);
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_FALSE(host_.calls[0].wide);
  EXPECT_TRUE(host_.calls[1].wide);
  EXPECT_EQ(host_.calls[1].operands, host_.calls[0].operands);  // the same call repeated
  // Only the wide call allocated a result.
  EXPECT_EQ(host_.frees, 1);

  // Only that code is repeated; a wide answer that fails too gives the empty result.
  host_.answer = {xlretSuccess, xltypeStr, "x", 0, xlretFailed};
  // xlretFailed on the 8-bit road is not repeated: one call and an empty result.
  EXPECT_EQ(Evaluate("1"), "");
  EXPECT_EQ(host_.calls.size(), 3u);
  host_.answer = {xlretInvXloper, xltypeStr, "x"};
  // code fails both roads, so the 8-bit call is repeated wide and fails again: two more calls, and
  // nothing to free.
  EXPECT_EQ(Evaluate("1"), "");
  EXPECT_EQ(host_.calls.size(), 5u);
  EXPECT_EQ(host_.frees, 1);
}

TEST_F(SpreadsheetBridgeTest, TextsBeyondTheWideLimitFailWithoutACall) {
  host_.answer.text = "never";
  // 32,768 bytes is one over the wide limit.
  EXPECT_EQ(Evaluate(std::string(32768, 'z')), "");
  std::string accented;
  // 32,768 UTF-16 units: the limit counts units after conversion, not UTF-8 bytes, since 32,767
  // é's passed above.
  for (int i = 0; i < 32768; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(tarvex::SpreadsheetExpandRange(accented), "");
  EXPECT_FALSE(Compare("a", std::string(40000, 'a')));
  // Oversized texts are refused before the pool is used or the host is called.
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(tarvex::OperandPoolInUse(), 0u);
}

}  // namespace
