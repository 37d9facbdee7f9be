#pragma once
// The automation objects a sheet hands out: the worksheet and its Range objects, reached by the
// library through late-bound IDispatch::Invoke. Both are reference counted and free themselves on
// their last Release. A Range holds a reference to its worksheet; the worksheet keeps a weak set of
// its live Ranges so that inserting or deleting rows and columns moves them. A Range whose cells
// were all deleted (or whose sheet is gone) fails every member with DISP_E_EXCEPTION.
//
// Range members: Address (0xEC, property get: RowAbsolute, ColumnAbsolute, ReferenceStyle,
// External, RelativeTo, each optional) and Parent (0x96). Worksheet: Range (0xC5, Cell1 and
// optional Cell2 as text) and Name (0x6E). The host itself reads and writes values through the
// plain C++ members.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "automation/automation.h"
#include "formula/ReferenceEdit.h"
#include "workbook/CellContent.h"

namespace workbook {

class Sheet;
class RangeObject;

inline constexpr DISPID kDispidAddress = 0xEC;
inline constexpr DISPID kDispidParent = 0x96;
inline constexpr DISPID kDispidRange = 0xC5;
inline constexpr DISPID kDispidName = 0x6E;
inline constexpr std::int32_t kReferenceStyleA1 = 1;
inline constexpr std::int32_t kReferenceStyleR1C1 = -4150;

// Reference counting and the IUnknown/IDispatch plumbing shared by both objects.
class DispatchObject : public IDispatch {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  std::uint32_t References() const { return references_; }
  HRESULT GetTypeInfoCount(std::uint32_t* count) override;
  HRESULT GetTypeInfo(std::uint32_t index, LCID locale, void** typeInfo) override;

 protected:
  DispatchObject() = default;
  virtual ~DispatchObject() = default;
  // Fills `exception` (when given) for a DISP_E_EXCEPTION answer.
  static void Raise(EXCEPINFO* exception, const char* description);

 private:
  std::uint32_t references_ = 1;
};

class WorksheetObject final : public DispatchObject {
 public:
  explicit WorksheetObject(Sheet& sheet) : sheet_(&sheet) {}

  HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count, LCID locale,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags,
                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 std::uint32_t* argumentError) override;

  Sheet* sheet() const { return sheet_; }
  // A new Range over `area`, one reference (the caller's).
  RangeObject* NewRange(const Area& area);
  std::size_t LiveRanges() const { return live_.size(); }

 private:
  friend class Sheet;
  friend class RangeObject;
  ~WorksheetObject() override = default;
  void Detach();  // the sheet is going: every Range fails from now on
  void MoveRanges(const formula::SheetEdit& edit);

  Sheet* sheet_;
  std::unordered_set<RangeObject*> live_;
};

class RangeObject final : public DispatchObject {
 public:
  HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count, LCID locale,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags,
                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 std::uint32_t* argumentError) override;

  bool Deleted() const { return deleted_ || !parent_->sheet(); }
  const Area& Cells() const { return area_; }
  WorksheetObject& Parent() const { return *parent_; }
  // "$B$2" style (or "B2:C4"); empty for a deleted Range.
  std::string Address(bool rowAbsolute = true, bool columnAbsolute = true) const;
  // The top-left cell's value, and writing a value into it (no effect once deleted).
  formula::Value Value() const;
  void SetValue(formula::Value value);

  // The Range behind an IDispatch handed out by a sheet of this process; null for any other object.
  static RangeObject* From(IDispatch* object);

 private:
  friend class WorksheetObject;
  RangeObject(WorksheetObject& parent, const Area& area);
  ~RangeObject() override;
  HRESULT ReadAddress(VARIANT* const args[5], VARIANT* result, EXCEPINFO* exception,
                      std::uint32_t* argumentError) const;

  WorksheetObject* parent_;  // one reference held
  Area area_;
  bool deleted_ = false;
};

}  // namespace workbook
