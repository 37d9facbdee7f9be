/*
 * Tests VariantClear, VariantCopy and VariantChangeType. Text and Object build variants that own
 * their content: Text hands over a new BSTR and Object adds a reference, so each test clears what
 * it builds. References are counted on fake worksheet ranges, whose Balanced check shows every
 * added reference was released. The coercion table gives each case a source, a target, the
 * expected HRESULT and the Describe text of the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "automation/automation.h"
#include "automation_fakes/FakeSpreadsheet.h"

namespace {

using automation_fakes::Describe;

VARIANT Text(std::string_view text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // release() hands the BSTR to the variant, and VariantClear later frees it.
  v.bstrVal = automation::ToBstr(text).release();
  return v;
}

VARIANT Object(IDispatch* object) {
  // The variant owns this added reference, and clearing the variant releases it.
  object->AddRef();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  return v;
}

TEST(VariantTest, ClearFreesWhatTheVariantOwns) {
  automation_fakes::FakeWorksheet sheet;
  auto& range = sheet.AddRange("B2");
  VARIANT text = Text("owned");  // a leak here would fail the sanitizer run
  VARIANT object = Object(&range);
  // One reference is held by the sheet, plus the one taken by Object.
  EXPECT_EQ(range.References(), 2u);
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(VariantClear(&object), S_OK);
  EXPECT_EQ(text.vt, VT_EMPTY);
  EXPECT_EQ(object.vt, VT_EMPTY);
  EXPECT_TRUE(sheet.Balanced());
}

TEST(VariantTest, ByrefOwnsNothing) {
  automation_fakes::FakeWorksheet sheet;
  IDispatch* held = &sheet.AddRange("B2");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_DISPATCH;
  // The variant only points at held, so clearing must not release it and the sheet stays balanced.
  ref.ppdispVal = &held;
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_TRUE(sheet.Balanced());
}

TEST(VariantTest, LockedArrayIsNotCleared) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
  // The refused clear leaves the variant intact, so it can still be cleared after unlocking.
  EXPECT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(SafeArrayUnlock(v.parray), S_OK);
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(VariantTest, UnknownTypeIsRefused) {
  VARIANT v;
  VariantInit(&v);
  // 77 is not among the types the library knows.
  v.vt = 77;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

TEST(VariantTest, CopyIsDeepAndReleasesTheOldValue) {
  automation_fakes::FakeWorksheet sheet;
  auto& first = sheet.AddRange("B2");
  auto& second = sheet.AddRange("C3");
  VARIANT source = Text("text");
  VARIANT dest = Object(&first);
  ASSERT_EQ(VariantCopy(&dest, &source), S_OK);
  // Copying over dest released its reference to first, leaving only the sheet's.
  EXPECT_EQ(first.References(), 1u);
  EXPECT_NE(dest.bstrVal, source.bstrVal);
  EXPECT_EQ(automation::ToUtf8(dest.bstrVal), "text");

  VARIANT object = Object(&second);
  ASSERT_EQ(VariantCopy(&dest, &object), S_OK);
  // The three references are the sheet's, the object variant's and the copy in dest.
  EXPECT_EQ(second.References(), 3u);

  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_VARIANT;
  array.parray = SafeArrayCreateVector(VT_VARIANT, 1, 1);
  const std::int32_t index = 1;
  ASSERT_EQ(SafeArrayPutElement(array.parray, &index, &source), S_OK);
  ASSERT_EQ(VariantCopy(&dest, &array), S_OK);
  // The array itself is duplicated, and the element read from the copy carries its own BSTR.
  EXPECT_NE(dest.parray, array.parray);
  VARIANT element;
  ASSERT_EQ(SafeArrayGetElement(dest.parray, &index, &element), S_OK);
  EXPECT_EQ(Describe(element), "BSTR:text");

  for (VARIANT* v : {&source, &dest, &object, &array, &element}) EXPECT_EQ(VariantClear(v), S_OK);
  EXPECT_TRUE(sheet.Balanced());
}

struct ChangeCase {
  const char* name;
  // A factory rather than a value, so each run builds a fresh variant that the test owns and
  // clears.
  VARIANT (*make)();
  VARTYPE target;
  HRESULT hr;
  const char* expected;  // Describe() of the result when hr is S_OK
};

VARIANT I4(std::int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT R8(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

VARIANT Bool(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

class VariantChangeTypeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VariantChangeTypeTest, Coerces) {
  const ChangeCase& c = GetParam();
  VARIANT source = c.make();
  VARIANT dest;
  VariantInit(&dest);
  ASSERT_EQ(VariantChangeType(&dest, &source, 0, c.target), c.hr);
  if (c.hr == S_OK) EXPECT_EQ(Describe(dest), c.expected);
  else EXPECT_EQ(dest.vt, VT_EMPTY);
  VariantClear(&source);
  VariantClear(&dest);
}

// Examples from the table: 2.5 rounds to the even 2, and TRUE matches in any case, with booleans
// described as -1 for true. Spaces around text are trimmed. inf, empty text and B7 fail as type
// mismatches, while NaN and values past the target range report overflow.
INSTANTIATE_TEST_SUITE_P(
    Coercions, VariantChangeTypeTest,
    ::testing::Values(
        ChangeCase{"I4ToText", [] { return I4(-42); }, VT_BSTR, S_OK, "BSTR:-42"},
        ChangeCase{"R8ToShortestText", [] { return R8(0.1); }, VT_BSTR, S_OK, "BSTR:0.1"},
        ChangeCase{"NegativeZeroToText", [] { return R8(-0.0); }, VT_BSTR, S_OK, "BSTR:0"},
        ChangeCase{"BoolToText", [] { return Bool(true); }, VT_BSTR, S_OK, "BSTR:True"},
        ChangeCase{"EmptyToText", Empty, VT_BSTR, S_OK, "BSTR:"},
        ChangeCase{"TextToI4", [] { return Text(" 17 "); }, VT_I4, S_OK, "I4:17"},
        ChangeCase{"TextToI2", [] { return Text("-3"); }, VT_I2, S_OK, "I2:-3"},
        ChangeCase{"TextToR8", [] { return Text("2.5e1"); }, VT_R8, S_OK, "R8:25.000000"},
        ChangeCase{"TextTrueToBool", [] { return Text("TRUE"); }, VT_BOOL, S_OK, "BOOL:-1"},
        ChangeCase{"TextNumberToBool", [] { return Text("0"); }, VT_BOOL, S_OK, "BOOL:0"},
        ChangeCase{"R8RoundsHalfToEven", [] { return R8(2.5); }, VT_I4, S_OK, "I4:2"},
        ChangeCase{"BoolToI4", [] { return Bool(true); }, VT_I4, S_OK, "I4:-1"},
        ChangeCase{"I4ToR8", [] { return I4(3); }, VT_R8, S_OK, "R8:3.000000"},
        ChangeCase{"EmptyToI4", Empty, VT_I4, S_OK, "I4:0"},
        ChangeCase{"NotANumber", [] { return Text("B7"); }, VT_I4, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"InfinityText", [] { return Text("inf"); }, VT_R8, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"EmptyText", [] { return Text(""); }, VT_R8, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"I2Overflow", [] { return I4(40000); }, VT_I2, DISP_E_OVERFLOW, ""},
        ChangeCase{"I4Overflow", [] { return R8(3e9); }, VT_I4, DISP_E_OVERFLOW, ""},
        ChangeCase{"NaNToI4", [] { return R8(std::nan("")); }, VT_I4, DISP_E_OVERFLOW, ""},
        ChangeCase{"UnsupportedTarget", [] { return I4(1); }, VT_DISPATCH, DISP_E_BADVARTYPE, ""}),
    [](const auto& info) { return info.param.name; });

TEST(VariantChangeTypeInPlaceTest, ReplacesTheSourceAndReadsThroughByref) {
  VARIANT v = I4(7);
  // In-place change: the new text is built before the old value is cleared.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(v), "BSTR:7");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);  // frees the text it replaces
  EXPECT_EQ(Describe(v), "R8:7.000000");

  BSTR text = automation::ToBstr("12").release();
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  // A by-reference BSTR owned by the caller; the change reads through it, and since ref owns
  // nothing the test frees text itself.
  ref.pbstrVal = &text;
  VARIANT dest;
  VariantInit(&dest);
  ASSERT_EQ(VariantChangeType(&dest, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(dest), "I4:12");
  SysFreeString(text);
}

}  // namespace
