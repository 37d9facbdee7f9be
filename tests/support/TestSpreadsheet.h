#pragma once
// A stand-in for the spreadsheet in core tests: evaluate and compare callbacks with a small
// arithmetic evaluator, and a recorder of every text handed to evaluate.
#include <string>
#include <vector>

namespace tarvex::testing {

// Numbers, quoted text (numeric text counts as a number), + - * / with the usual precedence,
// unary minus, parentheses and an optional leading "=". Numbers come back in the shortest form
// that reads back the same; a quoted text alone comes back as it is; anything else is "#VALUE!".
std::string EvaluateArithmetic(const std::string& expression);
// Numbers equal within 1e-12 relative to the larger; otherwise text without regard to case.
bool CompareValues(const std::string& held, const std::string& computed);

// Records each text, then answers `EvaluateArithmetic`.
std::string RecordingEvaluate(const std::string& expression);
std::vector<std::string>& EvaluatedTexts();

// Shifts the relative parts of a reference by rows and columns (decimal texts); `$` parts stay;
// a result outside the sheet or an unreadable argument gives "#REF!".
std::string OffsetReference(const std::string& reference, const std::string& rows, const std::string& columns);
// "B2:C4" gives "B2,C2,B3,C3,B4,C4".
std::string ExpandRangeText(const std::string& range);

// Fails every evaluation by throwing, to test that errors do not leave a half-changed model.
std::string ThrowingEvaluate(const std::string& expression);

}  // namespace tarvex::testing
