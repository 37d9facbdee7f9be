#pragma once
// libtarvex.so as a workbook's macros reach it: loaded with dlopen, every export bound by name with
// dlsym, closed with dlclose. Tests reach the library through this and nothing else, and each test
// loads it afresh, so each starts with an empty network.
#include <cstdint>
#include <string>
#include <vector>

#include "automation/automation.h"

namespace tarvex_tests {

struct TarvexExports {
  void (*StoreCalc)(VARIANT*, VARIANT*);
  void (*StoreDefSetter)(VARIANT*, VARIANT*);
  void (*StoreUserDefSetter)(VARIANT*, VARIANT*);
  std::int32_t (*NumCalcsAtCell)(VARIANT*);
  void (*AdoptCalcAtCell)(VARIANT*, std::int32_t, VARIANT*);
  void (*EditCalc)(VARIANT*, std::int32_t, VARIANT*);
  void (*RemoveCalcFromCell)(VARIANT*, std::int32_t);
  std::int32_t (*NumDefSettersAtCell)(VARIANT*);
  void (*AdoptDefSetterAtCell)(VARIANT*, std::int32_t, VARIANT*);
  void (*EditDefSetter)(VARIANT*, std::int32_t, VARIANT*);
  void (*RemoveDefSetterFromCell)(VARIANT*, std::int32_t);
  std::int32_t (*NumUserDefSettersAtCell)(VARIANT*);
  void (*AdoptUserDefSetterAtCell)(VARIANT*, std::int32_t, VARIANT*);
  void (*EditUserDefSetter)(VARIANT*, std::int32_t, VARIANT*);
  void (*RemoveUserDefSetterFromCell)(VARIANT*, std::int32_t);
  std::int32_t (*NumImpliersAtCell)(VARIANT*);
  void (*Adopt2ImplierInNetwork)(VARIANT*, VARIANT*, VARIANT*, std::int32_t);
  void (*MakeImplier)(VARIANT*, VARIANT*, VARIANT*);
  void (*EditImplySetter)(VARIANT*, std::int32_t, VARIANT*, VARIANT*);
  void (*RemoveImplierFromCell)(VARIANT*, std::int32_t);
  std::int32_t (*NumSettersInNetwork)();
  void (*Adopt2SetterAndAddressInNetwork)(VARIANT*, VARIANT*, std::int32_t);
  void (*RegisterACell)(VARIANT*, IDispatch*);
  void (*UnRegisterACell)(VARIANT*);
  void (*DeleteACell)(VARIANT*);
  std::int32_t (*IsCellInRange)(VARIANT*);
  VARIANT_BOOL (*DoesCellNeedUpdating)(VARIANT*, VARIANT*);
  void (*ReCalculateAll)();
  void (*AdoptCellContents)(VARIANT*, VARIANT*, std::uint8_t*, std::uint8_t*, std::uint8_t*);
  void (*AdoptLatestCalc)(VARIANT*, VARIANT*);
  void (*NextCellReset)();
  std::int32_t (*AdoptNextCell)(VARIANT*);
  std::int32_t (*RefreshMap)();
  void (*PasteCells)(VARIANT*, VARIANT*, IDispatch*, VARIANT*, VARIANT*, std::int32_t);
  void (*AdoptOffsetFormula)(VARIANT*, VARIANT*, VARIANT*, VARIANT*);
  void (*SetReportingOn)(VARIANT_BOOL);
  std::int32_t (*IsReportingOn)();
  std::int32_t (*AdoptReport)(SAFEARRAY**);
  void (*AdoptNetworkDump)(SAFEARRAY**);
  void (*SetPageLocked)(VARIANT_BOOL);
  std::int32_t (*IsPageLocked)();
  void (*AdoptDllVersion)(VARIANT*);
  std::int32_t (*AdoptAndChooseAFont)(VARIANT*, std::int32_t*, VARIANT_BOOL*, VARIANT_BOOL*, std::int32_t*,
                                      VARIANT_BOOL*, VARIANT_BOOL*, std::int32_t*);
  std::int32_t (*ChooseAColor)(std::int32_t*);
  void (*FollowLinkToKelmworth)();
  void (*DebugDllOn)();
  HRESULT (*FreeBasicArray)(SAFEARRAY**);
  void (*FreeVariantString)(VARIANT*);
  void (*Test)();
};

// The export names in the order of TarvexExports' members.
const std::vector<std::string>& ExportNames();

class TarvexLibrary {
 public:
  // Loads the library and binds every export; a missing one fails the calling test.
  TarvexLibrary();
  ~TarvexLibrary();  // dlclose
  TarvexLibrary(const TarvexLibrary&) = delete;
  TarvexLibrary& operator=(const TarvexLibrary&) = delete;

  const TarvexExports* operator->() const { return &exports_; }
  bool loaded() const { return handle_ != nullptr; }
  // Closes the library (if open); whether the loader has really dropped it from the process.
  bool Close();

 private:
  void* handle_ = nullptr;
  TarvexExports exports_{};
};

// A VARIANT the test owns: initialised empty, cleared when it goes.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  explicit Variant(const std::string& text);  // VT_BSTR
  explicit Variant(double number);            // VT_R8
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  VARIANT* get() { return &value_; }
  const VARIANT* operator->() const { return &value_; }
  const VARIANT& operator*() const { return value_; }
  // The BSTR as UTF-8 (empty for any other type).
  std::string text() const;
  bool isNullString() const { return value_.vt == VT_BSTR && value_.bstrVal == nullptr; }

 private:
  VARIANT value_;
};

// An array's elements as UTF-8 texts (every element must be a VT_BSTR variant, lower bound 0).
std::vector<std::string> ArrayTexts(SAFEARRAY* array);

}  // namespace tarvex_tests
