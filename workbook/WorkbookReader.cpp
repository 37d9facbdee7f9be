/*
 * Loads an .xlsx, .ods or .csv file into a Workbook through the orcus import interfaces.
 * ImportFactory gives orcus one ImportedSheet per sheet and one shared string table, and each
 * sheet collects its cells in arrival order as typed text plus any value. After the read, resolve
 * fills in the texts of shared strings and shared formulas, and loadWorkbook copies each sheet
 * into the Workbook. The first sheet named Rules stays out of the workbook and is read into rule
 * rows, its columns found through an optional header row.
 */
#include "workbook/WorkbookReader.h"

#include <orcus/orcus_csv.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "formula/CellAddress.h"
#include "formula/ReferenceEdit.h"
#include "formula/ValueText.h"
#include "workbook/FileNames.h"

namespace workbook {
namespace {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

// Matched without regard to letter case.
constexpr std::string_view kRulesSheet = "Rules";

bool sameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of a year; e.g. 1970-01-01 becomes
  // month 1 of year 1969.
  y -= m <= 2;
  // Whole 400-year cycles of 146097 days, rounded toward negative infinity for years before 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1; for January 1 this is (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days separate 0000-03-01 from 1970-01-01. Tracing 1970-01-01 gives era 4, yoe 369 and
  // doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// One imported cell, in arrival order; texts of shared strings are resolved at the end.
struct ImportedCell {
  CellPos pos;
  // A formula's text starts with '='. Shared-string cells and a shared group's non-carrier cells
  // get their text only in resolve.
  std::string typed;
  // A constant, or the cached result a formula cell carried in the file.
  formula::Value value;
  std::int64_t sharedString = -1;     // a string cell whose text is in the shared table
  std::int64_t sharedFormula = -1;    // a cell of a shared formula group
  bool formulaMaster = false;         // the group's cell that carries the text
};

class SharedStrings final : public iface::import_shared_strings {
 public:
  std::vector<std::string> texts;

  // Always adds, even for a text already present; the index returned is the text's place in texts,
  // which set_string receives later.
  size_t append(std::string_view s) override {
    texts.emplace_back(s);
    return texts.size() - 1;
  }
  // Adds a text only once; a repeat returns the index it first got.
  size_t add(std::string_view s) override {
    auto it = index_.find(std::string(s));
    if (it != index_.end()) return it->second;
    const size_t i = append(s);
    index_.emplace(texts.back(), i);
    return i;
  }
  void set_segment_font(size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  // Rich-text segments are joined with their formatting dropped. commit_segments adds the joined
  // text as a new entry and starts the next one empty.
  void append_segment(std::string_view s) override { segments_.append(s); }
  size_t commit_segments() override {
    const size_t i = append(segments_);
    segments_.clear();
    return i;
  }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::string segments_;
};

class ImportedSheet;

class ImportedFormula final : public iface::import_formula {
 public:
  explicit ImportedFormula(ImportedSheet& sheet) : sheet_(sheet) {}
  // Starts a new formula cell, dropping whatever is left from one that was not committed.
  void set_position(ss::row_t row, ss::col_t col) override {
    cell_ = {};
    cell_.pos = {static_cast<std::int32_t>(row), static_cast<std::int32_t>(col)};
  }
  void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
    // ODF formulas are turned into A1 syntax, and a leading '=' is added when missing, so an empty
    // formula becomes "=".
    cell_.typed = grammar == ss::formula_grammar_t::ods ? odfFormulaToA1(formula) : std::string(formula);
    if (cell_.typed.empty() || cell_.typed.front() != '=') cell_.typed.insert(0, 1, '=');
    // A cell that gets formula text becomes the carrier of its shared group's text; the group's
    // other cells arrive with only the index.
    cell_.formulaMaster = true;
  }
  void set_shared_formula_index(size_t index) override { cell_.sharedFormula = static_cast<std::int64_t>(index); }
  void set_result_string(std::string_view value) override { cell_.value = formula::Value::str(std::string(value)); }
  void set_result_value(double value) override { cell_.value = formula::Value::num(value); }
  void set_result_bool(bool value) override { cell_.value = formula::Value::boolean(value); }
  void set_result_empty() override { cell_.value = {}; }
  void commit() override;

