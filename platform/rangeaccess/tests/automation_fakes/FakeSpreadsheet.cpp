/*
 * Implements test doubles for a spreadsheet's automation objects: a worksheet whose Range member
 * turns A1 cell text into range objects, and ranges that answer Address and Parent. Every call
 * arrives through FakeDispatch::Invoke, which logs it, puts the reversed DISPPARAMS arguments back
 * into first-to-last order and hands them to the Dispatch override of the sheet or range. The
 * sheet owns every range in a vector, together with the reference count that range should end at,
 * and its row and column edits either move the ranges or mark them deleted. ParseCell and
 * FormatCell convert between A1 text and 1-based positions for both directions.
 */
#include "automation_fakes/FakeSpreadsheet.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace automation_fakes {
namespace {

// DISPIDs the fakes answer: Address and Parent on a range, Range on the worksheet; any other
// member gives DISP_E_MEMBERNOTFOUND.
constexpr DISPID kAddress = 0xEC;
constexpr DISPID kParent = 0x96;
constexpr DISPID kRange = 0xC5;
// Last row and column a cell address may name; ParseCell refuses anything beyond them.
constexpr std::int32_t kMaxRow = 1048576;
constexpr std::int32_t kMaxColumn = 16384;
// The only ReferenceStyle value that Address accepts.
constexpr std::int32_t kA1Style = 1;

// An argument counts as omitted when it lies past the end of the list (null) or carries the COM
// "parameter not found" error code.
bool IsMissing(const VARIANT* arg) {
  return !arg || (arg->vt == VT_ERROR && arg->scode == DISP_E_PARAMNOTFOUND);
}

// A Boolean argument, or `fallback` when it is missing; false when it has another type.
bool ReadFlag(const VARIANT* arg, bool fallback, bool& flag) {
  if (IsMissing(arg)) {
    flag = fallback;
    return true;
  }
  if (arg->vt != VT_BOOL) return false;
  flag = arg->boolVal != VARIANT_FALSE;
  return true;
}

// Indexes past the end give null, so a caller may pass fewer arguments than the member takes and
// the rest read as missing.
const VARIANT* ArgAt(const std::vector<VARIANT*>& args, std::size_t index) {
  return index < args.size() ? args[index] : nullptr;
}

}  // namespace

// Accepts an optional '$', one to three letters in either case, an optional '$' and a decimal row,
// and the whole text must be consumed. Example: "ab3" gives column 1*26+2 = 28 and row 3.
bool ParseCell(std::string_view text, CellPosition& cell) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  std::int32_t column = 0;
  std::size_t letters = 0;
  // Up to four letters are read so that a fourth one is counted and refused below, as for "AAAA1"
  // or "Sheet1".
  for (; i < text.size() && letters < 4; ++i, ++letters) {
    const char c = text[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (upper < 'A' || upper > 'Z') break;
    column = column * 26 + (upper - 'A' + 1);
  }
  // "XFD" is 24*676+6*26+4 = 16384 and passes, while "XFE" reaches 16385 and is refused.
  if (letters == 0 || letters > 3 || column > kMaxColumn) return false;
  if (i < text.size() && text[i] == '$') ++i;
  std::int32_t row = 0;
  // An empty remainder makes from_chars fail, so "B" and "B$" are refused; a '-' sign parses but
  // fails the range check below.
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), row);
  if (error != std::errc() || end != text.data() + text.size() || text[i] == '+') return false;
  // Row zero ("B0") and rows past the last one are refused.
  if (row < 1 || row > kMaxRow) return false;
  cell = {row, column};
  return true;
}

// Builds the letters in bijective base 26, prepending one letter per step. Column 28: (27 % 26) =
// 1 gives 'B', then c = 27 / 26 = 1 gives 'A', so the result is "AB". The '$' signs go before the
// letters and before the row, as the flags ask.
std::string FormatCell(CellPosition cell, bool rowAbsolute, bool columnAbsolute) {
  std::string letters;
  for (std::int32_t c = cell.column; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  std::string text = columnAbsolute ? "$" : "";
  text += letters;
  if (rowAbsolute) text += '$';
  return text + std::to_string(cell.row);
}

// Produces the tag-and-value strings stored in RecordedInvoke, so tests can compare arguments as
// text; VT_BOOL shows the raw value, so true reads -1.
std::string Describe(const VARIANT& value) {
  char code[16];
  switch (value.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2:" + std::to_string(value.iVal);
    case VT_I4: return "I4:" + std::to_string(value.lVal);
    case VT_R8: return "R8:" + std::to_string(value.dblVal);
    case VT_BOOL: return "BOOL:" + std::to_string(value.boolVal);
    case VT_BSTR: return "BSTR:" + automation::ToUtf8(value.bstrVal);
    case VT_DISPATCH: return "DISPATCH";
    case VT_ERROR:
      // Eight hex digits plus "0x" and the terminator fit the 16-byte buffer.
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(value.scode));
      return std::string("ERROR:") + code;
    default: return "VT:" + std::to_string(value.vt);
  }
}

