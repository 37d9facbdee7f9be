/*
 * A ModelSession ties one sheet of a workbook to a TarvexLibrary network. open loads the book,
 * finds the model sheet, opens the library and runs load. load registers the cells that take part,
 * stores the constants, formulas and rule rows, recalculates and writes every value back into the
 * sheet. Each edit then changes the sheet's typed input and the library's rules together and ends
 * in recalculate, which writes back only the values that changed. save rebuilds the book's rule
 * rows from the library and leaves out the rule each cell's own formula gives, because loading
 * restores that rule from the cell.
 */
#include "workbook/ModelSession.h"

#include <algorithm>
#include <regex>
#include <unordered_set>
#include <utility>

#include "formula/CellAddress.h"
#include "formula/ReferenceEdit.h"
#include "workbook/SheetObjects.h"
#include "workbook/WorkbookReader.h"

namespace workbook {
namespace {

// Load progress is reported once every 256 steps, plus once at the end.
constexpr std::size_t kProgressEvery = 256;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A rule text as the library gives it back: ranges spelled out cell by cell (as the library stores
// them), references spelled from their Range objects (upper case); dollar signs are left out, since
// the sheet keeps what was typed.
std::string expandRanges(std::string_view text) {
  // The pattern is compiled once and matches two cell references joined by a colon, each with
  // optional dollar signs. Every match is replaced by formula::expandRange's text, and the text
  // between matches is copied unchanged.
  static const std::regex range("\\$?[a-zA-Z]+\\$?[0-9]+:\\$?[a-zA-Z]+\\$?[0-9]+");
  std::string expanded;
  std::cmatch match;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (std::regex_search(at, end, match, range)) {
    expanded.append(at, match[0].first);
    expanded += formula::expandRange(std::string_view(match[0].first, match[0].length()));
    at = match[0].second;
  }
  expanded.append(at, end);
  return expanded;
}

// Every '$' is dropped and every letter is upper-cased, inside quoted text as well, so "=a1+$B$2"
// and "=A1+B2" have the same form.
std::string libraryForm(std::string_view text) {
  const std::string expanded = expandRanges(text);
  std::string out;
  out.reserve(expanded.size());
  for (char c : expanded)
    if (c != '$') out += upper(c);
  return out;
}

// Used to find which stored rule came from a cell's typed formula, since the library gives rules
// back in its own spelling.
bool sameText(std::string_view a, std::string_view b) { return libraryForm(a) == libraryForm(b); }

// Calculator and BackSolver both fall to Calculators here; every caller handles BackSolver through
// the implier calls before using this.
ExpressionList listOf(RuleKind kind) {
  switch (kind) {
    case RuleKind::DesignDefault: return ExpressionList::DesignDefaults;
    case RuleKind::UserDefault: return ExpressionList::UserDefaults;
    default: return ExpressionList::Calculators;
  }
}

// The row goes in the high 32 bits and the column in the low 32 bits. Casting through uint32 keeps
// a negative value from filling the high bits: {row 2, column 3} gives 0x0000000200000003.
std::uint64_t keyOf(CellPos pos) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos.row)) << 32) | static_cast<std::uint32_t>(pos.column);
}

}  // namespace

std::optional<CellPos> parseCell(std::string_view text) {
  formula::CellAddress address;
  if (!formula::parseCellAddress(text, address)) return std::nullopt;
  return CellPos{address.row, address.column};
}

// Every library call uses this spelling of an address rather than the text a caller gave.
std::string cellName(CellPos pos) { return formula::formatCellAddress({pos.row, pos.column, false, false}); }

std::unique_ptr<ModelSession> ModelSession::open(const std::string& path, std::string_view sheet, std::string& error,
                                                 const LoadProgress& progress) {
  LoadResult loaded = loadWorkbook(path);
  if (!loaded.book) {
    error = loaded.error;
    return nullptr;
  }
  return open(std::move(loaded.book), sheet, path, error, progress);
}

// On any failure this returns nullptr with error set, and the book is destroyed with it.
std::unique_ptr<ModelSession> ModelSession::open(std::unique_ptr<Workbook> book, std::string_view sheet,
                                                 const std::string& path, std::string& error,
                                                 const LoadProgress& progress) {
  Sheet* model = findModelSheet(*book, sheet, error);
  if (!model) {
    error = path + ": " + error;
    return nullptr;
  }
  std::unique_ptr<TarvexLibrary> library = TarvexLibrary::open(error);
  if (!library) return nullptr;
  std::unique_ptr<ModelSession> session(new ModelSession(std::move(book), *model, path));
  // library_ must be set before load, which uses it throughout.
  session->library_ = std::move(library);
  session->load(progress);
  return session;
}