 private:
  ImportedSheet& sheet_;
  ImportedCell cell_;
};

class ImportedArrayFormula final : public iface::import_array_formula {
 public:
  explicit ImportedArrayFormula(ImportedSheet& sheet) : sheet_(sheet) {}
  // Only the top-left cell of the range gets the formula; results for single cells are dropped.
  void set_range(const ss::range_t& range) override {
    pos_ = {static_cast<std::int32_t>(range.first.row), static_cast<std::int32_t>(range.first.column)};
  }
  void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
    text_ = grammar == ss::formula_grammar_t::ods ? odfFormulaToA1(formula) : std::string(formula);
    if (text_.empty() || text_.front() != '=') text_.insert(0, 1, '=');
  }
  void set_result_string(ss::row_t, ss::col_t, std::string_view) override {}
  void set_result_value(ss::row_t, ss::col_t, double) override {}
  void set_result_bool(ss::row_t, ss::col_t, bool) override {}
  void set_result_empty(ss::row_t, ss::col_t) override {}
  void commit() override;

 private:
  ImportedSheet& sheet_;
  CellPos pos_;
  std::string text_;
};

class ImportedSheet final : public iface::import_sheet {
 public:
  explicit ImportedSheet(std::string name) : name(std::move(name)) {}

  std::string name;
  std::vector<ImportedCell> cells;

  iface::import_formula* get_formula() override { return &formula_; }
  iface::import_array_formula* get_array_formula() override { return &arrayFormula_; }

  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
    // Text as typed (a CSV field): a formula when it starts with '=', otherwise a constant.
    ImportedCell cell;
    cell.pos = at(row, col);
    cell.typed.assign(s);
    // Only text that is not a formula gets a value now; an empty field adds no cell.
    if (!cell.typed.empty() && cell.typed.front() != '=') cell.value = constantValue(cell.typed);
    if (!cell.typed.empty()) cells.push_back(std::move(cell));
  }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
    ImportedCell cell;
    cell.pos = at(row, col);
    cell.sharedString = sindex;
    cells.push_back(std::move(cell));
  }
  void set_value(ss::row_t row, ss::col_t col, double value) override {
    constant(row, col, formula::Value::num(value));
  }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override {
    constant(row, col, formula::Value::boolean(value));
  }
  void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                     double second) override {
    // The spreadsheet's serial date: days since 1899-12-30, the time of day as a fraction.
    const double days = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                            daysFromCivil(1899, 12, 30));
    constant(row, col, formula::Value::num(days + (hour * 3600 + minute * 60 + second) / 86400.0));
  }
  void set_format(ss::row_t, ss::col_t, size_t) override {}
  void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
  void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override {
    // Repeated rows of a source cell: copies below it, a formula offset as copying does.
    auto it = std::find_if(cells.rbegin(), cells.rend(), [&](const ImportedCell& c) {
      return c.pos == CellPos{static_cast<std::int32_t>(src_row), static_cast<std::int32_t>(src_col)};
    });
    if (it == cells.rend()) return;
    const ImportedCell source = *it;
    // Fills rows src_row + 1 through src_row + range_size, cut at the sheet's last row; e.g.
    // src_row 4 with range_size 3 fills rows 5 to 7, their formulas shifted by 1, 2 and 3 rows.
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(src_row) + range_size,
                                                     formula::kMaxRows - 1);
    for (std::int64_t r = static_cast<std::int64_t>(src_row) + 1; r <= last; ++r) {
      ImportedCell copy = source;
      copy.pos.row = static_cast<std::int32_t>(r);
      if (!copy.typed.empty() && copy.typed.front() == '=')
        formula::offsetFormula(source.typed, copy.pos.row - source.pos.row, 0, copy.typed);
      cells.push_back(std::move(copy));
    }
  }
  ss::range_size_t get_sheet_size() const override { return {formula::kMaxRows, formula::kMaxColumns}; }

 private:
  static CellPos at(ss::row_t row, ss::col_t col) {
    return {static_cast<std::int32_t>(row), static_cast<std::int32_t>(col)};
  }
  void constant(ss::row_t row, ss::col_t col, formula::Value value) {
    ImportedCell cell;
    cell.pos = at(row, col);
    // The text is derived from the value, so every constant cell has one.
    cell.typed = typedConstant(value);
    cell.value = std::move(value);
    cells.push_back(std::move(cell));
  }

  ImportedFormula formula_{*this};
  ImportedArrayFormula arrayFormula_{*this};
};

void ImportedFormula::commit() {
  // A cell with neither text nor a shared group adds nothing.
  if (cell_.typed.empty() && cell_.sharedFormula < 0) return;
  sheet_.cells.push_back(std::move(cell_));
  cell_ = {};
}

