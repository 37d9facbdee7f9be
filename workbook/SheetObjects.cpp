/*
 * Implements the late-bound automation objects that macro code is handed: a worksheet that answers
 * Range and Name, and ranges that answer Address and Parent. Both share DispatchObject's reference
 * count, and the last Release deletes the object. Each RangeObject holds a reference on its
 * WorksheetObject and sits in that worksheet's live_ set, so MoveRanges can shift each live range,
 * or mark it deleted, when rows or columns change. Each Invoke maps names through MapNames,
 * gathers arguments with Arguments, converts them with the Read helpers and answers through
 * ReturnText or ReturnObject.
 */
#include "workbook/SheetObjects.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "formula/CellAddress.h"
#include "workbook/Sheet.h"

namespace workbook {
namespace {

// Answered by QueryInterface only for Range objects of this process, so the host can find its
// own Range behind an IDispatch it was handed back (RelativeTo, Cell1 given as a Range).
constexpr IID kIidModelerRange{0x6d6f6465, 0x6c65, 0x7252, {0x61, 0x6e, 0x67, 0x65, 0x4f, 0x62, 0x6a, 0x01}};

// These slot counts size the argument arrays; a named argument's DISPID is its slot index.
constexpr std::size_t kAddressArguments = 5;  // RowAbsolute, ColumnAbsolute, ReferenceStyle, External, RelativeTo
constexpr std::size_t kRangeArguments = 2;    // Cell1, Cell2

// An argument counts as missing when it is absent, empty, or the DISP_E_PARAMNOTFOUND error value
// that marks an omitted optional argument.
bool IsMissing(const VARIANT* arg) {
  return !arg || arg->vt == VT_EMPTY || (arg->vt == VT_ERROR && arg->scode == DISP_E_PARAMNOTFOUND);
}

// The positional and named arguments of an Invoke, in declaration order; null where missing.
// False when there are more than `slots` or a name is out of range.
bool Arguments(const DISPPARAMS* params, std::size_t slots, VARIANT** args, std::uint32_t* argumentError) {
  // Slots left null are treated as omitted by IsMissing.
  std::fill(args, args + slots, nullptr);
  if (!params) return true;
  if (params->cArgs > slots || params->cNamedArgs > params->cArgs) return false;
  const std::uint32_t positional = params->cArgs - params->cNamedArgs;
  // rgvarg stores arguments last first. For example, with cArgs 3 and one named argument, args[0]
  // is rgvarg[2], args[1] is rgvarg[1], and rgvarg[0] is the named one.
  for (std::uint32_t i = 0; i < positional; ++i) args[i] = &params->rgvarg[params->cArgs - 1 - i];
  for (std::uint32_t i = 0; i < params->cNamedArgs; ++i) {
    const DISPID id = params->rgdispidNamedArgs ? params->rgdispidNamedArgs[i] : -1;
    // A named argument outside the slots, or one repeating a slot already filled, is refused, and
    // argumentError receives its index.
    if (id < 0 || static_cast<std::size_t>(id) >= slots || args[id]) {
      if (argumentError) *argumentError = i;
      return false;
    }
    args[id] = &params->rgvarg[i];
  }
  return true;
}

HRESULT ReadFlag(const VARIANT* arg, bool fallback, bool& flag) {
  if (IsMissing(arg)) {
    flag = fallback;
    return S_OK;
  }
  // Anything VariantChangeType can turn into a boolean is accepted, such as numbers or text.
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, arg, 0, VT_BOOL);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  flag = converted.boolVal != VARIANT_FALSE;
  return S_OK;
}

HRESULT ReadText(const VARIANT* arg, std::string& text) {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, arg, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  // The converted copy is cleared once its text has been taken.
  text = automation::ToUtf8(converted.bstrVal);
  VariantClear(&converted);
  return S_OK;
}

std::string A1Text(CellPos pos, bool rowAbsolute, bool columnAbsolute) {
  return formula::formatCellAddress({pos.row, pos.column, rowAbsolute, columnAbsolute});
}

// Writes one R1C1 coordinate: an absolute one is the 1-based number, and a relative one is the
// offset from base in brackets, omitted when zero. For example, row 4 with base 1 gives R[3], or
// R5 when absolute.
std::string R1C1Part(char letter, std::int32_t value, std::int32_t base, bool absolute) {
  std::string s(1, letter);
  if (absolute) return s + std::to_string(value + 1);
  if (value != base) s += "[" + std::to_string(value - base) + "]";
  return s;
}

std::string SheetPrefix(const std::string& name) {
  // A name is written bare only when it is non-empty, does not start with a digit, and holds only
  // ASCII letters, digits, underscores or non-ASCII bytes. Any other name is quoted with
  // apostrophes doubled, so It's becomes 'It''s'!.
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name)
    plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || static_cast<unsigned char>(c) >= 0x80);
  if (plain) return name + "!";
  std::string quoted = "'";
  for (char c : name) {
    quoted += c;
    if (c == '\'') quoted += c;
  }
  return quoted + "'!";
}

