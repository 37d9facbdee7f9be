#pragma once
// Writing results and workbooks, always through writeAtomically (never half-written, never over the
// input). Results are a table of texts written as .csv, .json (an array of objects keyed by the
// header) or .xlsx (one sheet; texts that read as numbers are written as numbers). A workbook is
// saved as .xlsx: every sheet's cells with their formulas (and last values) and constants, and its
// rule rows on a sheet named Rules, so that loading the file gives the same workbook back.
#include <string>
#include <vector>

#include "workbook/Workbook.h"

namespace workbook {

struct ResultTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;  // each as wide as the header
};

// The format follows the target's extension. False with `error` set on failure.
bool writeResults(const ResultTable& table, const std::string& target, const std::string& input, std::string& error);

bool saveWorkbook(const Workbook& book, const std::string& target, const std::string& input, std::string& error);

}  // namespace workbook