void ImportedArrayFormula::commit() {
  if (text_.empty()) return;
  ImportedCell cell;
  cell.pos = pos_;
  cell.typed = std::move(text_);
  sheet_.cells.push_back(std::move(cell));
  text_.clear();
}

class GlobalSettings final : public iface::import_global_settings {
 public:
  void set_origin_date(int, int, int) override {}
  // Kept so the filter can read back the grammar it set, xlsx until then; the origin date and
  // character set are ignored.
  void set_default_formula_grammar(ss::formula_grammar_t grammar) override { grammar_ = grammar; }
  ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
  void set_character_set(orcus::character_set_t) override {}

 private:
  ss::formula_grammar_t grammar_ = ss::formula_grammar_t::xlsx;
};

// Addresses in the file's own markup ("B7", "A1:C3"), A1 style.
class ReferenceResolver final : public iface::import_reference_resolver {
 public:
  // Every address resolves to sheet 0; anything other than a single cell throws
  // std::invalid_argument.
  ss::src_address_t resolve_address(std::string_view address) override {
    Area area;
    if (!parseArea(address, area) || !(area.first == area.last))
      throw std::invalid_argument("not a cell address: " + std::string(address));
    return {0, area.first.row, area.first.column};
  }
  ss::src_range_t resolve_range(std::string_view range) override {
    Area area;
    if (!parseArea(range, area)) throw std::invalid_argument("not a range: " + std::string(range));
    return {{0, area.first.row, area.first.column}, {0, area.last.row, area.last.column}};
  }
};

class ImportFactory final : public iface::import_factory {
 public:
  iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &resolver_; }
  std::vector<std::unique_ptr<ImportedSheet>> sheets;
  SharedStrings strings;

  iface::import_global_settings* get_global_settings() override { return &settings_; }
  iface::import_shared_strings* get_shared_strings() override { return &strings; }
  // Sheets are kept in the file's order, which is also the order loadWorkbook adds them to the
  // workbook.
  iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
    sheets.push_back(std::make_unique<ImportedSheet>(std::string(name)));
    return sheets.back().get();
  }
  // Exact, case-sensitive match; the first sheet with that name wins.
  iface::import_sheet* get_sheet(std::string_view name) override {
    for (auto& s : sheets)
      if (s->name == name) return s.get();
    return nullptr;
  }
  iface::import_sheet* get_sheet(ss::sheet_t index) override {
    return index >= 0 && static_cast<std::size_t>(index) < sheets.size() ? sheets[index].get() : nullptr;
  }
  void finalize() override {}

 private:
  GlobalSettings settings_;
  ReferenceResolver resolver_;
};

// The texts of shared strings and of shared formulas' other cells, now that all is read.
void resolve(ImportedSheet& sheet, const SharedStrings& strings) {
  // Maps a group index to its carrier cell. The vector is not resized in the loop below, so these
  // pointers stay valid.
  std::map<std::int64_t, const ImportedCell*> masters;
  for (const ImportedCell& cell : sheet.cells)
    if (cell.sharedFormula >= 0 && cell.formulaMaster) masters.emplace(cell.sharedFormula, &cell);
  for (ImportedCell& cell : sheet.cells) {
    if (cell.sharedString >= 0) {
      const auto index = static_cast<std::size_t>(cell.sharedString);
      // An index outside the table gives an empty string.
      cell.value = formula::Value::str(index < strings.texts.size() ? strings.texts[index] : std::string());
      cell.typed = typedConstant(cell.value);
    } else if (cell.sharedFormula >= 0 && !cell.formulaMaster) {
      auto it = masters.find(cell.sharedFormula);
      // When a group's carrier was never read, its other cells are left without text.
      if (it == masters.end()) continue;
      const ImportedCell& master = *it->second;
      // Shifted by the cell's row and column distance from the carrier, as copying the formula
      // there would shift it.
      formula::offsetFormula(master.typed, cell.pos.row - master.pos.row, cell.pos.column - master.pos.column,
                             cell.typed);
    }
  }
}

// The text in a Rules cell: a formula as typed, a constant as its value reads.
std::string ruleText(const Sheet& rules, CellPos pos) {
  const Cell* cell = rules.find(pos);
  if (!cell) return {};
  // A formula reads as its input text, not as its cached result.
  if (cell->isFormula()) return cell->input;
  return cell->value.isEmpty() ? std::string() : formula::resultText(cell->value);
}

