#pragma once
// The workbook's macros: one open model, its workbook, the workbook functions attached as the
// spreadsheet behind libxlcall, and the export library that holds the network. Every change a
// user makes (typing into a cell, adding a rule, inserting rows, pasting) goes to the library
// through its exports, is recalculated, and the values are written back into the sheet.
//
// The library keeps one network per process: one session is open at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/interface_ptr.h"
#include "formula/ReferenceEdit.h"
#include "workbook/RuleRow.h"
#include "workbook/TarvexLibrary.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookFunctions.h"
#include "workbook/WorkbookWriter.h"

namespace workbook {

// One line of the results: a registered cell, its value, its status and the rule that set it.
struct CellResult {
  std::string address;
  std::string value;
  CellStatus status = CellStatus::Clear;
  std::string rule;
};

// Called now and then while a model loads: cells done so far, cells in all.
using LoadProgress = std::function<void(std::size_t done, std::size_t total)>;

class ModelSession {
 public:
  // Reads the file, picks the model sheet (the first when `sheet` is empty), loads the library
  // and runs the load macro. Null with a one-line `error` when any of it fails.
  static std::unique_ptr<ModelSession> open(const std::string& path, std::string_view sheet, std::string& error,
                                            const LoadProgress& progress = {});
  // The same over a workbook already in memory (the path only guards the input against overwriting).
  static std::unique_ptr<ModelSession> open(std::unique_ptr<Workbook> book, std::string_view sheet,
                                            const std::string& path, std::string& error,
                                            const LoadProgress& progress = {});
  ~ModelSession();

  Workbook& book() { return *book_; }
  Sheet& sheet() { return *sheet_; }
  TarvexLibrary& library() { return *library_; }

  // Typing into a cell: replaces its constant, or the rule its previous formula gave it; its other
  // rules stay. Empty text clears it. False with `error` for an address that is no cell.
  bool setCell(std::string_view address, std::string_view typed, std::string& error);
  // Removes every rule of the cell and empties it; the cell stays registered.
  bool deleteCell(std::string_view address, std::string& error);

  // Rules by kind at a cell (expressions for the three lists; the back solver's source and guess).
  bool addRule(RuleKind kind, std::string_view address, std::string_view expression, std::string_view source,
               std::string_view guess, std::string& error);
  bool editRule(RuleKind kind, std::string_view address, int index, std::string_view expression,
                std::string_view source, std::string_view guess, std::string& error);
  bool removeRule(RuleKind kind, std::string_view address, int index, std::string& error);
  // The canonical address of `text` when it holds a rule of `kind` at `index`; otherwise none,
  // with the reason in `error`.
  std::optional<std::string> ruleCell(RuleKind kind, std::string_view text, int index, std::string& error) const;
  // The cell's rules, one line each: kind, position and text.
  std::vector<std::string> rulesAt(std::string_view address, std::string& error);

  // Rows and columns count from 0; `count` positive. False with `error` when the sheet refuses.
  bool insertRows(std::int32_t before, std::int32_t count, std::string& error);
  bool deleteRows(std::int32_t first, std::int32_t count, std::string& error);
  bool insertColumns(std::int32_t before, std::int32_t count, std::string& error);
  bool deleteColumns(std::int32_t first, std::int32_t count, std::string& error);

  // Copies (or moves) a cell's content and rules to another cell, references offset by the move.
  bool paste(std::string_view source, std::string_view destination, bool move, std::string& error);

  void setReporting(bool on);
  void setPageLocked(bool locked);

  // Recalculates everything and writes the values back.
  void recalculate();
  // Registered cells, row by row.
  std::vector<CellResult> results();
  static ResultTable table(const std::vector<CellResult>& results);

  // The rules of the network that the cells' own contents do not give, as Rules sheet rows.
  std::vector<RuleRow> ruleRows();
  // Saves the workbook (cells and rules) as .xlsx; never over the file it came from.
  bool save(const std::string& target, std::string& error);

  const std::string& inputPath() const { return path_; }

 private:
  ModelSession(std::unique_ptr<Workbook> book, Sheet& sheet, std::string path);
  void load(const LoadProgress& progress);
  // Walks the registered cells and writes their values into the sheet; `all` writes even those
  // the library says are unchanged (after a load, when the sheet may hold a file's stale values).
  void writeBack(bool all);
  void registerCell(CellPos pos);
  // Removes the rule that the cell's typed content gave it (its constant or its formula's rule).
  void dropTypedRule(const std::string& address, const Cell* cell);
  // A structural edit, then the map refresh. The library moves each reference of a rule on its
  // own (ranges were spelled out cell by cell when stored), while the sheet grows and shrinks the
  // ranges of its formulas; a cell whose formula now reads differently gets its rule replaced.
  struct TypedFormula {
    automation::InterfacePtr<IDispatch> range;  // follows the cell
    std::string expanded;                       // the formula with its ranges spelled out
  };
  std::vector<TypedFormula> noteTypedFormulas();
  void followTypedFormulas(std::vector<TypedFormula>& noted, const formula::SheetEdit& edit);
  bool structural(formula::Axis axis, std::int32_t at, std::int32_t count, std::string& error);
  static bool badCount(std::string& error);

  std::unique_ptr<Workbook> book_;
  Sheet* sheet_;
  std::string path_;
  std::unique_ptr<WorkbookFunctions> functions_;
  std::unique_ptr<TarvexLibrary> library_;  // last: closing it releases Ranges of the sheets
};

// "B2", "$b$2" and the like as a canonical address and position; none for anything else.
std::optional<CellPos> parseCell(std::string_view text);
std::string cellName(CellPos pos);

}  // namespace workbook