ModelSession::ModelSession(std::unique_ptr<Workbook> book, Sheet& sheet, std::string path)
    : book_(std::move(book)), sheet_(&sheet), path_(std::move(path)),
      functions_(std::make_unique<WorkbookFunctions>(*book_, sheet)) {
  // The workbook functions are attached before anything is loaded into the library.
  functions_->attach();
}

ModelSession::~ModelSession() {
  // The network goes first: it releases the Range objects, whose worksheets the book owns.
  library_.reset();
  functions_.reset();
}

void ModelSession::registerCell(CellPos pos) {
  // Each cell is registered with a one-cell Range object from the sheet.
  automation::InterfacePtr<IDispatch> range = sheet_->range({pos, pos});
  library_->registerCell(cellName(pos), range.get());
}

void ModelSession::load(const LoadProgress& progress) {
  // Cells that take part: numbers, formulas, and every cell a rule names. A text label is left
  // out: its words could read as references (Q1 in "Q1 Sales").
  std::vector<CellPos> cells;
  // chosen removes duplicates by keyOf, so a cell named both by its own formula and by a rule row
  // is registered only once.
  std::unordered_set<std::uint64_t> chosen;
  auto choose = [&](CellPos pos) {
    if (chosen.insert(keyOf(pos)).second) cells.push_back(pos);
  };
  for (const auto& [pos, cell] : sheet_->cells())
    if (cell->isFormula() || (!cell->input.empty() && cell->value.isNumber())) choose(pos);
  for (const RuleRow& rule : book_->rules) {
    if (auto pos = parseCell(rule.cell)) choose(*pos);
    if (rule.kind == RuleKind::BackSolver)
      if (auto pos = parseCell(rule.source)) choose(*pos);
  }
  // Sorting gives row-major order, so cells are registered and stored top to bottom and left to
  // right.
  std::sort(cells.begin(), cells.end(),
            [](CellPos a, CellPos b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });

  // Two steps are counted per cell, but a cell with no typed input takes only one, so done may
  // stay below total; the final progress(total, total) covers that.
  const std::size_t total = cells.size() * 2 + book_->rules.size();
  std::size_t done = 0;
  auto step = [&] {
    if (progress && ++done % kProgressEvery == 0) progress(done, total);
  };
  // Constants first, each registered just before it is stored: adopting a constant recalculates
  // the network, which is cheap while it holds no calculator and only the cells registered so far.
  // Then every other cell is registered before any formula is stored, so that a formula reading a
  // model cell becomes a calculator whatever the order of the cells; calculators are stored
  // without a recalculation.
  auto isConstant = [&](CellPos pos) {
    const Cell* cell = sheet_->find(pos);
    return cell && !cell->input.empty() && !cell->isFormula();
  };
  for (CellPos pos : cells) {
    if (!isConstant(pos)) continue;
    registerCell(pos);
    // A constant is stored as a calculator with the cell's typed input.
    library_->storeCalc(cellName(pos), sheet_->find(pos)->input);
    step();
    // A constant takes both its register step and its store step here.
    step();
  }
  for (CellPos pos : cells) {
    if (isConstant(pos)) continue;
    registerCell(pos);
    step();
  }
  for (CellPos pos : cells) {
    const Cell* cell = sheet_->find(pos);
    // Only formula cells are stored in this pass; a cell that is registered only because a rule
    // names it keeps no rule of its own.
    if (!cell || !cell->isFormula()) continue;
    library_->storeCalc(cellName(pos), cell->input);
    step();
  }
  for (const RuleRow& rule : book_->rules) {
    // A rule row whose cell does not parse is skipped but still counts as a step.
    const auto pos = parseCell(rule.cell);
    if (pos) {
      const std::string address = cellName(*pos);
      switch (rule.kind) {
        case RuleKind::Calculator: library_->storeCalc(address, rule.expression); break;
        case RuleKind::DesignDefault: library_->store(ExpressionList::DesignDefaults, address, rule.expression); break;
        case RuleKind::UserDefault: library_->store(ExpressionList::UserDefaults, address, rule.expression); break;
        case RuleKind::BackSolver: {
          const auto source = parseCell(rule.source);
          // A back-solver source that does not parse is passed through as its raw text.
          library_->makeImplier(address, source ? cellName(*source) : rule.source, rule.guess);
          break;
        }
      }
    }
    step();
  }
  if (progress) progress(total, total);
  library_->recalculateAll();
  // true writes back every value, not only the changed ones, so the sheet starts out matching the
  // network.
  writeBack(true);
}