bool readRules(const Sheet& sheet, std::vector<RuleRow>& rules, std::string& error) {
  enum Column { kCell, kKind, kExpression, kSource, kGuess, kColumns };
  static constexpr std::string_view kNames[kColumns] = {"Cell", "Kind", "Expression", "Source", "Guess"};
  // Without a header the columns are A to E, in the order of kNames.
  std::int32_t columnOf[kColumns] = {0, 1, 2, 3, 4};
  std::int32_t firstRow = 0;
  // A header is assumed only when A1 reads "Cell". Row 0's first 64 columns are then searched for
  // each name, with the rightmost match winning; a name not found keeps its default column.
  if (sameText(ruleText(sheet, {0, 0}), kNames[kCell])) {
    firstRow = 1;
    for (std::int32_t c = 0; c < 64; ++c)
      for (int k = 0; k < kColumns; ++k)
        if (sameText(ruleText(sheet, {0, c}), kNames[k])) columnOf[k] = c;
  }
  std::int32_t lastRow = -1;
  // The last row holding any cell; no later row can hold a rule.
  for (const auto& [pos, cell] : sheet.cells()) lastRow = std::max(lastRow, pos.row);
  for (std::int32_t row = firstRow; row <= lastRow; ++row) {
    RuleRow rule;
    rule.cell = ruleText(sheet, {row, columnOf[kCell]});
    const std::string kind = ruleText(sheet, {row, columnOf[kKind]});
    rule.expression = ruleText(sheet, {row, columnOf[kExpression]});
    rule.source = ruleText(sheet, {row, columnOf[kSource]});
    rule.guess = ruleText(sheet, {row, columnOf[kGuess]});
    // Rows whose five texts are all empty are skipped, so blank gaps between rules are allowed.
    if (rule.cell.empty() && kind.empty() && rule.expression.empty() && rule.source.empty() && rule.guess.empty())
      continue;
    // Row numbers in messages count from 1.
    const std::string where = "Rules sheet row " + std::to_string(row + 1) + ": ";
    Area area;
    // The Cell column must name exactly one cell; a range such as A1:B2 is refused.
    if (!parseArea(rule.cell, area) || !(area.first == area.last)) {
      error = where + "\"" + rule.cell + "\" is not a cell address";
      // The first bad row ends reading, and rules already read stay in the vector.
      return false;
    }
    const std::optional<RuleKind> parsed = parseRuleKind(kind);
    if (!parsed) {
      error = where + "unknown kind \"" + kind +
              "\" (expected calculator, design default, user default or back solver)";
      return false;
    }
    rule.kind = *parsed;
    rules.push_back(std::move(rule));
  }
  return true;
}

}  // namespace

std::string odfFormulaToA1(std::string_view f) {
  // At most one namespace prefix is removed, matched without regard to case.
  for (std::string_view prefix : {"of:", "msoxl:", "ooxml:"})
    if (f.size() >= prefix.size() && sameText(f.substr(0, prefix.size()), prefix)) {
      f.remove_prefix(prefix.size());
      break;
    }
  std::string out;
  out.reserve(f.size());
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    if (c == '"') {  // a string literal, doubled quotes inside
      std::size_t j = i + 1;
      while (j < f.size() && !(f[j] == '"' && (j + 1 >= f.size() || f[j + 1] != '"'))) j += f[j] == '"' ? 2 : 1;
      out.append(f.substr(i, j + 1 - i));
      i = j + 1;
    } else if (c == '[') {  // a reference: [.A1], [$Sheet.B2], [.A1:.B3], ['My sheet'.A1]
      std::size_t j = i + 1;
      bool quoted = false;
      // A ']' inside a quoted sheet name does not end the reference.
      while (j < f.size() && (quoted || f[j] != ']')) {
        if (f[j] == '\'') quoted = !quoted;
        ++j;
      }
      std::string_view body = f.substr(i + 1, j - i - 1);
      std::string firstSheet;
      std::size_t part = 0;
      while (true) {
        std::size_t colon = body.size();
        bool q = false;
        for (std::size_t k = 0; k < body.size(); ++k) {
          if (body[k] == '\'') q = !q;
          if (!q && body[k] == ':') {
            colon = k;
            break;
          }
        }
        std::string_view piece = body.substr(0, colon);
        // The sheet ends at the last '.' outside quotes.
        std::size_t dot = std::string_view::npos;
        q = false;
        for (std::size_t k = 0; k < piece.size(); ++k) {
          if (piece[k] == '\'') q = !q;
          if (!q && piece[k] == '.') dot = k;
        }
        // A leading '$' marks an absolute sheet and is dropped. Quotes around a name stay, so ['My
        // sheet'.A1] becomes 'My sheet'!A1, and [.A1] becomes A1.
        std::string sheet(dot == std::string_view::npos ? std::string_view() : piece.substr(0, dot));
        if (!sheet.empty() && sheet.front() == '$') sheet.erase(0, 1);
        if (part > 0) out += ':';
        // A later part's sheet is written only when it differs from the first part's: [$S.A1:.B3]
        // gives S!A1:B3, and [S.A1:T.B3] gives S!A1:T!B3.
        if (!sheet.empty() && (part == 0 || sheet != firstSheet)) out += sheet + "!";
        if (part == 0) firstSheet = sheet;
        out.append(dot == std::string_view::npos ? piece : piece.substr(dot + 1));
        ++part;
        if (colon >= body.size()) break;
        body.remove_prefix(colon + 1);
      }
      i = j + 1;
    } else {
      // Outside literals and references, ODF's ';' argument separator becomes ','.
      out += c == ';' ? ',' : c;
      ++i;
    }
  }
  return out;
}

