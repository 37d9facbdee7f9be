#pragma once
// Stand-in spreadsheet objects for tests: a worksheet and the Range objects of its cells, reached
// through IDispatch exactly as the library reaches a real host. Every object counts its references
// so a test can check that they balance, and the sheet moves its ranges when rows or columns are
// inserted or deleted; the Range of a deleted cell fails every call with DISP_E_EXCEPTION.
//
// Members: Range Address (0xEC, all five arguments optional, A1 style only, single cells) and
// Parent (0x96); worksheet Range (0xC5) with Cell1 and an optional equal Cell2.
// The sheet owns every object; Release never frees, so a test can inspect counts afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation.h"

namespace automation_fakes {

struct CellPosition {
  std::int32_t row;     // 1-based
  std::int32_t column;  // 1-based
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// "b7", "$B$7", "XFD1048576"; false for anything else (names, ranges, sheet-qualified text).
bool ParseCell(std::string_view text, CellPosition& cell);
std::string FormatCell(CellPosition cell, bool rowAbsolute, bool columnAbsolute);
// "BOOL:-1", "I4:1", "BSTR:B2", "ERROR:0x80020004", "DISPATCH", ... for recording arguments.
std::string Describe(const VARIANT& value);

// One Invoke as received: arguments described in the order they were passed (rgvarg[0] first).
struct RecordedInvoke {
  DISPID member = 0;
  std::uint16_t flags = 0;
  std::vector<std::string> arguments;
};

// Reference counting and the Invoke log shared by the sheet and its ranges.
class FakeDispatch : public IDispatch {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT GetTypeInfoCount(std::uint32_t* count) override;
  HRESULT GetTypeInfo(std::uint32_t index, LCID locale, void** typeInfo) override;
  HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count, LCID locale,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags,
                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 std::uint32_t* argumentError) final;

  std::uint32_t References() const { return references_; }
  bool OverReleased() const { return overReleased_; }
  const std::vector<RecordedInvoke>& Invokes() const { return invokes_; }

 protected:
  explicit FakeDispatch(std::uint32_t references) : references_(references) {}
  ~FakeDispatch() = default;
  // Arguments in forward order (Cell1 first), already checked to be positional.
  virtual HRESULT Dispatch(DISPID member, std::uint16_t flags, const std::vector<VARIANT*>& args,
                           VARIANT* result) = 0;

 private:
  std::uint32_t references_;
  bool overReleased_ = false;
  std::vector<RecordedInvoke> invokes_;
};

class FakeWorksheet;

class FakeRange final : public FakeDispatch {
 public:
  FakeRange(FakeWorksheet& sheet, CellPosition cell, std::uint32_t references);

  CellPosition Cell() const { return cell_; }
  bool Deleted() const { return deleted_; }
  void Delete() { deleted_ = true; }
  void MoveTo(CellPosition cell) { cell_ = cell; }

 private:
  HRESULT Dispatch(DISPID member, std::uint16_t flags, const std::vector<VARIANT*>& args,
                   VARIANT* result) override;

  FakeWorksheet& sheet_;
  CellPosition cell_;
  bool deleted_ = false;
};

class FakeWorksheet final : public FakeDispatch {
 public:
  FakeWorksheet();
  FakeWorksheet(const FakeWorksheet&) = delete;
  FakeWorksheet& operator=(const FakeWorksheet&) = delete;
  ~FakeWorksheet();

  // A Range of `cell` holding one reference, the test's own. Aborts the test on a bad address.
  FakeRange& AddRange(std::string_view cell);
  // Ranges below or right of the insertion move; ranges on deleted rows/columns die.
  void InsertRows(std::int32_t before, std::int32_t count);
  void DeleteRows(std::int32_t first, std::int32_t count);
  void InsertColumns(std::int32_t before, std::int32_t count);
  void DeleteColumns(std::int32_t first, std::int32_t count);

  // Every range from AddRange back to its one reference, every range the sheet handed out through
  // Invoke released, the sheet itself at one reference and nothing released too often.
  bool Balanced() const;
  // Ranges handed out through Invoke (Range member), oldest first.
  std::vector<const FakeRange*> HandedOut() const;

 private:
  HRESULT Dispatch(DISPID member, std::uint16_t flags, const std::vector<VARIANT*>& args,
                   VARIANT* result) override;

  struct Owned {
    std::unique_ptr<FakeRange> range;
    std::uint32_t baseline;  // references the range should hold when everyone is done
  };
  std::vector<Owned> ranges_;
};

}  // namespace automation_fakes
