#pragma once
// Cell address text and the classification of what a cell holds.
// A canonical address is relative A1 text in upper case without `$` or sheet name (AB12).
#include <string>
#include <string_view>

namespace tarvex {

// Upper-cases (plain ASCII) and removes every `$`, in place: a$b$12 becomes AB12.
void NormalizeAddress(std::string& address);
std::string NormalizedAddress(std::string_view address);

// Plain ASCII upper-casing; other bytes are left as they are.
void ToUpperAscii(std::string& text);

enum class CellContentKind { None, Constant, Formula };

// Empty text is no content; text without a cell reference and without a function call is a
// constant (12.5, abc, 3+4, =3*2); anything else is a formula (A1, =B2*2, x_1, SUM().
CellContentKind ClassifyCellContent(std::string_view content);

}  // namespace tarvex
