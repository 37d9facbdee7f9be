/*
 * Serves the spreadsheet C API callbacks on both the 8-bit and the wide entry points. A
 * free-standing thunk passes each call to the one attached object, serve checks the operands and
 * turns them into text, and call dispatches by function name and argument count. The entry point
 * then packs the answer into a counted string or a boolean. Each string result stays in results_,
 * keyed by the address handed out, until an xlFree call with that address erases it.
 */
#include "workbook/WorkbookFunctions.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "automation/text.h"
#include "formula/CellAddress.h"
#include "formula/ReferenceEdit.h"
#include "formula/ValueCompare.h"
#include "formula/ValueText.h"

namespace workbook {
namespace {

// Flags a caller may set on an operand's type; they say who frees it, not what it is.
constexpr std::uint32_t kFreeBits = 0x1000 | 0x4000;
// The largest argument count in call's table; with the function name first, an xlUDF call carries
// at most four operands.
constexpr int kMaxArguments = 3;

// The single object the thunks forward to; with none attached, they answer xlretFailed.
WorkbookFunctions* g_attached = nullptr;

int Excel4vThunk(int xlfn, XLOPER* result, int count, XLOPER** opers) {
  return g_attached ? g_attached->excel4v(xlfn, result, count, opers) : xlretFailed;
}

int Excel12vThunk(int xlfn, XLOPER12* result, int count, XLOPER12** opers) {
  return g_attached ? g_attached->excel12v(xlfn, result, count, opers) : xlretFailed;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Accepts blanks or tabs around the number and an optional sign; everything left must be decimal
// digits that fit in int64. So " +3 " gives 3, while "3x", "" and "+" fail.
bool ParseOffset(std::string_view text, std::int64_t& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// An argument's text: strings as they are; numbers, booleans and missing values as the
// spreadsheet would pass them to a text parameter. False for anything else.
template <class Oper>
bool ArgumentText(const Oper& oper, std::string& text) {
  // The free flags are masked off so that an operand flagged for freeing still reads by its base
  // type.
  switch (oper.xltype & ~kFreeBits) {
    case xltypeStr:
      if (!oper.val.str) return false;
      if constexpr (sizeof(oper.val.str[0]) == 1) {
        // The first byte is the length, read unsigned so counts up to 255 are kept; wide strings
        // keep it in their first unit instead.
        text.assign(oper.val.str + 1, static_cast<unsigned char>(oper.val.str[0]));
      } else {
        text = automation::ToUtf8(std::u16string_view(oper.val.str + 1, oper.val.str[0]));
      }
      return true;
    case xltypeNum: text = formula::shortestNumberText(oper.val.num); return true;
    case xltypeInt: text = std::to_string(oper.val.w); return true;
    case xltypeBool: text = oper.val.xbool ? "TRUE" : "FALSE"; return true;
    case xltypeMissing:
    case xltypeNil: text.clear(); return true;
    default: return false;
  }
}

}  // namespace

struct WorkbookFunctions::Answer {
  bool freed = false;  // an xlFree call: no result
  bool isBool = false;
  bool flag = false;
  std::string text;
};

WorkbookFunctions::WorkbookFunctions(const Workbook& book, const Sheet& model) : context_(book, model) {}

WorkbookFunctions::~WorkbookFunctions() { detach(); }

// The host table is static so it outlives every attach. Attaching a second object takes over the
// thunks, and the first object's detach then leaves the host as it is.
void WorkbookFunctions::attach() {
  static const XLCallHost table{Excel4vThunk, Excel12vThunk};
  g_attached = this;
  attached_ = true;
  XLCallAttachHost(&table);
}

void WorkbookFunctions::detach() {
  if (!attached_) return;
  attached_ = false;
  if (g_attached == this) {
    XLCallAttachHost(nullptr);
    g_attached = nullptr;
  }
}

std::string WorkbookFunctions::evaluate(std::string_view expression) {
  return engine_.evaluateToText(expression, context_);
}

bool WorkbookFunctions::compare(std::string_view held, std::string_view computed) {
  return formula::valueTextsEqual(held, computed);
}

std::string WorkbookFunctions::offset(std::string_view reference, std::string_view rows,
                                      std::string_view columns) {
  std::int64_t r = 0, c = 0;
  // Parsed into 64 bits and bounded before narrowing, so the int32 casts below cannot overflow.
  if (!ParseOffset(rows, r) || !ParseOffset(columns, c)) return "#VALUE!";
  // An offset larger than the sheet leaves it whatever the reference.
  if (r <= -formula::kMaxRows || r >= formula::kMaxRows || c <= -formula::kMaxColumns ||
      c >= formula::kMaxColumns)
    return "#REF!";
  return formula::offsetReference(Trim(reference), static_cast<std::int32_t>(r), static_cast<std::int32_t>(c));
}

std::string WorkbookFunctions::expandRange(std::string_view range) { return formula::expandRange(Trim(range)); }

// Names match without regard to ASCII case. A known name with the wrong argument count gives
// xlretInvCount, and an unknown name gives xlretInvXlfn. The switch index follows the table's
// order.
int WorkbookFunctions::call(std::string_view name, const std::string* args, int count, Answer& answer) {
  struct Function {
    std::string_view name;
    int arguments;
  };
  static constexpr Function kFunctions[] = {
      {"ModelerEvaluate", 1}, {"ModelerCompare", 2}, {"ModelerOffset", 3}, {"ModelerExpandRange", 1}};
  for (std::size_t f = 0; f < std::size(kFunctions); ++f) {
    if (!SameName(name, kFunctions[f].name)) continue;
    if (count != kFunctions[f].arguments) return xlretInvCount;
    switch (f) {
      case 0: answer.text = evaluate(args[0]); break;
      case 1:
        answer.isBool = true;
        answer.flag = compare(args[0], args[1]);
        break;
      case 2: answer.text = offset(args[0], args[1], args[2]); break;
      default: answer.text = expandRange(args[0]); break;
    }
    return xlretSuccess;
  }
  return xlretInvXlfn;
}

template <class Oper>
int WorkbookFunctions::serve(int xlfn, int count, Oper** opers, Answer& answer) {
  if (count < 0 || (count > 0 && !opers)) return xlretInvCount;
  for (int i = 0; i < count; ++i)
    if (!opers[i]) return xlretInvXloper;
  // Each string operand releases the buffer handed out at that address; other operands and unknown
  // addresses are ignored.
  if (xlfn == xlFree) {
    answer.freed = true;
    for (int i = 0; i < count; ++i)
      if ((opers[i]->xltype & ~kFreeBits) == xltypeStr) results_.erase(opers[i]->val.str);
    return xlretSuccess;
  }
  if (xlfn != xlUDF) return xlretInvXlfn;
  if (count < 1 || count - 1 > kMaxArguments) return xlretInvCount;
  std::string name, args[kMaxArguments];
  // The name must be a real string; ArgumentText alone would also accept a number.
  if ((opers[0]->xltype & ~kFreeBits) != xltypeStr || !ArgumentText(*opers[0], name)) return xlretInvXloper;
  for (int i = 1; i < count; ++i)
    if (!ArgumentText(*opers[i], args[i - 1])) return xlretInvXloper;
  return call(name, args, count - 1, answer);
}

int WorkbookFunctions::excel4v(int xlfn, XLOPER* result, int count, XLOPER** opers) {
  Answer answer;
  if (const int code = serve(xlfn, count, opers, answer); code != xlretSuccess) return code;
  // With no result slot the function still runs, but nothing is handed out or kept.
  if (answer.freed || !result) return xlretSuccess;
  if (answer.isBool) {
    result->xltype = xltypeBool;
    result->val.xbool = answer.flag ? 1 : 0;
    return xlretSuccess;
  }
  if (answer.text.size() > xlMaxStrLen) return xlretInvXloper;  // the wide road carries it
  // The block is char16_t so results_ holds one type for both roads. n / 2 + 1 units give at least
  // n + 1 bytes; e.g. 5 bytes of text get 3 units, 6 bytes, for the count byte and the text.
  auto block = std::make_unique<char16_t[]>(answer.text.size() / 2 + 1);
  char* counted = reinterpret_cast<char*>(block.get());
  // The count is in UTF-8 bytes, not characters.
  counted[0] = static_cast<char>(answer.text.size());
  std::memcpy(counted + 1, answer.text.data(), answer.text.size());
  result->xltype = xltypeStr;
  result->val.str = counted;
  // Keyed by the address the caller passes back with xlFree; the key is read before the block is
  // moved into the map.
  results_.emplace(counted, std::move(block));
  return xlretSuccess;
}

int WorkbookFunctions::excel12v(int xlfn, XLOPER12* result, int count, XLOPER12** opers) {
  Answer answer;
  if (const int code = serve(xlfn, count, opers, answer); code != xlretSuccess) return code;
  if (answer.freed || !result) return xlretSuccess;
  if (answer.isBool) {
    result->xltype = xltypeBool;
    result->val.xbool = answer.flag ? 1 : 0;
    return xlretSuccess;
  }
  const std::u16string wide = automation::ToUtf16(answer.text);
  // The limit counts UTF-16 units, so a text refused on the 8-bit road for its byte length can
  // pass here.
  if (wide.size() > xlMaxStrLen12) return xlretInvXloper;
  auto block = std::make_unique<char16_t[]>(wide.size() + 1);
  block[0] = static_cast<char16_t>(wide.size());
  std::memcpy(block.get() + 1, wide.data(), wide.size() * sizeof(char16_t));
  result->xltype = xltypeStr;
  result->val.str = block.get();
  results_.emplace(block.get(), std::move(block));
  return xlretSuccess;
}

}  // namespace workbook