void ModelSession::writeBack(bool all) {
  library_->walkChangedValues(all, [this](const std::string& address, const std::string& value) {
    // Each value text is read as a typed constant, and an address that does not parse is ignored.
    if (const auto pos = parseCell(address)) sheet_->setValue(*pos, constantValue(value));
  });
}

void ModelSession::recalculate() {
  library_->recalculateAll();
  writeBack(false);
}

// Removes from the library the rule that the cell's previous typed input gave it. A cell with no
// input, or no cell at all, has none to remove.
void ModelSession::dropTypedRule(const std::string& address, const Cell* cell) {
  if (!cell || cell->input.empty()) return;
  if (!cell->isFormula()) {
    library_->storeCalc(address, "");  // removes the constant
    return;
  }
  // Only the first stored rule that matches the formula is removed, searching calculators, then
  // design defaults, then user defaults; any other rule with the same text stays.
  for (ExpressionList list : {ExpressionList::Calculators, ExpressionList::DesignDefaults, ExpressionList::UserDefaults}) {
    const int n = library_->count(list, address);
    for (int i = 0; i < n; ++i) {
      if (sameText(library_->at(list, address, i), cell->input)) {
        library_->remove(list, address, i);
        return;
      }
    }
  }
}

bool ModelSession::setCell(std::string_view text, std::string_view typed, std::string& error) {
  const auto pos = parseCell(text);
  if (!pos) {
    error = "\"" + std::string(text) + "\" is not a cell address";
    return false;
  }
  const std::string address = cellName(*pos);
  const Cell* previous = sheet_->find(*pos);
  // Only a formula or a numeric constant takes part, so typing "Q1 Sales" into a cell that is not
  // registered changes only the sheet.
  const bool takesPart = !typed.empty() && (typed.front() == '=' || constantValue(typed).isNumber());
  if (library_->isRegistered(address)) {
    // A registered cell loses its old typed rule before the new one is stored, whatever the new
    // input is.
    dropTypedRule(address, previous);
  } else if (takesPart) {
    registerCell(*pos);
  }
  sheet_->setInput(*pos, typed);
  // Clearing a registered cell's input leaves it with no typed rule; other text is stored as a
  // constant.
  if (library_->isRegistered(address) && !typed.empty()) library_->storeCalc(address, typed);
  recalculate();
  return true;
}

bool ModelSession::deleteCell(std::string_view text, std::string& error) {
  const auto pos = parseCell(text);
  if (!pos) {
    error = "\"" + std::string(text) + "\" is not a cell address";
    return false;
  }
  // The library deletes the cell first, then the sheet clears it.
  library_->deleteCell(cellName(*pos));
  sheet_->clear(*pos);
  recalculate();
  return true;
}

bool ModelSession::addRule(RuleKind kind, std::string_view text, std::string_view expression,
                           std::string_view sourceText, std::string_view guess, std::string& error) {
  const auto pos = parseCell(text);
  if (!pos) {
    error = "\"" + std::string(text) + "\" is not a cell address";
    return false;
  }
  const std::string address = cellName(*pos);
  // The target cell, and for a back solver its source, are registered on demand, so a rule can
  // name a cell that had no numbers or formula.
  if (!library_->isRegistered(address)) registerCell(*pos);
  if (kind == RuleKind::BackSolver) {
    const auto source = parseCell(sourceText);
    if (!source) {
      error = "\"" + std::string(sourceText) + "\" is not a cell address";
      return false;
    }
    if (!library_->isRegistered(cellName(*source))) registerCell(*source);
    library_->makeImplier(address, cellName(*source), guess);
  } else {
    library_->store(listOf(kind), address, expression);
  }
  recalculate();
  return true;
}

std::optional<std::string> ModelSession::ruleCell(RuleKind kind, std::string_view text, int index,
                                                  std::string& error) const {
  const auto pos = parseCell(text);
  if (!pos) {
    error = "\"" + std::string(text) + "\" is not a cell address";
    return std::nullopt;
  }
  std::string address = cellName(*pos);
  // The index is checked against the implier count for a back solver and against the kind's list
  // otherwise. For example, index 2 on a list of two gives "... at position 2".
  const int count = kind == RuleKind::BackSolver ? library_->implierCount(address) : library_->count(listOf(kind), address);
  if (index < 0 || index >= count) {
    error = address + " has no " + std::string(ruleKindName(kind)) + " at position " + std::to_string(index);
    return std::nullopt;
  }
  return address;
}