// New end of a span [first, last] on one axis after an edit; false when the edit deletes it all.
bool ShiftSpan(std::int32_t& first, std::int32_t& last, const formula::SheetEdit& edit, std::int32_t limit) {
  // An insertion moves each end at or after the insertion point and clips last to the sheet; the
  // span is lost only when its first end is pushed off.
  if (edit.count > 0) {
    if (first >= edit.at) first += edit.count;
    if (last >= edit.at) last += edit.count;
    if (first >= limit) return false;
    last = std::min(last, limit - 1);
    return true;
  }
  const std::int32_t end = edit.at - edit.count;  // one past the deleted span
  // For a deletion at 4 with count -2 (rows 4 and 5, end 6), [3,8] becomes [3,6], [5,9] becomes
  // [4,7], and [4,5] is deleted.
  if (first >= edit.at && last < end) return false;
  first = first < edit.at ? first : (first >= end ? first + edit.count : edit.at);
  last = last < edit.at ? last : (last >= end ? last + edit.count : edit.at - 1);
  return true;
}

bool NameIs(const OLECHAR* name, std::string_view wanted) {
  if (!name) return false;
  std::size_t i = 0;
  // The comparison is case-insensitive for ASCII letters only, and both strings must end together,
  // so a prefix does not match.
  for (; name[i] && i < wanted.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    char w = wanted[i];
    if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 32);
    if (c != static_cast<char16_t>(w)) return false;
  }
  return !name[i] && i == wanted.size();
}

