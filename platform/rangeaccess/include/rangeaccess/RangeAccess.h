#pragma once
// The few members of the spreadsheet's Range and worksheet objects the library reads, by late-bound
// IDispatch::Invoke: Address (0xEC), Parent (0x96) and the worksheet's Range (0xC5). Failures of the
// host never escape as exceptions: an Address read that fails gives "#REF!", the others no object.
#include <string>
#include <string_view>

#include "automation/dispatch.h"
#include "automation/interface_ptr.h"

namespace rangeaccess {

inline constexpr DISPID kDispidAddress = 0xEC;
inline constexpr DISPID kDispidParent = 0x96;
inline constexpr DISPID kDispidRange = 0xC5;
inline constexpr char kDeletedAddress[] = "#REF!";

struct AddressRead {
  std::string text;  // the address in A1 style; "#REF!" when the host failed; empty without a range
  bool ok = false;
};

// Address with the given absolute flags, A1 style, External and RelativeTo missing. With both flags
// false the answer is the canonical form of the cell (B7). A null range makes no call.
AddressRead ReadAddress(IDispatch* range, bool rowAbsolute = false, bool columnAbsolute = false);

// The worksheet holding `range`; null when the range is null or the call fails.
automation::InterfacePtr<IDispatch> ReadParent(IDispatch* range);

// The worksheet's Range for the reference text(s); null when the sheet is null or the host cannot
// resolve the text (a name that only looks like a reference, a deleted sheet).
automation::InterfacePtr<IDispatch> WorksheetRange(IDispatch* sheet, std::string_view cell1);
automation::InterfacePtr<IDispatch> WorksheetRange(IDispatch* sheet, std::string_view cell1,
                                                   std::string_view cell2);

}  // namespace rangeaccess
