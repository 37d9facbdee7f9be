#pragma once
// The network's four calls into the spreadsheet. Each calls one workbook function by name
// ("ModelerEvaluate", "ModelerCompare", "ModelerOffset", "ModelerExpandRange") through the C API
// (libxlcall), with the name first and the texts in the order given.
//
// Texts of up to 253 bytes travel as counted 8-bit strings, built in stack buffers. A call with a
// longer text travels whole as counted UTF-16 strings (Excel12v), up to 32,767 characters a text:
// cutting a formula short would compute a wrong value. A call that fails (the host's code, a text
// too long even for that, a result of the wrong type) answers empty text, or false for Compare,
// after stopping in an attached debugger; nothing throws and the network goes on.
#include <string>

#include "support/SpreadsheetCallbacks.h"

namespace tarvex {

std::string SpreadsheetEvaluate(const std::string& expression);
bool SpreadsheetCompare(const std::string& held, const std::string& computed);
std::string SpreadsheetOffset(const std::string& reference, const std::string& first,
                              const std::string& second);
std::string SpreadsheetExpandRange(const std::string& range);

// The table in the order the network takes it: Evaluate, Compare, Offset, ExpandRange.
SpreadsheetCallbacks SpreadsheetBridgeCallbacks();

}  // namespace tarvex
