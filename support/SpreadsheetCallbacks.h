#pragma once
// The four calls the network makes into the spreadsheet. They are plain function pointers,
// fixed when the network is built and handed on to every rule that needs them.
#include <string>

namespace tarvex {

// Evaluates an expression text (input values already written into it); answers the value text.
using EvaluateCallback = std::string (*)(const std::string& expression);
// Whether the spreadsheet counts two value texts as equal.
using CompareCallback = bool (*)(const std::string& held, const std::string& computed);
// Shifts one cell reference by the two offset arguments (texts handed on unchanged).
using OffsetCallback = std::string (*)(const std::string& reference, const std::string& first,
                                       const std::string& second);
// Spells out a range reference (B2:C4) as the text that replaces it in a stored formula.
using ExpandRangeCallback = std::string (*)(const std::string& range);

struct SpreadsheetCallbacks {
  EvaluateCallback evaluate = nullptr;
  CompareCallback compare = nullptr;
  OffsetCallback offset = nullptr;
  ExpandRangeCallback expandRange = nullptr;
};

}  // namespace tarvex
