/*
 * Exercises the IDispatch objects that a worksheet hands out for its ranges, calling Invoke and
 * GetIDsOfNames directly and also through the rangeaccess readers. Small helpers build VARIANT
 * arguments, and Get reverses them into DISPPARAMS and clears them afterwards, so each argument
 * vector is used up by one call. The fixture owns a Workbook with one sheet named Model. Its
 * TearDown requires each worksheet object to end with no live ranges and one reference, so every
 * test must release the ranges and parents it obtains. The tests cover Address formatting, Range
 * and Parent lookups, ranges that track inserted and deleted cells, and a range that outlives its
 * book.
 */
#include "workbook/SheetObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rangeaccess/RangeAccess.h"
#include "workbook/Workbook.h"

namespace {

using automation::InterfacePtr;
using workbook::Area;

Area Cells(const char* text) {
  Area area;
  // The failure is only recorded and the area is still returned, so a bad literal shows up as a
  // failed expectation instead of stopping the test.
  EXPECT_TRUE(workbook::parseArea(text, area)) << text;
  return area;
}

VARIANT Bool(bool b) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT I4(std::int32_t n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// This is the usual way to mark an omitted optional argument: VT_ERROR carrying
// DISP_E_PARAMNOTFOUND. The Address cases use it to skip earlier parameters and still reach later
// ones.
VARIANT Missing() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

VARIANT Text(const char* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // release hands the BSTR over to the VARIANT, and the VariantClear in Get frees it.
  v.bstrVal = automation::ToBstr(text).release();
  return v;
}

// Invokes a property get with the arguments in declaration order (reversed into DISPPARAMS).
HRESULT Get(IDispatch* object, DISPID member, std::vector<VARIANT> args, VARIANT& result,
            EXCEPINFO* exception = nullptr) {
  // DISPPARAMS lists positional arguments last-first, so the arguments {a, b} are passed as rgvarg
  // {b, a}.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<std::uint32_t>(reversed.size()), 0};
  VariantInit(&result);
  const HRESULT hr = object->Invoke(member, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, exception, nullptr);
  // The callee does not take ownership of in-arguments, so they are cleared here. The result
  // belongs to the caller.
  for (VARIANT& v : reversed) VariantClear(&v);
  return hr;
}

std::string AddressOf(IDispatch* range, std::vector<VARIANT> args) {
  VARIANT result;
  const HRESULT hr = Get(range, workbook::kDispidAddress, std::move(args), result);
  // Any failure, or a result that is not a string, turns into the text "failed", which none of the
  // expected addresses equal.
  if (FAILED(hr) || result.vt != VT_BSTR) return "failed";
  std::string text = automation::ToUtf8(result.bstrVal);
  VariantClear(&result);
  return text;
}

// Every test ends with every Range released and the worksheet back at the sheet's own reference.
class SheetObjectsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (std::size_t i = 0; i < book_.sheetCount(); ++i) {
      // This cast assumes the sheet's dispatch object is a WorksheetObject. The expected single
      // reference is the sheet's own hold on it.
      auto* object = static_cast<workbook::WorksheetObject*>(book_.sheetAt(i).dispatch());
      EXPECT_EQ(object->LiveRanges(), 0u);
      EXPECT_EQ(object->References(), 1u);
    }
  }
  workbook::Workbook book_;
  // This member is built after book_ because members are initialised in declaration order.
  workbook::Sheet& sheet_ = *book_.addSheet("Model");
};

struct AddressCase {
  const char* cells;
  // This is a function rather than a vector because each call yields fresh VARIANTs, which Get
  // then clears. That lets the case table be written once.
  std::vector<VARIANT> (*args)();
  const char* expected;
};

