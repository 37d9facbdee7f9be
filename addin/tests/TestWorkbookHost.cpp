/*
 * Routes libxlcall's callbacks to the one live TestWorkbookHost. The constructor stores itself in
 * a file-local pointer and attaches the Narrow and Wide callbacks; the destructor detaches them
 * and clears the pointer. Each callback decodes counted-string operands into UTF-8 texts and takes
 * the first as the function name. It then asks Answer for the result, mallocs it, records the call
 * and raises the outstanding count. xlFree releases a result and lowers the count. A host must
 * exist whenever libxlcall calls back, since both callbacks dereference the single pointer.
 */
#include "addin/tests/TestWorkbookHost.h"

#include <cstdlib>
#include <cstring>

#include "automation/text.h"
#include "formula/FormulaEngine.h"
#include "formula/ReferenceEdit.h"
#include "formula/ValueCompare.h"
#include "xlcall/host.h"

namespace tarvex_tests {

namespace {

// The host the callbacks answer for. The constructor sets it and the destructor clears it, so only
// one host can be live at a time.
TestWorkbookHost* current = nullptr;

// Parses in base 10, and text with no leading digits gives 0: "-2" gives -2, "x" gives 0.
std::int32_t Offset(const std::string& text) { return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10)); }

// Handles xlFree, which releases one result, and xlUDF, which is a call. Any other function, or a
// call with no operands, is refused with xlretInvXlfn.
int Narrow(int xlfn, XLOPER* result, int count, XLOPER** opers) {
  if (xlfn == xlFree) {
    // Only string results were malloc'd. A Boolean result has nothing to release but still counts
    // as freed, matching the Allocated call made for both kinds.
    if (opers[0]->xltype == xltypeStr) std::free(opers[0]->val.str);
    current->Freed();
    return xlretSuccess;
  }
  if (xlfn != xlUDF || count < 1) return xlretInvXlfn;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    // Every operand, the name included, must be a counted string. Any other type refuses the whole
    // call before anything is recorded or allocated.
    if (opers[i]->xltype != xltypeStr) return xlretInvXloper;
    const char* counted = opers[i]->val.str;
    // Byte 0 holds the length and is read unsigned, so 200 stays 200 rather than -56. The
    // characters follow with no terminator.
    texts.emplace_back(counted + 1, static_cast<unsigned char>(counted[0]));
  }
  const std::string name = texts.front();
  texts.erase(texts.begin());
  bool isBoolean = false;
  const std::string answer = current->Answer(name, texts, isBoolean);
  if (isBoolean) {
    result->xltype = xltypeBool;
    result->val.xbool = answer == "TRUE" ? 1 : 0;
  } else {
    if (answer.size() > 255) return xlretInvXloper;  // the bridge then asks again on the wide road
    // Allocates one length byte plus the characters and no terminator: "10" takes 3 bytes, 2, '1',
    // '0'.
    auto* text = static_cast<char*>(std::malloc(answer.size() + 1));
    text[0] = static_cast<char>(answer.size());
    std::memcpy(text + 1, answer.data(), answer.size());
    result->xltype = xltypeStr;
    result->val.str = text;
  }
  // Records and counts only on success, so a refused call leaves calls() and outstanding()
  // unchanged.
  current->Record(name, texts);
  current->Allocated();
  return xlretSuccess;
}

// Follows the same steps as Narrow on XLOPER12, whose counted strings hold UTF-16 code units with
// the length in unit 0.
int Wide(int xlfn, XLOPER12* result, int count, XLOPER12** opers) {
  if (xlfn == xlFree) {
    if (opers[0]->xltype == xltypeStr) std::free(opers[0]->val.str);
    current->Freed();
    return xlretSuccess;
  }
  if (xlfn != xlUDF || count < 1) return xlretInvXlfn;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    if (opers[i]->xltype != xltypeStr) return xlretInvXloper;
    const char16_t* counted = opers[i]->val.str;
    texts.push_back(automation::ToUtf8(std::u16string_view(counted + 1, counted[0])));
  }
  const std::string name = texts.front();
  texts.erase(texts.begin());
  bool isBoolean = false;
  const std::string answer = current->Answer(name, texts, isBoolean);
  if (isBoolean) {
    result->xltype = xltypeBool;
    result->val.xbool = answer == "TRUE" ? 1 : 0;
  } else {
    std::u16string wide = automation::ToUtf16(answer);
    // Unlike Narrow, cuts an over-long answer to the 12-bit limit instead of refusing it.
    if (wide.size() > xlMaxStrLen12) wide.resize(xlMaxStrLen12);
    auto* text = static_cast<char16_t*>(std::malloc((wide.size() + 1) * sizeof(char16_t)));
    text[0] = static_cast<char16_t>(wide.size());
    std::memcpy(text + 1, wide.data(), wide.size() * sizeof(char16_t));
    result->xltype = xltypeStr;
    result->val.str = text;
  }
  current->Record(name, texts);
  current->Allocated();
  return xlretSuccess;
}

}  // namespace

// Publishes this host before attaching, so any callback after the attach finds it; the destructor
// undoes the two steps in reverse order.
TestWorkbookHost::TestWorkbookHost() {
  current = this;
  const XLCallHost host{Narrow, Wide};
  XLCallAttachHost(&host);
}

TestWorkbookHost::~TestWorkbookHost() {
  XLCallAttachHost(nullptr);
  current = nullptr;
}

// Dispatches by name and argument count. A known name with the wrong count, or an unknown name,
// answers the text "#NAME?".
std::string TestWorkbookHost::Answer(const std::string& name, const std::vector<std::string>& arguments,
                                     bool& isBoolean) {
  // A single engine, built on first use, serves every host and call; each evaluation runs against
  // an empty sheet.
  static formula::FormulaEngine engine;
  const formula::EmptySheet sheet;
  isBoolean = false;
  if (name == "ModelerEvaluate" && arguments.size() == 1) return engine.evaluateToText(arguments[0], sheet);
  if (name == "ModelerCompare" && arguments.size() == 2) {
    isBoolean = true;
    // This is the only Boolean answer. The callbacks turn "TRUE" into 1 and anything else into 0.
    return formula::valueTextsEqual(arguments[0], arguments[1]) ? "TRUE" : "FALSE";
  }
  if (name == "ModelerOffset" && arguments.size() == 3)
    return formula::offsetReference(arguments[0], Offset(arguments[1]), Offset(arguments[2]));
  if (name == "ModelerExpandRange" && arguments.size() == 1) return formula::expandRange(arguments[0]);
  return "#NAME?";
}

// Joins the arguments with '|': ModelerOffset with B2, 1, 1 records "ModelerOffset(B2|1|1)", and a
// call with no arguments records "Name()".
void TestWorkbookHost::Record(const std::string& name, const std::vector<std::string>& arguments) {
  std::string call = name + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) call += (i ? "|" : "") + arguments[i];
  calls_.push_back(call + ")");
}

}  // namespace tarvex_tests
