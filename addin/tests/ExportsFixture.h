#pragma once
// Each test loads libtarvex.so afresh beside a test workbook host and a fake worksheet, and on
// tear-down unloads it and checks that every Range reference and every host result came back.
#include <gtest/gtest.h>

#include <string>

#include "addin/tests/TarvexLibrary.h"
#include "addin/tests/TestWorkbookHost.h"
#include "automation_fakes/FakeSpreadsheet.h"

namespace tarvex_tests {

class ExportsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(lib_.Close()) << "dlclose unloads the library";
    EXPECT_TRUE(sheet_.Balanced()) << "every Range reference released on unload";
    EXPECT_EQ(host_.outstanding(), 0) << "every host result freed";
  }

  automation_fakes::FakeRange& Register(const std::string& address) {
    automation_fakes::FakeRange& range = sheet_.AddRange(address);
    Variant cell(address);
    lib_->RegisterACell(cell.get(), &range);
    return range;
  }
  void Store(const std::string& address, const std::string& entry) {
    Variant cell(address), text(entry);
    lib_->StoreCalc(cell.get(), text.get());
  }
  // A text fetch of the form (address, index, out).
  std::string Fetch(void (*fetch)(VARIANT*, std::int32_t, VARIANT*), const std::string& address, std::int32_t index) {
    Variant cell(address), out;
    fetch(cell.get(), index, out.get());
    EXPECT_EQ(out->vt, VT_BSTR);
    return out.text();
  }
  std::int32_t Count(std::int32_t (*count)(VARIANT*), const std::string& address) {
    Variant cell(address);
    return count(cell.get());
  }
  std::string Value(const std::string& address) {
    Variant cell(address), out;
    std::uint8_t flags[3] = {9, 9, 9};
    lib_->AdoptCellContents(cell.get(), out.get(), &flags[0], &flags[1], &flags[2]);
    return out.text();
  }

  TestWorkbookHost host_;
  automation_fakes::FakeWorksheet sheet_;
  TarvexLibrary lib_;  // declared last: unloaded before the sheet goes
};

}  // namespace tarvex_tests