bool ModelSession::editRule(RuleKind kind, std::string_view text, int index, std::string_view expression,
                            std::string_view sourceText, std::string_view guess, std::string& error) {
  const auto cell = ruleCell(kind, text, index, error);
  if (!cell) return false;
  const std::string& address = *cell;
  if (kind == RuleKind::BackSolver) {
    const auto source = parseCell(sourceText);
    if (!source) {
      error = "\"" + std::string(sourceText) + "\" is not a cell address";
      return false;
    }
    if (!library_->isRegistered(cellName(*source))) registerCell(*source);
    // The new source may be a cell that was never registered, so it is registered first, as in
    // addRule.
    library_->editImplier(address, index, cellName(*source), guess);
  } else {
    library_->edit(listOf(kind), address, index, expression);
  }
  recalculate();
  return true;
}

bool ModelSession::removeRule(RuleKind kind, std::string_view text, int index, std::string& error) {
  const auto cell = ruleCell(kind, text, index, error);
  if (!cell) return false;
  const std::string& address = *cell;
  if (kind == RuleKind::BackSolver)
    library_->removeImplier(address, index);
  else
    library_->remove(listOf(kind), address, index);
  recalculate();
  return true;
}

// Lines come in this order: "typed <input>", then "<kind> <i> <expression>" for each list, then
// "back solver <i> source <s> guess <g>".
std::vector<std::string> ModelSession::rulesAt(std::string_view text, std::string& error) {
  std::vector<std::string> lines;
  const auto pos = parseCell(text);
  if (!pos) {
    error = "\"" + std::string(text) + "\" is not a cell address";
    return lines;
  }
  const std::string address = cellName(*pos);
  if (!library_->isRegistered(address)) {
    error = address + " is not a model cell";
    return lines;
  }
  if (const Cell* cell = sheet_->find(*pos); cell && !cell->input.empty()) lines.push_back("typed " + cell->input);
  // While the page is locked the design-default list answers with the user defaults.
  const bool locked = library_->pageLocked();
  for (RuleKind kind : {RuleKind::Calculator, RuleKind::DesignDefault, RuleKind::UserDefault}) {
    // The design-default list is skipped while the page is locked, so the user defaults are not
    // listed twice.
    if (locked && kind == RuleKind::DesignDefault) continue;
    const int n = library_->count(listOf(kind), address);
    for (int i = 0; i < n; ++i)
      lines.push_back(std::string(ruleKindName(kind)) + " " + std::to_string(i) + " " + library_->at(listOf(kind), address, i));
  }
  const int n = library_->implierCount(address);
  for (int i = 0; i < n; ++i) {
    auto [source, guess] = library_->implierAt(address, i);
    lines.push_back("back solver " + std::to_string(i) + " source " + source + " guess " + guess);
  }
  return lines;
}

// Called before a structural edit. Each registered formula cell keeps its Range object, which
// follows the cell through the edit, and its formula with the ranges spelled out cell by cell.
std::vector<ModelSession::TypedFormula> ModelSession::noteTypedFormulas() {
  std::vector<TypedFormula> noted;
  for (const auto& [pos, cell] : sheet_->cells()) {
    if (!cell->isFormula() || !library_->isRegistered(cellName(pos))) continue;
    noted.push_back({sheet_->range({pos, pos}), expandRanges(cell->input)});
  }
  return noted;
}

