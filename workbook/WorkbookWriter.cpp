/*
 * Turns a result table or a whole workbook into a file, each through writeAtomically, which hands
 * a writer a path and a reason string to fill. Results become CSV or JSON text built in memory and
 * written by writeText, or an .xlsx with one Results sheet. A workbook becomes an .xlsx holding
 * each sheet's typed cells and, when it has rule rows, a Rules sheet. The xlsx writers chain every
 * libxlsxwriter call through an ok flag and keep the first failure's message through checked. They
 * still call workbook_close before reporting, so the library releases the file either way.
 */
#include "workbook/WorkbookWriter.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "formula/ValueText.h"
#include "workbook/AtomicWrite.h"
#include "workbook/FileNames.h"

namespace workbook {
namespace {

// Quotes a field only when it holds a comma, quote, CR or LF, doubling each inner quote: a"b,c
// becomes "a""b,c", while plain text goes out as it stands.
void csvField(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void jsonString(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
  // Opened in binary mode so the text's \n line ends reach the file unchanged. On failure the
  // reason is the errno text.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) error = std::strerror(errno);
  return static_cast<bool>(file);
}

struct WorkbookClose {
  void operator()(lxw_workbook* book) const { workbook_close(book); }
};

// Creates the xlsx writer on `path`; the caller closes it (workbook_close writes the file).
lxw_workbook* newXlsx(const std::string& path) {
  // With constant_memory off, each sheet is kept in memory, so cells may be written in any row
  // order rather than row by row.
  lxw_workbook_options options{};
  options.constant_memory = LXW_FALSE;
  options.tmpdir = nullptr;
  return workbook_new_opt(path.c_str(), &options);
}

// Only the first failure's message is kept, so a later call, such as the close after a failed
// write, cannot overwrite the reason that matters.
bool checked(lxw_error code, const std::string& where, std::string& error) {
  if (code == LXW_NO_ERROR) return true;
  if (error.empty()) error = where + ": " + lxw_strerror(code);
  return false;
}

bool readsAsNumber(const std::string& text, double& number) {
  // The whole text must parse: "12.5" and "1e3" are numbers, while "12.5 " and "+3" stay text, and
  // an empty text is never a number.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool writeXlsxTable(const ResultTable& table, const std::string& path, std::string& error) {
  lxw_workbook* book = newXlsx(path);
  if (!book) {
    error = "cannot create the workbook";
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Results");
  bool ok = sheet != nullptr;
  for (std::size_t c = 0; ok && c < table.header.size(); ++c)
    ok = checked(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.header[c].c_str(), nullptr),
                 "header", error);
  for (std::size_t r = 0; ok && r < table.rows.size(); ++r) {
    // Data row r goes to sheet row r + 1, under the header. Messages count rows from 1 as a
    // spreadsheet does, so rows[0] is reported as row 2.
    const auto row = static_cast<lxw_row_t>(r + 1);
    for (std::size_t c = 0; ok && c < table.rows[r].size(); ++c) {
      const std::string& text = table.rows[r][c];
      const auto col = static_cast<lxw_col_t>(c);
      double number = 0;
      // An empty text leaves the cell blank rather than writing an empty string.
      if (text.empty()) continue;
      ok = readsAsNumber(text, number)
               ? checked(worksheet_write_number(sheet, row, col, number, nullptr), "row " + std::to_string(r + 2), error)
               : checked(worksheet_write_string(sheet, row, col, text.c_str(), nullptr), "row " + std::to_string(r + 2), error);
    }
  }
  // Closed even after a failed write so the library frees the workbook; the close's error is kept
  // only when no earlier one was recorded.
  const lxw_error closed = workbook_close(book);
  return checked(closed, "closing", error) && ok;
}

bool writeCell(lxw_worksheet* sheet, CellPos pos, const Cell& cell, const std::string& where, std::string& error) {
  const auto row = static_cast<lxw_row_t>(pos.row);
  const auto col = static_cast<lxw_col_t>(pos.column);
  const formula::Value& v = cell.value;
  if (cell.isFormula()) {
    // Points past the input's first character, so the formula is handed over without its leading
    // '='. The cell's last value is stored with it as the cached result.
    const char* text = cell.input.c_str() + 1;
    // Text and error results are cached as their text; anything else is cached as the number.
    if (v.isText() || v.isError())
      return checked(worksheet_write_formula_str(sheet, row, col, text, nullptr, formula::resultText(v).c_str()), where, error);
    return checked(worksheet_write_formula_num(sheet, row, col, text, nullptr, v.number), where, error);
  }
  if (cell.input.empty()) return true;  // a value written into a cell nobody typed in: a result, not content
  switch (v.kind) {
    case formula::Value::Kind::Number: return checked(worksheet_write_number(sheet, row, col, v.number, nullptr), where, error);
    case formula::Value::Kind::Boolean: return checked(worksheet_write_boolean(sheet, row, col, v.boolValue(), nullptr), where, error);
    case formula::Value::Kind::Error:
      // An error typed as a constant is kept as the formula that gives it.
      return checked(worksheet_write_formula(sheet, row, col, cell.input.c_str(), nullptr), where, error);
    default: return checked(worksheet_write_string(sheet, row, col, v.text.c_str(), nullptr), where, error);
  }
}

bool writeXlsxWorkbook(const Workbook& book, const std::string& path, std::string& error) {
  lxw_workbook* out = newXlsx(path);
  if (!out) {
    error = "cannot create the workbook";
    return false;
  }
  bool ok = true;
  for (std::size_t i = 0; ok && i < book.sheetCount(); ++i) {
    const Sheet& sheet = book.sheetAt(i);
    // libxlsxwriter answers null for a name it cannot use in an .xlsx, such as a duplicate or one
    // that is too long.
    lxw_worksheet* ws = workbook_add_worksheet(out, sheet.name().c_str());
    if (!ws) {
      error = "sheet \"" + sheet.name() + "\" cannot be named so in an .xlsx file";
      ok = false;
      break;
    }
    for (const auto& [pos, cell] : sheet.cells()) {
      ok = writeCell(ws, pos, *cell, "sheet \"" + sheet.name() + "\"", error);
      if (!ok) break;
    }
  }
  // The Rules sheet is added only when there are rule rows, and after the model's sheets, so a
  // model sheet already named Rules makes this add fail.
  if (ok && !book.rules.empty()) {
    lxw_worksheet* ws = workbook_add_worksheet(out, "Rules");
    ok = ws != nullptr;
    if (!ok) error = "a sheet named Rules exists already";
    const char* header[] = {"Cell", "Kind", "Expression", "Source", "Guess"};
    for (lxw_col_t c = 0; ok && c < 5; ++c) ok = checked(worksheet_write_string(ws, 0, c, header[c], nullptr), "Rules", error);
    for (std::size_t r = 0; ok && r < book.rules.size(); ++r) {
      const RuleRow& rule = book.rules[r];
      // The column order matches the header above and the reader's columns: Cell, Kind,
      // Expression, Source, Guess. Empty fields leave blank cells.
      const std::string texts[] = {rule.cell, std::string(ruleKindName(rule.kind)), rule.expression, rule.source, rule.guess};
      for (lxw_col_t c = 0; ok && c < 5; ++c)
        if (!texts[c].empty())  // as text, so that an expression is never taken for the cell's formula
          ok = checked(worksheet_write_string(ws, static_cast<lxw_row_t>(r + 1), c, texts[c].c_str(), nullptr), "Rules", error);
    }
  }
  const lxw_error closed = workbook_close(out);
  return checked(closed, "closing", error) && ok;
}

}  // namespace

bool writeResults(const ResultTable& table, const std::string& target, const std::string& input, std::string& error) {
  const std::string ext = lowerExtension(target);
  // The type is checked before writeAtomically, so an unsupported target never creates a file;
  // `input` goes along so the input file is never written over.
  if (ext != ".csv" && ext != ".json" && ext != ".xlsx") {
    error = target + ": unsupported output type (expected .csv, .json or .xlsx)";
    return false;
  }
  return writeAtomically(
      target, input,
      [&](const std::string& path, std::string& reason) {
        if (ext == ".xlsx") return writeXlsxTable(table, path, reason);
        std::string text;
        if (ext == ".csv") {
          for (std::size_t c = 0; c < table.header.size(); ++c) {
            if (c) text += ',';
            csvField(text, table.header[c]);
          }
          text += '\n';
          for (const auto& row : table.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
              if (c) text += ',';
              csvField(text, row[c]);
            }
            text += '\n';
          }
        } else {
          text += "[";
          for (std::size_t r = 0; r < table.rows.size(); ++r) {
            text += r ? ",\n  {" : "\n  {";
            // Each object pairs header names with row fields up to the shorter of the two, all as
            // JSON strings: header {A,B} with row {1,2} gives {"A": "1", "B": "2"}.
            for (std::size_t c = 0; c < table.header.size() && c < table.rows[r].size(); ++c) {
              if (c) text += ", ";
              jsonString(text, table.header[c]);
              text += ": ";
              jsonString(text, table.rows[r][c]);
            }
            text += "}";
          }
          // An empty table is written as []; otherwise the closing bracket goes on its own line.
          text += table.rows.empty() ? "]\n" : "\n]\n";
        }
        return writeText(path, text, reason);
      },
      error);
}

bool saveWorkbook(const Workbook& book, const std::string& target, const std::string& input, std::string& error) {
  if (lowerExtension(target) != ".xlsx") {
    error = target + ": a workbook is saved as .xlsx";
    return false;
  }
  return writeAtomically(
      target, input, [&](const std::string& path, std::string& reason) { return writeXlsxWorkbook(book, path, reason); },
      error);
}

}  // namespace workbook
