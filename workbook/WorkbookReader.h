#pragma once
// Reading a workbook from a .xlsx, .ods or .csv file (Orcus). Each cell keeps what was typed: a
// formula's own text (OpenDocument references such as [.A1] are written back in A1 form), a
// constant as written. A sheet named Rules is not a sheet of the workbook: its rows become the
// workbook's rule rows (columns Cell, Kind, Expression, Source, Guess, under a header row).
// Nothing throws: a missing, unreadable or corrupt file answers a message saying which and why.
#include <memory>
#include <string>
#include <string_view>

#include "workbook/Workbook.h"

namespace workbook {

struct LoadResult {
  std::unique_ptr<Workbook> book;  // null on failure
  std::string error;               // one line naming the file and the reason
};

LoadResult loadWorkbook(const std::string& path);

// The model sheet: the named one (letter case aside), or the first sheet when `name` is empty.
// Null, with `error` set, when there is none.
Sheet* findModelSheet(const Workbook& book, std::string_view name, std::string& error);

// An OpenDocument formula ("of:=[.A1]*[$Rates.B$2];2") in the A1 form the engine reads
// ("=A1*Rates!B$2,2"). Text without the OpenDocument marks comes back unchanged.
std::string odfFormulaToA1(std::string_view formula);

}  // namespace workbook