void ModelSession::followTypedFormulas(std::vector<TypedFormula>& noted, const formula::SheetEdit& edit) {
  formula::SheetEdit local = edit;
  // References without a sheet are taken as being on this sheet.
  local.formulaSheet = sheet_->name();
  for (TypedFormula& typed : noted) {
    const RangeObject* range = RangeObject::From(typed.range.get());
    // A cell deleted by the edit, or a range the library does not know, is skipped.
    if (!range || range->Deleted()) continue;
    const CellPos pos = range->Cells().first;
    const Cell* cell = sheet_->find(pos);
    if (!cell || !cell->isFormula()) continue;
    const std::string address = cellName(pos);
    // The library moved each reference of its rule by itself: the rule now reads what the old
    // formula, spelled cell by cell, reads after the edit.
    std::string moved;
    if (!formula::shiftReferences(typed.expanded, local, moved)) continue;
    const std::string now = libraryForm(cell->input);
    // If the library's shifted rule already reads the same as the sheet's formula, nothing needs
    // replacing.
    if (libraryForm(moved) == now) continue;
    bool replaced = false;
    for (ExpressionList list : {ExpressionList::Calculators, ExpressionList::DesignDefaults, ExpressionList::UserDefaults}) {
      const int n = library_->count(list, address);
      for (int i = 0; i < n && !replaced; ++i) {
        // Only the first rule equal to the shifted old formula is removed, and the search stops at
        // the first list that holds it.
        if (libraryForm(library_->at(list, address, i)) != libraryForm(moved)) continue;
        library_->remove(list, address, i);
        replaced = true;
      }
      if (replaced) break;
    }
    // A rule that read deleted cells went with them; the cell's formula still stands.
    library_->storeCalc(address, cell->input);
  }
}

bool ModelSession::structural(formula::Axis axis, std::int32_t at, std::int32_t count, std::string& error) {
  std::vector<TypedFormula> noted = noteTypedFormulas();
  const bool rows = axis == formula::Axis::Rows;
  // A positive count inserts before at, and a negative count deletes -count rows or columns
  // starting at at.
  const bool ok = count > 0 ? (rows ? book_->insertRows(*sheet_, at, count) : book_->insertColumns(*sheet_, at, count))
                            : (rows ? book_->deleteRows(*sheet_, at, -count) : book_->deleteColumns(*sheet_, at, -count));
  if (!ok) {
    error = "the sheet refuses the change (cells would leave the sheet, or the span is outside it)";
    return false;
  }
  // The library's cell map is refreshed before formulas are followed, so the Range objects report
  // their new positions.
  library_->refreshMap();
  followTypedFormulas(noted, formula::SheetEdit{axis, at, count, sheet_->name(), {}});
  recalculate();
  return true;
}

bool ModelSession::insertRows(std::int32_t before, std::int32_t count, std::string& error) {
  return count > 0 ? structural(formula::Axis::Rows, before, count, error) : badCount(error);
}
bool ModelSession::deleteRows(std::int32_t first, std::int32_t count, std::string& error) {
  // The public calls take a positive count, and deletes pass it negated to structural.
  return count > 0 ? structural(formula::Axis::Rows, first, -count, error) : badCount(error);
}
bool ModelSession::insertColumns(std::int32_t before, std::int32_t count, std::string& error) {
  return count > 0 ? structural(formula::Axis::Columns, before, count, error) : badCount(error);
}
bool ModelSession::deleteColumns(std::int32_t first, std::int32_t count, std::string& error) {
  return count > 0 ? structural(formula::Axis::Columns, first, -count, error) : badCount(error);
}

bool ModelSession::badCount(std::string& error) {
  error = "the count of rows or columns must be positive";
  return false;
}

bool ModelSession::paste(std::string_view sourceText, std::string_view destinationText, bool move, std::string& error) {
  const auto from = parseCell(sourceText);
  const auto to = parseCell(destinationText);
  if (!from || !to) {
    // The message names whichever address failed, the source first when both fail.
    error = "\"" + std::string(from ? destinationText : sourceText) + "\" is not a cell address";
    return false;
  }
  // Pasting a cell onto itself changes nothing and counts as success.
  if (*from == *to) return true;
  const std::string source = cellName(*from), destination = cellName(*to);
  // For example, from B2 to D5 gives rows 3 and columns 2.
  const std::int32_t rows = to->row - from->row, columns = to->column - from->column;
  // What the sheet shows at the destination is the source's content, offset as a copy offsets it.
  std::string typed;
  if (const Cell* cell = sheet_->find(*from)) {
    typed = cell->input;
    // If the formula cannot be offset, the destination gets the source's text unchanged.
    if (cell->isFormula() && !formula::offsetFormula(cell->input, rows, columns, typed)) typed = cell->input;
  }
  // The destination's old typed rule goes before anything new arrives there.
  if (library_->isRegistered(destination)) dropTypedRule(destination, sheet_->find(*to));
  // An unregistered source has no rules, so only the sheet changes at the destination.
  if (library_->isRegistered(source)) {
    automation::InterfacePtr<IDispatch> range = sheet_->range({*to, *to});
    library_->paste(source, destination, range.get(), rows, columns, move);
  }
  sheet_->setInput(*to, typed);
  // For a move, the source cell is cleared in the sheet after the destination has been filled.
  if (move) sheet_->clear(*from);
  recalculate();
  return true;
}

