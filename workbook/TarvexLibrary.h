#pragma once
// The export library libtarvex.so, reached as a workbook's macros reach it: loaded with dlopen and
// every export bound by name, with the argument forms of its export table (texts as VARIANT*,
// indexes int32, flags VARIANT_BOOL, Range objects IDispatch*, arrays SAFEARRAY**). Nothing else of
// the library is linked or included.
//
// The library holds one network per process, so one TarvexLibrary is open at a time; closing it
// (dlclose) destroys the network and releases every Range object it holds. The text helpers below
// convert UTF-8 to and from the VARIANT forms and free everything the library hands out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation.h"

namespace workbook {

// Function-pointer types of the exports, from their argument forms.
struct TarvexExports {
  void (*StoreCalc)(VARIANT* address, VARIANT* entry);
  void (*StoreDefSetter)(VARIANT* address, VARIANT* expression);
  void (*StoreUserDefSetter)(VARIANT* address, VARIANT* expression);
  std::int32_t (*NumCalcsAtCell)(VARIANT* address);
  void (*AdoptCalcAtCell)(VARIANT* address, std::int32_t index, VARIANT* expression);
  void (*EditCalc)(VARIANT* address, std::int32_t index, VARIANT* expression);
  void (*RemoveCalcFromCell)(VARIANT* address, std::int32_t index);
  std::int32_t (*NumDefSettersAtCell)(VARIANT* address);
  void (*AdoptDefSetterAtCell)(VARIANT* address, std::int32_t index, VARIANT* expression);
  void (*EditDefSetter)(VARIANT* address, std::int32_t index, VARIANT* expression);
  void (*RemoveDefSetterFromCell)(VARIANT* address, std::int32_t index);
  std::int32_t (*NumUserDefSettersAtCell)(VARIANT* address);
  void (*AdoptUserDefSetterAtCell)(VARIANT* address, std::int32_t index, VARIANT* expression);
  void (*EditUserDefSetter)(VARIANT* address, std::int32_t index, VARIANT* expression);
  void (*RemoveUserDefSetterFromCell)(VARIANT* address, std::int32_t index);
  std::int32_t (*NumImpliersAtCell)(VARIANT* target);
  void (*Adopt2ImplierInNetwork)(VARIANT* target, VARIANT* source, VARIANT* guess, std::int32_t index);
  void (*MakeImplier)(VARIANT* target, VARIANT* source, VARIANT* guess);
  void (*EditImplySetter)(VARIANT* target, std::int32_t index, VARIANT* source, VARIANT* guess);
  void (*RemoveImplierFromCell)(VARIANT* target, std::int32_t index);
  std::int32_t (*NumSettersInNetwork)();
  void (*Adopt2SetterAndAddressInNetwork)(VARIANT* value, VARIANT* address, std::int32_t index);
  void (*RegisterACell)(VARIANT* address, IDispatch* range);
  void (*UnRegisterACell)(VARIANT* address);
  void (*DeleteACell)(VARIANT* address);
  std::int32_t (*IsCellInRange)(VARIANT* address);
  VARIANT_BOOL (*DoesCellNeedUpdating)(VARIANT* address, VARIANT* value);
  void (*ReCalculateAll)();
  void (*AdoptCellContents)(VARIANT* address, VARIANT* value, std::uint8_t* isSet, std::uint8_t* isCalced,
                            std::uint8_t* isDefault);
  void (*AdoptLatestCalc)(VARIANT* address, VARIANT* expression);
  void (*NextCellReset)();
  std::int32_t (*AdoptNextCell)(VARIANT* address);
  std::int32_t (*RefreshMap)();
  void (*PasteCells)(VARIANT* source, VARIANT* destination, IDispatch* destinationRange, VARIANT* rows,
                     VARIANT* columns, std::int32_t move);
  void (*AdoptOffsetFormula)(VARIANT* result, VARIANT* formula, VARIANT* rows, VARIANT* columns);
  void (*SetReportingOn)(VARIANT_BOOL on);
  std::int32_t (*IsReportingOn)();
  std::int32_t (*AdoptReport)(SAFEARRAY** lines);
  void (*AdoptNetworkDump)(SAFEARRAY** lines);
  void (*SetPageLocked)(VARIANT_BOOL locked);
  std::int32_t (*IsPageLocked)();
  void (*AdoptDllVersion)(VARIANT* version);
  HRESULT (*FreeBasicArray)(SAFEARRAY** lines);
};

// A field's status as AdoptCellContents reports it.
enum class CellStatus { Clear, Set, Calced, Default };
std::string_view cellStatusName(CellStatus status);

struct CellContents {
  std::string value;
  CellStatus status = CellStatus::Clear;
};

// The three expression lists of a cell.
enum class ExpressionList { Calculators, DesignDefaults, UserDefaults };

class TarvexLibrary {
 public:
  // Finds the library: $MODELER_TARVEX when set, else beside the executable, else in the build
  // tree. Null with `error` naming where it looked and why it failed.
  static std::unique_ptr<TarvexLibrary> open(std::string& error);
  static std::unique_ptr<TarvexLibrary> openFile(const std::string& path, std::string& error);
  ~TarvexLibrary();
  TarvexLibrary(const TarvexLibrary&) = delete;
  TarvexLibrary& operator=(const TarvexLibrary&) = delete;

  const TarvexExports& exports() const { return exports_; }
  const std::string& path() const { return path_; }

  // The exports with UTF-8 texts.
  void registerCell(std::string_view address, IDispatch* range);
  void unregisterCell(std::string_view address);
  void deleteCell(std::string_view address);
  bool isRegistered(std::string_view address);
  void storeCalc(std::string_view address, std::string_view entry);
  void store(ExpressionList list, std::string_view address, std::string_view expression);
  int count(ExpressionList list, std::string_view address);
  std::string at(ExpressionList list, std::string_view address, int index);
  void edit(ExpressionList list, std::string_view address, int index, std::string_view expression);
  void remove(ExpressionList list, std::string_view address, int index);
  void makeImplier(std::string_view target, std::string_view source, std::string_view guess);
  int implierCount(std::string_view target);
  // Source address and guess of the index-th back solver of the target.
  std::pair<std::string, std::string> implierAt(std::string_view target, int index);
  void editImplier(std::string_view target, int index, std::string_view source, std::string_view guess);
  void removeImplier(std::string_view target, int index);
  bool needsUpdating(std::string_view address, std::string_view value);
  void recalculateAll();
  CellContents contents(std::string_view address);
  std::string latestCalc(std::string_view address);
  // Every registered address, in the library's walk order.
  std::vector<std::string> cells();
  // Walks the registered cells, passing each value to DoesCellNeedUpdating, and calls `changed`
  // with the address and value of those it reports changed (of every cell when `all`). The texts
  // go from walk to query as the VARIANTs the library handed out, unconverted.
  void walkChangedValues(bool all, const std::function<void(const std::string& address, const std::string& value)>& changed);
  int refreshMap();
  void paste(std::string_view source, std::string_view destination, IDispatch* range, std::int32_t rows,
             std::int32_t columns, bool move);
  void setReporting(bool on);
  bool reporting();
  std::vector<std::string> report();
  std::vector<std::string> dump();
  void setPageLocked(bool locked);
  bool pageLocked();
  std::string version();

 private:
  TarvexLibrary(void* handle, std::string path, const TarvexExports& exports);
  std::vector<std::string> lines(SAFEARRAY* array);

  void* handle_;
  std::string path_;
  TarvexExports exports_;
};

}  // namespace workbook