TEST_F(SheetObjectsTest, AddressHonoursItsArguments) {
  // Arguments follow Address's positional order: the row flag, the column flag, a style, a flag
  // that adds the sheet name, and a relative-to range. One true flag gives a single $ (true,false
  // gives B$7). The -4150 cases expect R/C text, with relative offsets counted from A1: B7 gives
  // R[6]C2 and A1 gives RC.
  const AddressCase cases[] = {
      {"B7", [] { return std::vector<VARIANT>{}; }, "$B$7"},
      {"B7", [] { return std::vector<VARIANT>{Bool(false), Bool(false), I4(1), Missing(), Missing()}; }, "B7"},
      {"B7", [] { return std::vector<VARIANT>{Bool(true), Bool(false)}; }, "B$7"},
      {"B7", [] { return std::vector<VARIANT>{Bool(false), Bool(true)}; }, "$B7"},
      {"B2:C4", [] { return std::vector<VARIANT>{Bool(false), Bool(false)}; }, "B2:C4"},
      {"B7", [] { return std::vector<VARIANT>{Bool(true), Bool(true), I4(-4150)}; }, "R7C2"},
      {"B7", [] { return std::vector<VARIANT>{Bool(false), Bool(true), I4(-4150)}; }, "R[6]C2"},
      {"A1", [] { return std::vector<VARIANT>{Bool(false), Bool(false), I4(-4150)}; }, "RC"},
      {"B7", [] { return std::vector<VARIANT>{Missing(), Missing(), Missing(), Bool(true)}; }, "Model!$B$7"},
      {"B7", [] { return std::vector<VARIANT>{I4(0), I4(1)}; }, "$B7"},  // numbers coerce to flags
  };
  for (const AddressCase& c : cases) {
    InterfacePtr<IDispatch> range = sheet_.range(Cells(c.cells));
    EXPECT_EQ(AddressOf(range.get(), c.args()), c.expected) << c.cells << " " << c.expected;
  }
  InterfacePtr<IDispatch> range = sheet_.range(Cells("B7"));
  EXPECT_EQ(rangeaccess::ReadAddress(range.get()).text, "B7");  // the library's own reader
  EXPECT_EQ(rangeaccess::ReadAddress(range.get(), true, true).text, "$B$7");
  VARIANT result;
  // A style of 7 is refused with E_INVALIDARG. A text flag that does not convert gives
  // DISP_E_TYPEMISMATCH, although I4 flags do convert, as the last case shows.
  EXPECT_EQ(Get(range.get(), workbook::kDispidAddress, {Bool(true), Bool(true), I4(7)}, result), E_INVALIDARG);
  EXPECT_EQ(Get(range.get(), workbook::kDispidAddress, {Text("yes?")}, result), DISP_E_TYPEMISMATCH);
}

TEST_F(SheetObjectsTest, AddressRelativeToAnotherRange) {
  InterfacePtr<IDispatch> range = sheet_.range(Cells("C5"));
  InterfacePtr<IDispatch> base = sheet_.range(Cells("B2"));
  VARIANT relative;
  VariantInit(&relative);
  relative.vt = VT_DISPATCH;
  relative.pdispVal = base.release();  // the argument owns it and releases it when cleared
  // C5 is three rows and one column on from B2, which gives R[3]C[1].
  EXPECT_EQ(AddressOf(range.get(), {Bool(false), Bool(false), I4(-4150), Missing(), relative}), "R[3]C[1]");
}

TEST_F(SheetObjectsTest, WorksheetRangeAndParent) {
  VARIANT result;
  // The corners are given bottom-right first and partly in lower case, yet the range still reads
  // as B2:C4.
  ASSERT_EQ(Get(sheet_.dispatch(), workbook::kDispidRange, {Text("C4"), Text("b2")}, result), S_OK);
  ASSERT_EQ(result.vt, VT_DISPATCH);
  EXPECT_EQ(AddressOf(result.pdispVal, {Bool(false), Bool(false)}), "B2:C4");
  VARIANT parent;
  ASSERT_EQ(Get(result.pdispVal, workbook::kDispidParent, {}, parent), S_OK);
  // Parent returns the sheet's own pointer with a reference added. The VariantClear below drops
  // that reference, and TearDown's count of one depends on it.
  EXPECT_EQ(parent.pdispVal, sheet_.dispatch());
  VariantClear(&parent);
  VariantClear(&result);

  ASSERT_EQ(Get(sheet_.dispatch(), workbook::kDispidRange, {Text("$D$9")}, result), S_OK);
  // A $ in the typed text is not kept, so the reader's default output is plain D9.
  EXPECT_EQ(rangeaccess::ReadAddress(result.pdispVal).text, "D9");
  VariantClear(&result);
  InterfacePtr<IDispatch> viaReader = rangeaccess::WorksheetRange(sheet_.dispatch(), "A1", "A1");
  EXPECT_EQ(rangeaccess::ReadAddress(viaReader.get()).text, "A1");

  EXCEPINFO exception{};
  // Text that is not a cell reference fails through EXCEPINFO, and the caller must free its
  // strings.
  EXPECT_EQ(Get(sheet_.dispatch(), workbook::kDispidRange, {Text("Rate")}, result, &exception), DISP_E_EXCEPTION);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  // Calling with no arguments gives DISP_E_PARAMNOTFOUND, and a DISPID that is not implemented
  // gives DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(Get(sheet_.dispatch(), workbook::kDispidRange, {}, result), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(Get(sheet_.dispatch(), 0x1234, {}, result), DISP_E_MEMBERNOTFOUND);
}