void ModelSession::setReporting(bool on) { library_->setReporting(on); }
void ModelSession::setPageLocked(bool locked) { library_->setPageLocked(locked); }

std::vector<CellResult> ModelSession::results() {
  std::vector<std::pair<CellPos, std::string>> cells;
  for (std::string& address : library_->cells())
    if (auto pos = parseCell(address)) cells.emplace_back(*pos, std::move(address));
  // Cells are sorted row-major, the same order load uses.
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    return a.first.row != b.first.row ? a.first.row < b.first.row : a.first.column < b.first.column;
  });
  std::vector<CellResult> out;
  out.reserve(cells.size());
  for (auto& [pos, address] : cells) {
    CellContents contents = library_->contents(address);
    CellResult result{address, std::move(contents.value), contents.status, {}};
    switch (contents.status) {
      case CellStatus::Set: result.rule = "constant"; break;
      case CellStatus::Calced:
        result.rule = library_->latestCalc(address);
        // A calculated cell with no latest calculator text but with back solvers is described as
        // "back solver".
        if (result.rule.empty() && library_->implierCount(address) > 0) result.rule = "back solver";
        break;
      case CellStatus::Default: {
        const int design = library_->count(ExpressionList::DesignDefaults, address);
        const int user = library_->count(ExpressionList::UserDefaults, address);
        // A single rule in just one list is shown with its text; when both lists hold rules, or
        // neither does, the text is "user or design default".
        if (design > 0 && user == 0)
          result.rule = design == 1 ? "design default " + library_->at(ExpressionList::DesignDefaults, address, 0)
                                    : "design default";
        else if (user > 0 && design == 0)
          result.rule = user == 1 ? "user default " + library_->at(ExpressionList::UserDefaults, address, 0)
                                  : "user default";
        else
          result.rule = "user or design default";
        break;
      }
      case CellStatus::Clear: break;
    }
    out.push_back(std::move(result));
  }
  return out;
}

ResultTable ModelSession::table(const std::vector<CellResult>& results) {
  ResultTable table;
  table.header = {"Cell", "Value", "Status", "Rule"};
  table.rows.reserve(results.size());
  for (const CellResult& r : results)
    table.rows.push_back({r.address, r.value, std::string(cellStatusName(r.status)), r.rule});
  return table;
}

std::vector<RuleRow> ModelSession::ruleRows() {
  // The locked view hides calculators; the rows describe the whole network.
  const bool locked = library_->pageLocked();
  // The page is unlocked for the walk and locked again before returning, so the caller sees the
  // lock state unchanged.
  if (locked) library_->setPageLocked(false);
  std::vector<std::pair<CellPos, std::string>> cells;
  for (std::string& address : library_->cells())
    if (auto pos = parseCell(address)) cells.emplace_back(*pos, std::move(address));
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    return a.first.row != b.first.row ? a.first.row < b.first.row : a.first.column < b.first.column;
  });
  std::vector<RuleRow> rows;
  for (const auto& [pos, address] : cells) {
    const Cell* cell = sheet_->find(pos);
    // The rule the cell's own formula gives it comes back from the cell when the file loads.
    bool typedSkipped = !(cell && cell->isFormula());
    for (RuleKind kind : {RuleKind::Calculator, RuleKind::DesignDefault, RuleKind::UserDefault}) {
      const int n = library_->count(listOf(kind), address);
      for (int i = 0; i < n; ++i) {
        std::string text = library_->at(listOf(kind), address, i);
        // Only the first rule matching the cell's formula is skipped; a second rule with the same
        // text is saved as a row.
        if (!typedSkipped && sameText(text, cell->input)) {
          typedSkipped = true;
          continue;
        }
        rows.push_back({address, kind, std::move(text), {}, {}});
      }
    }
    const int n = library_->implierCount(address);
    for (int i = 0; i < n; ++i) {
      auto [source, guess] = library_->implierAt(address, i);
      rows.push_back({address, RuleKind::BackSolver, {}, std::move(source), std::move(guess)});
    }
  }
  if (locked) library_->setPageLocked(true);
  return rows;
}

bool ModelSession::save(const std::string& target, std::string& error) {
  // The book's rule rows are replaced by the library's current rules, and path_ is passed as the
  // file the book was read from.
  book_->rules = ruleRows();
  return saveWorkbook(*book_, target, path_, error);
}

}  // namespace workbook
