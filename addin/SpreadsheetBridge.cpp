#include "addin/SpreadsheetBridge.h"

#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "addin/BridgeOperandPool.h"
#include "automation/text.h"
#include "debug/DebugBreak.h"
#include "xlcall/xlcall.h"

namespace tarvex {
namespace {

// A counted string with its placeholder byte and terminator fills a 255-byte buffer at most.
constexpr std::size_t kArgumentBuffer = 255;
constexpr std::size_t kMaxCountedText = kArgumentBuffer - 2;
constexpr std::size_t kMaxArguments = 3;
// Flags a host may leave on a result's type; they say who frees it, not what it is.
constexpr std::uint32_t kFreeBits = 0x1000 | 0x4000;

// Name templates: the leading blank is the placeholder that becomes the length byte.
char g_evaluateName[] = " ModelerEvaluate";
char g_compareName[] = " ModelerCompare";
char g_offsetName[] = " ModelerOffset";
char g_expandRangeName[] = " ModelerExpandRange";

enum class ResultKind { Text, Boolean };

struct CallResult {
  bool ok = false;
  std::string text;
  bool flag = false;
  int code = xlretSuccess;  // the spreadsheet's return code when the call itself failed
};

// Empties the pool when a call is abandoned before reaching the calling step.
struct PoolScope {
  PoolScope() = default;
  PoolScope(const PoolScope&) = delete;
  PoolScope& operator=(const PoolScope&) = delete;
  ~PoolScope() { EmptyOperandPool(); }
};

template <class Operand>
Operand* TakeOperand() {
  void* block = TakeOperandBytes(sizeof(Operand));
  return block ? new (block) Operand{} : nullptr;
}

// The calling step: every call of a workbook function goes through here.
int CallSpreadsheet(int xlfn, XLOPER* result, int count, XLOPER** opers) {
  const int code = Excel4v(xlfn, result, count, opers);
  EmptyOperandPool();
  return code;
}

int CallSpreadsheetWide(int xlfn, XLOPER12* result, int count, XLOPER12** opers) {
  const int code = Excel12v(xlfn, result, count, opers);
  EmptyOperandPool();
  return code;
}

bool IsType(std::uint32_t xltype, std::uint32_t wanted) { return (xltype & ~kFreeBits) == wanted; }

void FillCounted(char* buffer, std::string_view text) {
  buffer[0] = static_cast<char>(text.size());
  std::memcpy(buffer + 1, text.data(), text.size());
  buffer[text.size() + 1] = '\0';
}

CallResult CallNarrow(char* name, std::span<const std::string* const> args, ResultKind kind) {
  PoolScope pool;
  char buffers[kMaxArguments][kArgumentBuffer];
  XLOPER* opers[kMaxArguments + 1];
  for (std::size_t i = 0; i < args.size(); ++i) {
    FillCounted(buffers[i], *args[i]);
    opers[i + 1] = TakeOperand<XLOPER>();
    if (!opers[i + 1]) return {};
    opers[i + 1]->xltype = xltypeStr;
    opers[i + 1]->val.str = buffers[i];
  }
  name[0] = static_cast<char>(std::strlen(name + 1));
  opers[0] = TakeOperand<XLOPER>();
  if (!opers[0]) return {};
  opers[0]->xltype = xltypeStr;
  opers[0]->val.str = name;

  XLOPER result{};
  if (const int code = CallSpreadsheet(xlUDF, &result, static_cast<int>(args.size() + 1), opers);
      code != xlretSuccess) {
    CallResult failed;
    failed.code = code;
    return failed;
  }
  // The host allocated the result; it goes back exactly once, whatever reading it does.
  struct FreeResult {
    XLOPER* result;
    ~FreeResult() { Excel4(xlFree, nullptr, 1, result); }
  } release{&result};
  CallResult answer;
  if (kind == ResultKind::Boolean) {
    answer.ok = IsType(result.xltype, xltypeBool);
    answer.flag = answer.ok && result.val.xbool != 0;
  } else if (IsType(result.xltype, xltypeStr) && result.val.str) {
    answer.ok = true;
    answer.text.assign(result.val.str + 1, static_cast<unsigned char>(result.val.str[0]));
  }
  return answer;
}

// A counted UTF-16 string: the length first, then the characters. False when it cannot be counted.
bool MakeCountedWide(std::string_view text, std::u16string& counted) {
  counted = u' ' + automation::ToUtf16(text);
  if (counted.size() - 1 > xlMaxStrLen12) return false;
  counted[0] = static_cast<char16_t>(counted.size() - 1);
  return true;
}

CallResult CallWide(const char* name, std::span<const std::string* const> args, ResultKind kind) {
  PoolScope pool;
  std::u16string texts[kMaxArguments + 1];
  XLOPER12* opers[kMaxArguments + 1];
  for (std::size_t i = 0; i <= args.size(); ++i) {
    if (!MakeCountedWide(i == 0 ? std::string_view(name + 1) : std::string_view(*args[i - 1]),
                         texts[i]))
      return {};
    opers[i] = TakeOperand<XLOPER12>();
    if (!opers[i]) return {};
    opers[i]->xltype = xltypeStr;
    opers[i]->val.str = texts[i].data();
  }

  XLOPER12 result{};
  if (CallSpreadsheetWide(xlUDF, &result, static_cast<int>(args.size() + 1), opers) != xlretSuccess)
    return {};
  struct FreeResult {
    XLOPER12* result;
    ~FreeResult() {
      XLOPER12* opers[] = {result};
      Excel12v(xlFree, nullptr, 1, opers);
    }
  } release{&result};
  CallResult answer;
  if (kind == ResultKind::Boolean) {
    answer.ok = IsType(result.xltype, xltypeBool);
    answer.flag = answer.ok && result.val.xbool != 0;
  } else if (IsType(result.xltype, xltypeStr) && result.val.str) {
    answer.ok = true;
    answer.text = automation::ToUtf8(std::u16string_view(result.val.str + 1, result.val.str[0]));
  }
  return answer;
}

CallResult CallWorkbookFunction(char* name, std::span<const std::string* const> args,
                                ResultKind kind) {
  CallResult answer;
  try {
    bool fits = true;
    for (const std::string* arg : args) fits = fits && arg->size() <= kMaxCountedText;
    answer = fits ? CallNarrow(name, args, kind) : CallWide(name, args, kind);
    // A result too long for a counted 8-bit string comes back as xlretInvXloper with no result;
    // the same call through the wide road carries it whole. Repeating is safe because the
    // workbook functions have no side effects.
    if (fits && !answer.ok && answer.code == xlretInvXloper) answer = CallWide(name, args, kind);
  } catch (const std::bad_alloc&) {
    answer = {};
  }
  if (!answer.ok) {
    platform::DebugBreak();
    return {};
  }
  return answer;
}

}  // namespace

std::string SpreadsheetEvaluate(const std::string& expression) {
  const std::string* args[] = {&expression};
  return CallWorkbookFunction(g_evaluateName, args, ResultKind::Text).text;
}

bool SpreadsheetCompare(const std::string& held, const std::string& computed) {
  const std::string* args[] = {&held, &computed};
  return CallWorkbookFunction(g_compareName, args, ResultKind::Boolean).flag;
}

std::string SpreadsheetOffset(const std::string& reference, const std::string& first,
                              const std::string& second) {
  const std::string* args[] = {&reference, &first, &second};
  return CallWorkbookFunction(g_offsetName, args, ResultKind::Text).text;
}

std::string SpreadsheetExpandRange(const std::string& range) {
  const std::string* args[] = {&range};
  return CallWorkbookFunction(g_expandRangeName, args, ResultKind::Text).text;
}

SpreadsheetCallbacks SpreadsheetBridgeCallbacks() {
  return {SpreadsheetEvaluate, SpreadsheetCompare, SpreadsheetOffset, SpreadsheetExpandRange};
}

}  // namespace tarvex
