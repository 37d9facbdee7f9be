/*
 * Loads libtarvex.so with dlopen for one test, fills the TarvexExports table by looking up each
 * export by name, and checks on Close that the library has left the process. Variant wraps a
 * VARIANT holding a BSTR or a double, for passing texts and numbers in. ArrayTexts reads a
 * zero-based, one-dimensional SAFEARRAY of BSTRs back into strings and records a test failure for
 * each element that does not match.
 */
#include "addin/tests/TarvexLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace tarvex_tests {

// The order must match the member order of TarvexExports, since the constructor fills its slots by
// position.
const std::vector<std::string>& ExportNames() {
  static const std::vector<std::string> names = {
      "StoreCalc", "StoreDefSetter", "StoreUserDefSetter", "NumCalcsAtCell", "AdoptCalcAtCell", "EditCalc",
      "RemoveCalcFromCell", "NumDefSettersAtCell", "AdoptDefSetterAtCell", "EditDefSetter",
      "RemoveDefSetterFromCell", "NumUserDefSettersAtCell", "AdoptUserDefSetterAtCell", "EditUserDefSetter",
      "RemoveUserDefSetterFromCell", "NumImpliersAtCell", "Adopt2ImplierInNetwork", "MakeImplier",
      "EditImplySetter", "RemoveImplierFromCell", "NumSettersInNetwork", "Adopt2SetterAndAddressInNetwork",
      "RegisterACell", "UnRegisterACell", "DeleteACell", "IsCellInRange", "DoesCellNeedUpdating",
      "ReCalculateAll", "AdoptCellContents", "AdoptLatestCalc", "NextCellReset", "AdoptNextCell", "RefreshMap",
      "PasteCells", "AdoptOffsetFormula", "SetReportingOn", "IsReportingOn", "AdoptReport", "AdoptNetworkDump",
      "SetPageLocked", "IsPageLocked", "AdoptDllVersion", "AdoptAndChooseAFont", "ChooseAColor",
      "FollowLinkToKelmworth", "DebugDllOn", "FreeBasicArray", "FreeVariantString", "Test"};
  return names;
}

// Holds the struct at 49 pointers, the number of names in ExportNames().
static_assert(sizeof(TarvexExports) == 49 * sizeof(void*), "one member per export");

TarvexLibrary::TarvexLibrary() {
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached only
  // through dlsym.
  handle_ = dlopen(TARVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  // On failure the table stays unfilled and the test is marked failed.
  if (!handle_) {
    ADD_FAILURE() << "dlopen: " << dlerror();
    return;
  }
  // The struct is a row of function pointers in the order of ExportNames().
  auto* slots = reinterpret_cast<void**>(&exports_);
  const auto& names = ExportNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    slots[i] = dlsym(handle_, names[i].c_str());
    // A missing name leaves a null slot and fails the test, while the other lookups go on.
    if (!slots[i]) ADD_FAILURE() << "export missing: " << names[i];
  }
}

TarvexLibrary::~TarvexLibrary() { Close(); }

bool TarvexLibrary::Close() {
  // The destructor calls Close again; with handle_ null, that call only repeats the check.
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  // RTLD_NOLOAD answers the library only while it is still in the process.
  void* still = dlopen(TARVEX_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  // The probe took a reference of its own, which is dropped before answering false.
  if (still) {
    dlclose(still);
    return false;
  }
  return true;
}

Variant::Variant(const std::string& text) {
  VariantInit(&value_);
  value_.vt = VT_BSTR;
  // release() hands the BSTR over to the VARIANT, which owns it from here.
  value_.bstrVal = automation::ToBstr(text).release();
}

Variant::Variant(double number) {
  VariantInit(&value_);
  value_.vt = VT_R8;
  value_.dblVal = number;
}

std::string Variant::text() const { return value_.vt == VT_BSTR ? automation::ToUtf8(value_.bstrVal) : std::string(); }

std::vector<std::string> ArrayTexts(SAFEARRAY* array) {
  std::vector<std::string> texts;
  if (!array) {
    ADD_FAILURE() << "no array";
    return texts;
  }
  // If the bound queries fail, the starting values 1 and 0 leave the loop empty.
  std::int32_t lower = 1, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  // Bounds are inclusive: bounds of 0 and 2 give three texts.
  for (std::int32_t i = lower; i <= upper; ++i) {
    VARIANT element;
    EXPECT_EQ(SafeArrayGetElement(array, &i, &element), S_OK);
    EXPECT_EQ(element.vt, VT_BSTR);
    texts.push_back(element.vt == VT_BSTR ? automation::ToUtf8(element.bstrVal) : std::string());
    // The fetched element is cleared once its text is read, so its BSTR is not kept.
    VariantClear(&element);
  }
  return texts;
}

}  // namespace tarvex_tests
