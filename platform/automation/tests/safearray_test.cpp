/*
 * Tests the one-dimensional safe array functions: vector creation and bounds, putting and getting
 * variant, integer, string and object elements, lock counting, resizing and destruction. Element
 * access copies values in and out, so the tests free the copies they read and clear the values
 * they put. Object elements are checked through reference counts on a fake worksheet range.
 */
#include <gtest/gtest.h>

#include "automation/automation.h"
#include "automation_fakes/FakeSpreadsheet.h"

namespace {

// Lower and upper bound of the first dimension; a failing call shows as a test failure and leaves
// the bound at 0.
std::pair<std::int32_t, std::int32_t> Bounds(SAFEARRAY* array) {
  std::int32_t low = 0, high = 0;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
  return {low, high};
}

TEST(SafeArrayTest, VectorDescriptorAndBounds) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->cDims, 1);
  EXPECT_EQ(array->cbElements, sizeof(VARIANT));
  EXPECT_EQ(array->cLocks, 0u);
  // Lower bound 0 and 3 elements give an upper bound of 0 + 3 - 1 = 2.
  EXPECT_EQ(Bounds(array), std::make_pair(0, 2));
  std::int32_t bound;
  EXPECT_EQ(SafeArrayGetLBound(array, 2, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);

  SAFEARRAY* empty = SafeArrayCreateVector(VT_BSTR, 5, 0);
  // An empty vector has its upper bound one below its lower bound: 5 + 0 - 1 = 4.
  EXPECT_EQ(Bounds(empty), std::make_pair(5, 4));
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArrayTest, RefusesUnsupportedTypesAndBoundsPastInt32) {
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  // Lower bound INT32_MAX with 2 elements would need an upper bound of INT32_MAX + 1.
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, INT32_MAX, 2), nullptr);
}

TEST(SafeArrayTest, ElementsAreCopiedInAndOut) {
  // Bounds run from 1 to 2, so indices 0 and 3 below are out of range.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, 2);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = automation::ToBstr("line").release();
  const std::int32_t two = 2;
  ASSERT_EQ(SafeArrayPutElement(array, &two, &value), S_OK);
  VariantClear(&value);  // the array holds its own copy

  VARIANT out;
  ASSERT_EQ(SafeArrayGetElement(array, &two, &out), S_OK);
  EXPECT_EQ(automation_fakes::Describe(out), "BSTR:line");
  VariantClear(&out);

  // value is VT_EMPTY here after the clear above; only the index is under test.
  for (std::int32_t index : {0, 3}) {
    EXPECT_EQ(SafeArrayPutElement(array, &index, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetElement(array, &index, &out), DISP_E_BADINDEX);
  }
  // No put or get, even a failing one, leaves the array locked.
  EXPECT_EQ(array->cLocks, 0u);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, PlainAndStringElements) {
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 1);
  const std::int32_t zero = 0;
  const std::int32_t value = 1234;
  ASSERT_EQ(SafeArrayPutElement(numbers, &zero, &value), S_OK);
  std::int32_t read = 0;
  ASSERT_EQ(SafeArrayGetElement(numbers, &zero, &read), S_OK);
  EXPECT_EQ(read, 1234);
  EXPECT_EQ(SafeArrayDestroy(numbers), S_OK);

  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
  automation::UniqueBstr text = automation::ToBstr("abc");
  // A BSTR element is passed as the BSTR itself, while the I4 element above is passed by address.
  ASSERT_EQ(SafeArrayPutElement(texts, &zero, text.get()), S_OK);
  ASSERT_EQ(SafeArrayPutElement(texts, &zero, text.get()), S_OK);  // replaces, frees the old copy
  BSTR copy = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts, &zero, &copy), S_OK);
  EXPECT_NE(copy, text.get());
  EXPECT_EQ(automation::ToUtf8(copy), "abc");
  SysFreeString(copy);
  EXPECT_EQ(SafeArrayDestroy(texts), S_OK);
}

TEST(SafeArrayTest, LockedArrayCannotBeDestroyedOrResized) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  ASSERT_EQ(SafeArrayLock(array), S_OK);
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  // SAFEARRAYBOUND is {element count, lower bound}, so this asks for 4 elements starting at 0.
  const SAFEARRAYBOUND bound{4, 0};
  EXPECT_EQ(SafeArrayRedim(array, &bound), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(Bounds(array), std::make_pair(0, 0));
  ASSERT_EQ(SafeArrayUnlock(array), S_OK);
  // Unlocking more times than the array was locked is refused.
  EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, RedimAndDestroyReleaseDroppedElements) {
  automation_fakes::FakeWorksheet sheet;
  auto& range = sheet.AddRange("A1");
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, 2);
  for (std::int32_t i : {0, 1}) ASSERT_EQ(SafeArrayPutElement(array, &i, &range), S_OK);
  // The range starts with one reference and each put adds one, so two elements give 3.
  EXPECT_EQ(range.References(), 3u);

  SAFEARRAYBOUND bound{1, 0};
  // Shrinking to one element releases the reference held by the dropped index 1.
  ASSERT_EQ(SafeArrayRedim(array, &bound), S_OK);
  EXPECT_EQ(range.References(), 2u);
  // Three elements starting at 10 give bounds 10 to 12.
  bound = {3, 10};
  ASSERT_EQ(SafeArrayRedim(array, &bound), S_OK);
  EXPECT_EQ(Bounds(array), std::make_pair(10, 12));
  // Set non-null so that reading back null proves the getter wrote the element.
  IDispatch* grown = &range;
  const std::int32_t last = 12;
  ASSERT_EQ(SafeArrayGetElement(array, &last, &grown), S_OK);
  EXPECT_EQ(grown, nullptr);  // new elements start empty

  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  EXPECT_TRUE(sheet.Balanced());
}

}  // namespace