TEST_F(SheetObjectsTest, RangesFollowTheirCellsAndFailOnceDeleted) {
  InterfacePtr<IDispatch> b2 = sheet_.range(Cells("B2"));
  InterfacePtr<IDispatch> d5 = sheet_.range(Cells("D5"));
  InterfacePtr<IDispatch> block = sheet_.range(Cells("B2:D5"));
  // Two rows inserted at index 0 and one column at index 2 (column C) move B2 to B4 and D5 to E7.
  // Column B stays where it is.
  ASSERT_TRUE(book_.insertRows(sheet_, 0, 2));
  ASSERT_TRUE(book_.insertColumns(sheet_, 2, 1));
  EXPECT_EQ(rangeaccess::ReadAddress(b2.get()).text, "B4");
  EXPECT_EQ(rangeaccess::ReadAddress(d5.get()).text, "E7");
  EXPECT_EQ(rangeaccess::ReadAddress(block.get()).text, "B4:E7");

  // Row 4 holds b2's only cell, so that range reads #REF! with ok false. The block loses one row
  // and d5 moves up a row.
  ASSERT_TRUE(book_.deleteRows(sheet_, 3, 1));  // row 4
  const rangeaccess::AddressRead gone = rangeaccess::ReadAddress(b2.get());
  EXPECT_FALSE(gone.ok);
  EXPECT_EQ(gone.text, "#REF!");
  EXPECT_EQ(rangeaccess::ReadAddress(block.get()).text, "B4:E6");  // a partly deleted range shrinks
  EXPECT_EQ(rangeaccess::ReadAddress(d5.get()).text, "E6");

  VARIANT result;
  EXCEPINFO exception{};
  // Members of a deleted range fail with DISP_E_EXCEPTION. They fill in EXCEPINFO when one is
  // supplied, and return the same code when it is null.
  EXPECT_EQ(Get(b2.get(), workbook::kDispidAddress, {}, result, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, DISP_E_EXCEPTION);
  EXPECT_FALSE(automation::ToUtf8(exception.bstrDescription).empty());
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  EXPECT_EQ(Get(b2.get(), workbook::kDispidParent, {}, result), DISP_E_EXCEPTION);
  EXPECT_EQ(Get(b2.get(), workbook::kDispidAddress, {}, result, nullptr), DISP_E_EXCEPTION);

  // After the column insert, column E is d5's column, so d5 now reads #REF! as well.
  ASSERT_TRUE(book_.deleteColumns(sheet_, 4, 1));  // column E
  EXPECT_EQ(rangeaccess::ReadAddress(d5.get()).text, "#REF!");
}

TEST_F(SheetObjectsTest, ValuesThroughTheHostsOwnMembers) {
  InterfacePtr<IDispatch> range = sheet_.range(Cells("C3"));
  // From recovers the C++ object behind the IDispatch, so its members can be called without
  // Invoke. SetValue writes into the sheet's own C3 cell.
  workbook::RangeObject* object = workbook::RangeObject::From(range.get());
  ASSERT_NE(object, nullptr);
  object->SetValue(formula::Value::num(2.5));
  EXPECT_EQ(sheet_.value(Cells("C3").first).number, 2.5);
  EXPECT_EQ(object->Value().number, 2.5);
  EXPECT_EQ(object->Address(false, false), "C3");
}

TEST_F(SheetObjectsTest, NamesOfTheImplementedMembers) {
  InterfacePtr<IDispatch> range = sheet_.range(Cells("A1"));
  std::u16string address = u"address", row = u"RowAbsolute", value = u"Value";
  OLECHAR* names[] = {address.data(), row.data()};
  DISPID ids[2];
  // Names match regardless of case. The second name is taken as a parameter of the first, and
  // RowAbsolute is parameter 0. Value is not a member, so it is unknown.
  EXPECT_EQ(range->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[0], workbook::kDispidAddress);
  EXPECT_EQ(ids[1], 0);
  OLECHAR* unknown[] = {value.data()};
  EXPECT_EQ(range->GetIDsOfNames(IID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
  std::u16string rangeName = u"Range";
  OLECHAR* sheetNames[] = {rangeName.data()};
  EXPECT_EQ(sheet_.dispatch()->GetIDsOfNames(IID_NULL, sheetNames, 1, 0, ids), S_OK);
  EXPECT_EQ(ids[0], workbook::kDispidRange);
}

TEST(SheetObjectsLifetimeTest, ARangeOutlivingItsSheetFailsAndFreesEverything) {
  InterfacePtr<IDispatch> range;
  {
    workbook::Workbook book;
    // The book and its sheet are destroyed at the closing brace, while the range keeps its own
    // reference.
    range = book.addSheet("Model")->range(Cells("A1"));
  }
  // A range whose sheet is gone reads as #REF! and has no parent.
  EXPECT_EQ(rangeaccess::ReadAddress(range.get()).text, "#REF!");
  EXPECT_EQ(rangeaccess::ReadParent(range.get()), nullptr);
}  // ASan reports the worksheet object if its last reference is never dropped

}  // namespace