// --- FakeDispatch ---------------------------------------------------------------------------

HRESULT FakeDispatch::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  // Only IUnknown and IDispatch are offered. A successful query adds a reference that the caller
  // must release, or Balanced fails.
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::uint32_t FakeDispatch::AddRef() { return ++references_; }

// Release never frees and never drops below zero: a release at zero only sets overReleased_, which
// Balanced reports.
std::uint32_t FakeDispatch::Release() {
  if (references_ == 0) {
    overReleased_ = true;
    return 0;
  }
  return --references_;
}

HRESULT FakeDispatch::GetTypeInfoCount(std::uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT FakeDispatch::GetTypeInfo(std::uint32_t, LCID, void** typeInfo) {
  if (typeInfo) *typeInfo = nullptr;
  return E_NOINTERFACE;
}

// Names are never resolved, so callers must use the fixed DISPIDs.
HRESULT FakeDispatch::GetIDsOfNames(const IID&, OLECHAR**, std::uint32_t, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}

HRESULT FakeDispatch::Invoke(DISPID member, const IID&, LCID, std::uint16_t flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             std::uint32_t*) {
  // The call is logged before any check, so rejected calls also appear in Invokes.
  RecordedInvoke record{member, flags, {}};
  std::vector<VARIANT*> forward;
  if (params) {
    for (std::uint32_t i = 0; i < params->cArgs; ++i)
      record.arguments.push_back(Describe(params->rgvarg[i]));
    // rgvarg holds the last argument first, so reversing it lets Dispatch see index 0 as the first
    // argument. For Address called with five arguments, rgvarg[4] becomes forward[0], which is
    // RowAbsolute.
    for (std::uint32_t i = params->cArgs; i > 0; --i) forward.push_back(&params->rgvarg[i - 1]);
  }
  invokes_.push_back(std::move(record));
  // Named arguments are refused, so only positional calls reach Dispatch.
  if (params && params->cNamedArgs) return DISP_E_BADPARAMCOUNT;
  if (!result) return E_INVALIDARG;
  const HRESULT hr = Dispatch(member, flags, forward, result);
  // Every DISP_E_EXCEPTION gets the same exception record, whatever its cause. Its two strings are
  // released from their owners, so the caller must free them.
  if (hr == DISP_E_EXCEPTION && exception) {
    *exception = EXCEPINFO{};
    exception->wCode = 1004;
    exception->bstrSource = automation::ToBstr("FakeSpreadsheet").release();
    exception->bstrDescription = automation::ToBstr("The object's cells no longer exist").release();
    exception->scode = DISP_E_EXCEPTION;
  }
  return hr;
}

// --- FakeRange ------------------------------------------------------------------------------

FakeRange::FakeRange(FakeWorksheet& sheet, CellPosition cell, std::uint32_t references)
    : FakeDispatch(references), sheet_(sheet), cell_(cell) {}

HRESULT FakeRange::Dispatch(DISPID member, std::uint16_t flags, const std::vector<VARIANT*>& args,
                            VARIANT* result) {
  // Both members are property reads only.
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (member == kParent) {
    // Argument checks come before the deleted check, so a malformed call on a deleted range
    // reports the argument error.
    if (!args.empty()) return DISP_E_BADPARAMCOUNT;
    if (deleted_) return DISP_E_EXCEPTION;
    // The sheet gains a reference for the caller, who must release it before the sheet can return
    // to one.
    sheet_.AddRef();
    VariantInit(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = &sheet_;
    return S_OK;
  }
  if (member != kAddress) return DISP_E_MEMBERNOTFOUND;
  // Arguments in order are RowAbsolute, ColumnAbsolute, ReferenceStyle, External and RelativeTo.
  // Missing flags default to absolute, so a bare read of B7 gives "$B$7".
  if (args.size() > 5) return DISP_E_BADPARAMCOUNT;
  bool rowAbsolute, columnAbsolute, external;
  if (!ReadFlag(ArgAt(args, 0), true, rowAbsolute) ||
      !ReadFlag(ArgAt(args, 1), true, columnAbsolute) ||
      !ReadFlag(ArgAt(args, 3), false, external))
    return DISP_E_TYPEMISMATCH;
  const VARIANT* style = ArgAt(args, 2);
  // ReferenceStyle must be missing or exactly VT_I4 holding the A1 value; another integer type
  // with the same number is refused.
  if (!IsMissing(style) && !(style->vt == VT_I4 && style->lVal == kA1Style)) return DISP_E_TYPEMISMATCH;
  // A true External or any RelativeTo is refused, so only a local address is produced.
  if (external || !IsMissing(ArgAt(args, 4))) return DISP_E_TYPEMISMATCH;
  if (deleted_) return DISP_E_EXCEPTION;
  VariantInit(result);
  result->vt = VT_BSTR;
  // The caller owns the returned BSTR.
  result->bstrVal = automation::ToBstr(FormatCell(cell_, rowAbsolute, columnAbsolute)).release();
  return S_OK;
}

// --- FakeWorksheet --------------------------------------------------------------------------

FakeWorksheet::FakeWorksheet() : FakeDispatch(1) {}

FakeWorksheet::~FakeWorksheet() = default;

// The range starts at one reference with baseline 1, the test's own, and a bad address aborts so a
// mistyped test fails at once. The returned reference survives later growth of ranges_, because
// only the unique_ptr moves.
FakeRange& FakeWorksheet::AddRange(std::string_view cell) {
  CellPosition position;
  if (!ParseCell(cell, position)) {
    std::fprintf(stderr, "FakeWorksheet::AddRange: not a cell address: %.*s\n",
                 static_cast<int>(cell.size()), cell.data());
    std::abort();
  }
  ranges_.push_back({std::make_unique<FakeRange>(*this, position, 1), 1});
  return *ranges_.back().range;
}

// Ranges at or below row `before` move down by count: B7 with InsertRows(3, 1) becomes B8.
void FakeWorksheet::InsertRows(std::int32_t before, std::int32_t count) {
  for (auto& owned : ranges_) {
    CellPosition cell = owned.range->Cell();
    if (cell.row >= before) owned.range->MoveTo({cell.row + count, cell.column});
  }
}

// Ranges on rows first..first+count-1 are marked deleted but stay listed; ranges below move up.
// With DeleteRows(8, 1), B8 is deleted and B9 becomes B8.
void FakeWorksheet::DeleteRows(std::int32_t first, std::int32_t count) {
  for (auto& owned : ranges_) {
    CellPosition cell = owned.range->Cell();
    if (cell.row >= first + count)
      owned.range->MoveTo({cell.row - count, cell.column});
    else if (cell.row >= first)
      owned.range->Delete();
  }
}

void FakeWorksheet::InsertColumns(std::int32_t before, std::int32_t count) {
  for (auto& owned : ranges_) {
    CellPosition cell = owned.range->Cell();
    if (cell.column >= before) owned.range->MoveTo({cell.row, cell.column + count});
  }
}

// Works like DeleteRows, but on columns.
void FakeWorksheet::DeleteColumns(std::int32_t first, std::int32_t count) {
  for (auto& owned : ranges_) {
    CellPosition cell = owned.range->Cell();
    if (cell.column >= first + count)
      owned.range->MoveTo({cell.row, cell.column - count});
    else if (cell.column >= first)
      owned.range->Delete();
  }
}

// The sheet must be back at the single reference its constructor gave it. Each range must be at
// its baseline: 1 for AddRange ranges and 0 for ranges from Range. Nothing may have been released
// past zero.
bool FakeWorksheet::Balanced() const {
  if (References() != 1 || OverReleased()) return false;
  for (const auto& owned : ranges_)
    if (owned.range->References() != owned.baseline || owned.range->OverReleased()) return false;
  return true;
}

// Baseline 0 marks ranges the Range member created; the list keeps creation order.
std::vector<const FakeRange*> FakeWorksheet::HandedOut() const {
  std::vector<const FakeRange*> out;
  for (const auto& owned : ranges_)
    if (owned.baseline == 0) out.push_back(owned.range.get());
  return out;
}

HRESULT FakeWorksheet::Dispatch(DISPID member, std::uint16_t flags,
                                const std::vector<VARIANT*>& args, VARIANT* result) {
  // Range is accepted both as a property read and as a method call.
  if (member != kRange || !(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
    return DISP_E_MEMBERNOTFOUND;
  if (args.empty() || args.size() > 2) return DISP_E_BADPARAMCOUNT;
  CellPosition cells[2];
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Text that is not a single cell, or a Cell2 that differs from Cell1, fails with
    // DISP_E_EXCEPTION, and no range is created.
    if (args[i]->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    if (!ParseCell(automation::ToUtf8(args[i]->bstrVal), cells[i])) return DISP_E_EXCEPTION;
  }
  if (args.size() == 2 && !(cells[0] == cells[1])) return DISP_E_EXCEPTION;  // single cells only
  // Every successful call makes a new range, even for a cell already handed out. Its one reference
  // belongs to the caller and its baseline is 0, so the caller must release it.
  ranges_.push_back({std::make_unique<FakeRange>(*this, cells[0], 1), 0});
  VariantInit(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = ranges_.back().range.get();
  return S_OK;
}

}  // namespace automation_fakes
