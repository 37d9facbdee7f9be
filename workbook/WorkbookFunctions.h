#pragma once
// The four workbook functions the library calls back through the spreadsheet's C API (xlUDF, the
// function's name first): "ModelerEvaluate", "ModelerCompare", "ModelerOffset" and
// "ModelerExpandRange". Attaching makes this object the host behind libxlcall; one object is
// attached at a time, and destroying it detaches it.
//
// Both roads are served: excel4v with counted 8-bit strings (UTF-8 bytes) and excel12v with counted
// UTF-16 strings. A result that a counted 8-bit string cannot carry (over 255 bytes) is answered
// with xlretInvXloper and no result, so the caller can repeat the call on the wide road. Results
// are allocated here and released when the caller passes them back with xlFree.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "formula/FormulaEngine.h"
#include "workbook/SheetContext.h"
#include "xlcall/host.h"

namespace workbook {

class WorkbookFunctions {
 public:
  WorkbookFunctions(const Workbook& book, const Sheet& model);
  ~WorkbookFunctions();
  WorkbookFunctions(const WorkbookFunctions&) = delete;
  WorkbookFunctions& operator=(const WorkbookFunctions&) = delete;

  void attach();
  void detach();

  // The functions themselves, as the host answers them.
  std::string evaluate(std::string_view expression);
  static bool compare(std::string_view held, std::string_view computed);
  // Offsets are decimal integers (blanks around allowed); "#VALUE!" for anything else.
  static std::string offset(std::string_view reference, std::string_view rows, std::string_view columns);
  static std::string expandRange(std::string_view range);

  // Results handed out and not yet released with xlFree.
  std::size_t outstandingResults() const { return results_.size(); }

  int excel4v(int xlfn, XLOPER* result, int count, XLOPER** opers);
  int excel12v(int xlfn, XLOPER12* result, int count, XLOPER12** opers);

 private:
  struct Answer;
  // Runs the named function on the argument texts.
  int call(std::string_view name, const std::string* args, int count, Answer& answer);
  // Reads a call on either road (or releases results for xlFree) and runs it.
  template <class Oper>
  int serve(int xlfn, int count, Oper** opers, Answer& answer);

  SheetContext context_;
  formula::FormulaEngine engine_;
  std::unordered_map<const void*, std::unique_ptr<char16_t[]>> results_;
  bool attached_ = false;
};

}  // namespace workbook