// Member names first, then (for that member) its parameter names as argument positions.
HRESULT MapNames(OLECHAR** names, std::uint32_t count, DISPID* ids,
                 std::initializer_list<std::pair<std::string_view, DISPID>> members,
                 std::string_view (*parameters)(DISPID member, std::size_t index)) {
  if (!ids || (count && !names)) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // An unknown name keeps the id -1 and makes the result DISP_E_UNKNOWNNAME, but the remaining ids
  // are still filled.
  ids[0] = -1;
  for (const auto& [name, id] : members)
    if (NameIs(names[0], name)) ids[0] = id;
  if (ids[0] == -1) hr = DISP_E_UNKNOWNNAME;
  for (std::uint32_t i = 1; i < count; ++i) {
    ids[i] = -1;
    // Parameters are looked up only for a known member; the loop stops at the first empty name
    // from `parameters`.
    for (std::size_t p = 0; ids[0] != -1; ++p) {
      std::string_view parameter = parameters(ids[0], p);
      if (parameter.empty()) break;
      // A parameter's id is its position, which Arguments then uses as the slot for that named
      // argument.
      if (NameIs(names[i], parameter)) ids[i] = static_cast<DISPID>(p);
    }
    if (ids[i] == -1) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

std::string_view RangeParameters(DISPID member, std::size_t index) {
  static constexpr std::string_view kAddress[] = {"RowAbsolute", "ColumnAbsolute", "ReferenceStyle",
                                                  "External", "RelativeTo"};
  return member == kDispidAddress && index < std::size(kAddress) ? kAddress[index] : std::string_view();
}

std::string_view SheetParameters(DISPID member, std::size_t index) {
  static constexpr std::string_view kRange[] = {"Cell1", "Cell2"};
  return member == kDispidRange && index < std::size(kRange) ? kRange[index] : std::string_view();
}

// The VARIANT takes over a reference the caller already holds on `object`; none is added here.
void ReturnObject(VARIANT* result, IDispatch* object) {
  VariantInit(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

HRESULT ReturnText(VARIANT* result, const std::string& text) {
  BSTR bstr = nullptr;
  // On failure, `result` is left untouched.
  if (FAILED(AutomationBstrFromUtf8(text.data(), text.size(), &bstr))) return E_OUTOFMEMORY;
  VariantInit(result);
  result->vt = VT_BSTR;
  result->bstrVal = bstr;
  return S_OK;
}

}  // namespace

// --- DispatchObject ---------------------------------------------------------------------------

HRESULT DispatchObject::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  // The private IID is answered only when the object really is a RangeObject; that is how From
  // tells this process's ranges from any other IDispatch.
  if (iid == IID_IUnknown || iid == IID_IDispatch ||
      (iid == kIidModelerRange && dynamic_cast<RangeObject*>(this))) {
    *object = static_cast<IDispatch*>(this);
    // Each successful query hands out its own reference.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::uint32_t DispatchObject::AddRef() { return ++references_; }

std::uint32_t DispatchObject::Release() {
  const std::uint32_t left = --references_;
  if (left == 0) delete this;  // ownership crossed the automation boundary as a reference count
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(std::uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(std::uint32_t, LCID, void** typeInfo) {
  if (typeInfo) *typeInfo = nullptr;
  return DISP_E_BADINDEX;  // no type information: the count is 0
}

void DispatchObject::Raise(EXCEPINFO* exception, const char* description) {
  if (!exception) return;
  *exception = EXCEPINFO{};
  exception->wCode = 1004;
  exception->bstrSource = automation::ToBstr("modeler").release();
  exception->bstrDescription = automation::ToBstr(description).release();
  exception->scode = DISP_E_EXCEPTION;
}

// --- WorksheetObject --------------------------------------------------------------------------

RangeObject* WorksheetObject::NewRange(const Area& area) { return new RangeObject(*this, area); }

// After Detach, Invoke raises an error instead of reading cells, while the object itself lives on
// as long as ranges or callers hold references.
void WorksheetObject::Detach() { sheet_ = nullptr; }

void WorksheetObject::MoveRanges(const formula::SheetEdit& edit) {
  const bool rows = edit.axis == formula::Axis::Rows;
  const std::int32_t limit = rows ? formula::kMaxRows : formula::kMaxColumns;
  for (RangeObject* range : live_) {
    // A range already deleted keeps its old area and is skipped.
    if (range->deleted_) continue;
    Area& a = range->area_;
    std::int32_t& first = rows ? a.first.row : a.first.column;
    std::int32_t& last = rows ? a.last.row : a.last.column;
    if (!ShiftSpan(first, last, edit, limit)) range->deleted_ = true;
  }
}

HRESULT WorksheetObject::GetIDsOfNames(const IID&, OLECHAR** names, std::uint32_t count, LCID,
                                       DISPID* ids) {
  return MapNames(names, count, ids, {{"Range", kDispidRange}, {"Name", kDispidName}}, SheetParameters);
}

HRESULT WorksheetObject::Invoke(DISPID member, const IID&, LCID, std::uint16_t flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                std::uint32_t* argumentError) {
  if (member != kDispidRange && member != kDispidName) return DISP_E_MEMBERNOTFOUND;
  // Both members accept a property read or a method call; Name takes no arguments, so any argument
  // makes Arguments fail.
  if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
  if (!result) return E_INVALIDARG;
  VARIANT* args[kRangeArguments];
  if (!Arguments(params, member == kDispidRange ? kRangeArguments : 0, args, argumentError))
    return DISP_E_BADPARAMCOUNT;
  // The sheet is checked after the arguments, so a bad count is reported even for a detached
  // worksheet.
  if (!sheet_) {
    Raise(exception, "The worksheet no longer exists");
    return DISP_E_EXCEPTION;
  }
  if (member == kDispidName) return ReturnText(result, sheet_->name());
  // Cell1 is required; Cell2 may be left out.
  if (IsMissing(args[0])) return DISP_E_PARAMNOTFOUND;
  Area area;
  for (std::size_t i = 0; i < kRangeArguments; ++i) {
    if (i == 1 && IsMissing(args[1])) break;
    Area part;
    // Each part is either a Range object of this process or text parsed as a cell or area
    // reference.
    RangeObject* given = args[i]->vt == VT_DISPATCH ? RangeObject::From(args[i]->pdispVal) : nullptr;
    if (given) {
      // A deleted range, or one from another worksheet, is refused rather than combined.
      if (given->Deleted() || &given->Parent() != this) {
        Raise(exception, "The Range belongs to no cells of this worksheet");
        return DISP_E_EXCEPTION;
      }
      part = given->Cells();
    } else {
      std::string text;
      if (FAILED(ReadText(args[i], text))) {
        // For a positional argument, this is its rgvarg index, which counts from the last
        // argument.
        if (argumentError) *argumentError = params->cArgs - 1 - static_cast<std::uint32_t>(i);
        return DISP_E_TYPEMISMATCH;
      }
      if (!parseArea(text, part)) {
        Raise(exception, "Not a cell or range reference");
        return DISP_E_EXCEPTION;
      }
    }
    if (i == 0) {
      area = part;
    } else {
      // Two parts combine into their bounding box, so B2 and D1 give B1:D2.
      area.first = {std::min(area.first.row, part.first.row), std::min(area.first.column, part.first.column)};
      area.last = {std::max(area.last.row, part.last.row), std::max(area.last.column, part.last.column)};
    }
  }
  // The new object's reference is the one handed to the caller.
  ReturnObject(result, NewRange(area));
  return S_OK;
}

// --- RangeObject ------------------------------------------------------------------------------

RangeObject::RangeObject(WorksheetObject& parent, const Area& area) : parent_(&parent), area_(area) {
  // The range keeps its worksheet object alive and registers in live_ so MoveRanges can follow it.
  parent_->AddRef();
  parent_->live_.insert(this);
}

RangeObject::~RangeObject() {
  // It unregisters before releasing, because that release may delete the worksheet object.
  parent_->live_.erase(this);
  parent_->Release();
}

RangeObject* RangeObject::From(IDispatch* object) {
  if (!object) return nullptr;
  void* found = nullptr;
  // The query succeeds only for this process's ranges, and the reference it adds is dropped at
  // once.
  if (FAILED(object->QueryInterface(kIidModelerRange, &found)) || !found) return nullptr;
  auto* range = static_cast<RangeObject*>(static_cast<DispatchObject*>(static_cast<IDispatch*>(found)));
  range->Release();  // the caller's own reference keeps it alive
  return range;
}

std::string RangeObject::Address(bool rowAbsolute, bool columnAbsolute) const {
  // A deleted range answers empty text.
  if (Deleted()) return {};
  std::string text = A1Text(area_.first, rowAbsolute, columnAbsolute);
  if (!(area_.first == area_.last)) text += ":" + A1Text(area_.last, rowAbsolute, columnAbsolute);
  return text;
}

formula::Value RangeObject::Value() const {
  if (Deleted()) return {};
  // Only the area's top-left cell is read or written, whatever the area's size.
  return parent_->sheet()->value(area_.first);
}

void RangeObject::SetValue(formula::Value value) {
  if (Deleted()) return;
  parent_->sheet()->setValue(area_.first, std::move(value));
}

HRESULT RangeObject::GetIDsOfNames(const IID&, OLECHAR** names, std::uint32_t count, LCID, DISPID* ids) {
  return MapNames(names, count, ids, {{"Address", kDispidAddress}, {"Parent", kDispidParent}},
                  RangeParameters);
}

HRESULT RangeObject::Invoke(DISPID member, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, std::uint32_t* argumentError) {
  if (member != kDispidAddress && member != kDispidParent) return DISP_E_MEMBERNOTFOUND;
  // Both members are read-only properties, and Parent takes no arguments.
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (!result) return E_INVALIDARG;
  VARIANT* args[kAddressArguments];
  if (!Arguments(params, member == kDispidAddress ? kAddressArguments : 0, args, argumentError))
    return DISP_E_BADPARAMCOUNT;
  if (Deleted()) {
    Raise(exception, "The cells of this Range were deleted");
    return DISP_E_EXCEPTION;
  }
  if (member == kDispidParent) {
    // The returned VARIANT needs its own reference on the worksheet.
    parent_->AddRef();
    ReturnObject(result, parent_);
    return S_OK;
  }
  return ReadAddress(args, result, exception, argumentError);
}

HRESULT RangeObject::ReadAddress(VARIANT* const args[5], VARIANT* result, EXCEPINFO* exception,
                                 std::uint32_t*) const {
  // By default the row and column are absolute, there is no sheet prefix, and the style is A1.
  bool rowAbsolute = true, columnAbsolute = true, external = false;
  if (FAILED(ReadFlag(args[0], true, rowAbsolute)) || FAILED(ReadFlag(args[1], true, columnAbsolute)) ||
      FAILED(ReadFlag(args[3], false, external)))
    return DISP_E_TYPEMISMATCH;
  std::int32_t style = kReferenceStyleA1;
  if (!IsMissing(args[2])) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, args[2], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
    style = converted.lVal;
    // Any style other than these two is refused.
    if (style != kReferenceStyleA1 && style != kReferenceStyleR1C1) return E_INVALIDARG;
  }
  // Without RelativeTo, relative R1C1 offsets are measured from the sheet's first cell.
  CellPos base{0, 0};
  if (!IsMissing(args[4])) {
    // RelativeTo must be a Range of this process; text or any other object is a type mismatch.
    RangeObject* relative = args[4]->vt == VT_DISPATCH ? From(args[4]->pdispVal) : nullptr;
    if (!relative) return DISP_E_TYPEMISMATCH;
    if (relative->Deleted()) {
      Raise(exception, "The cells of the RelativeTo Range were deleted");
      return DISP_E_EXCEPTION;
    }
    // Only the top-left cell of RelativeTo serves as the base.
    base = relative->area_.first;
  }
  // External adds the sheet name, quoted when SheetPrefix requires it.
  std::string text = external ? SheetPrefix(parent_->sheet()->name()) : std::string();
  // For example, B2:C3 in R1C1 style, relative, with base A1 gives R[1]C[1]:R[2]C[2].
  auto corner = [&](CellPos pos) {
    if (style == kReferenceStyleA1) return A1Text(pos, rowAbsolute, columnAbsolute);
    return R1C1Part('R', pos.row, base.row, rowAbsolute) + R1C1Part('C', pos.column, base.column, columnAbsolute);
  };
  text += corner(area_.first);
  if (!(area_.first == area_.last)) text += ":" + corner(area_.last);
  return ReturnText(result, text);
}

}  // namespace workbook