LoadResult loadWorkbook(const std::string& path) {
  LoadResult result;
  // The file type is chosen by the extension alone.
  const std::string ext = lowerExtension(path);
  if (ext != ".xlsx" && ext != ".ods" && ext != ".csv") {
    result.error = path + ": unsupported file type (expected .xlsx, .ods or .csv)";
    return result;
  }
  {
    // Opened once so that a missing or unreadable file is reported with the system's reason. It is
    // closed at the end of the block, before the filter reads the file.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      result.error = path + ": cannot open: " + std::strerror(errno);
      return result;
    }
  }
  ImportFactory factory;
  try {
    if (ext == ".xlsx") {
      orcus::orcus_xlsx filter(&factory);
      filter.read_file(path);
    } else if (ext == ".ods") {
      orcus::orcus_ods filter(&factory);
      filter.read_file(path);
    } else {
      orcus::orcus_csv filter(&factory);
      filter.read_file(path);
    }
  } catch (const std::exception& e) {
    // Any std::exception out of the filter is reported with the file type and its message.
    result.error = path + ": not a readable " + ext.substr(1) + " file (" + e.what() + ")";
    return result;
  }
  auto book = std::make_unique<Workbook>();
  std::unique_ptr<Sheet> rulesSheet;
  for (auto& imported : factory.sheets) {
    // Resolved before copying, so every cell has its final text.
    resolve(*imported, factory.strings);
    Sheet* sheet = nullptr;
    // Only the first Rules sheet is set aside; a later one is added as an ordinary sheet.
    if (sameText(imported->name, kRulesSheet) && !rulesSheet) {
      rulesSheet = std::make_unique<Sheet>(imported->name);
      sheet = rulesSheet.get();
    } else {
      // A sheet without a name is called Sheet plus its position in the workbook, e.g. Sheet3 when
      // two sheets are already there.
      sheet = book->addSheet(imported->name.empty() ? "Sheet" + std::to_string(book->sheetCount() + 1)
                                                    : imported->name);
      // A name that matches an earlier sheet's without regard to case fails the whole load.
      if (!sheet) {
        result.error = path + ": two sheets named \"" + imported->name + "\"";
        return result;
      }
    }
    for (ImportedCell& cell : imported->cells) {
      sheet->setInput(cell.pos, cell.typed);
      // An empty value is not set, so a formula with no cached result keeps only its input.
      if (!cell.value.isEmpty()) sheet->setValue(cell.pos, std::move(cell.value));
    }
  }
  // A file holding only a Rules sheet counts as having no sheet.
  if (book->sheetCount() == 0) {
    result.error = path + ": the file holds no sheet";
    return result;
  }
  if (rulesSheet && !readRules(*rulesSheet, book->rules, result.error)) {
    result.error = path + ": " + result.error;
    return result;
  }
  // The book is handed out only on success; every error path returns without it.
  result.book = std::move(book);
  return result;
}

Sheet* findModelSheet(const Workbook& book, std::string_view name, std::string& error) {
  // An empty name picks the first sheet; otherwise the name is matched without regard to letter
  // case.
  if (name.empty()) {
    if (book.sheetCount() > 0) return &book.sheetAt(0);
    error = "the workbook has no sheet";
    return nullptr;
  }
  if (Sheet* sheet = book.sheet(name)) return sheet;
  error = "no sheet named \"" + std::string(name) + "\"";
  return nullptr;
}

}  // namespace workbook
