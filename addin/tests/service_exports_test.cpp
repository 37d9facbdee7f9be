// Reports, the dump, the page lock and the small services through the exports.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "addin/tests/ExportsFixture.h"

namespace tarvex_tests {
namespace {

// Runs the test body without a display, so the dialogs answer as cancelled.
class NoDisplay {
 public:
  // Saves each variable, or the fact that it was absent, before removing it.
  NoDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  // Restores only the variables that had a value, so absent ones stay absent.
  ~NoDisplay() {
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ExportsTest, ReportingSwitchTakesAnyNonZeroFlagAndIsFrozenWhileLocked) {
  EXPECT_EQ(lib_->IsReportingOn(), 0);
  // -1 is VARIANT_TRUE, and IsReportingOn answers 1 for any non-zero flag.
  lib_->SetReportingOn(-1);
  EXPECT_EQ(lib_->IsReportingOn(), 1);
  lib_->SetPageLocked(VARIANT_TRUE);
  EXPECT_EQ(lib_->IsPageLocked(), 1);
  lib_->SetReportingOn(VARIANT_FALSE);
  // While the page is locked, the switch ignores changes.
  EXPECT_EQ(lib_->IsReportingOn(), 1);
  // A lock flag of 2 still reads back as 1.
  lib_->SetPageLocked(2);
  EXPECT_EQ(lib_->IsPageLocked(), 1);
  lib_->SetPageLocked(VARIANT_FALSE);
  // Switching reporting off takes effect only after unlocking.
  lib_->SetReportingOn(VARIANT_FALSE);
  EXPECT_EQ(lib_->IsReportingOn(), 0);
}

TEST_F(ExportsTest, ReportArrayHoldsTheLogLines) {
  SAFEARRAY* lines = nullptr;
  // Before any activity the report is empty with a count of 0, yet the array it returns still has
  // to be freed.
  EXPECT_EQ(lib_->AdoptReport(&lines), 0);
  EXPECT_EQ(ArrayTexts(lines), std::vector<std::string>{});
  EXPECT_EQ(lib_->FreeBasicArray(&lines), S_OK);

  Register("A1");
  lib_->SetReportingOn(VARIANT_TRUE);
  Store("A1", "7");
  lib_->ReCalculateAll();
  const std::int32_t count = lib_->AdoptReport(&lines);
  const std::vector<std::string> texts = ArrayTexts(lines);
  EXPECT_GT(count, 0);
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(count));
  // The first line names the cell whose constant was stored.
  EXPECT_NE(texts.front().find("A1"), std::string::npos);
  EXPECT_EQ(lib_->FreeBasicArray(&lines), S_OK);
  // A null out pointer answers 0.
  EXPECT_EQ(lib_->AdoptReport(nullptr), 0);
}

TEST_F(ExportsTest, DumpArrayEndsWithTwoEmptyElements) {
  SAFEARRAY* lines = nullptr;
  lib_->AdoptNetworkDump(&lines);
  // The unlocked dump lists the four section headings, with nothing under them here, followed by
  // two empty elements. Locked, only the two empty elements remain.
  EXPECT_EQ(ArrayTexts(lines),
            (std::vector<std::string>{"Calculators", "Setters", "Default Setters", "Impliers", "", ""}));
  lib_->FreeBasicArray(&lines);
  lib_->SetPageLocked(VARIANT_TRUE);
  lib_->AdoptNetworkDump(&lines);
  EXPECT_EQ(ArrayTexts(lines), (std::vector<std::string>{"", ""}));
  lib_->FreeBasicArray(&lines);
}

TEST_F(ExportsTest, FreeBasicArrayPassesOnTheDestroyStatus) {
  SAFEARRAY* lines = nullptr;
  lib_->AdoptNetworkDump(&lines);
  ASSERT_EQ(SafeArrayLock(lines), S_OK);
  // A locked array cannot be destroyed, and FreeBasicArray passes the error on. After unlocking,
  // the same array frees.
  EXPECT_EQ(lib_->FreeBasicArray(&lines), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(lines), S_OK);
  EXPECT_EQ(lib_->FreeBasicArray(&lines), S_OK);
  // A null pointer answers E_POINTER.
  EXPECT_EQ(lib_->FreeBasicArray(nullptr), E_POINTER);
}

TEST_F(ExportsTest, DoNothingExportsChangeNothing) {
  Variant text("kept");
  // The BSTR pointer is compared, not just the text, so FreeVariantString must leave the string
  // itself in place.
  const BSTR before = text->bstrVal;
  lib_->FreeVariantString(text.get());
  lib_->Test();
  lib_->DebugDllOn();  // no debugger attached: returns
  EXPECT_EQ(text->bstrVal, before);
  EXPECT_EQ(text.text(), "kept");
}

TEST_F(ExportsTest, DialogsWithoutADisplayAnswerCancelled) {
  NoDisplay noDisplay;
  struct Case {
    std::int32_t weight;
    VARIANT_BOOL bold;
  };
  // A cancelled dialog leaves every output as it was passed except bold, which follows weight: 700
  // gives VARIANT_TRUE, while 600 and 400 give VARIANT_FALSE, whatever bold held before (5 here).
  for (const Case& c : {Case{700, VARIANT_TRUE}, Case{600, VARIANT_FALSE}, Case{400, VARIANT_FALSE}}) {
    Variant face("A face name longer than thirty-one characters");
    std::int32_t size = 11, colour = 0x123456, weight = c.weight;
    VARIANT_BOOL bold = 5, italic = VARIANT_TRUE, underline = 0, strikeOut = 1;
    EXPECT_EQ(lib_->AdoptAndChooseAFont(face.get(), &size, &bold, &italic, &colour, &underline, &strikeOut, &weight),
              0);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(face.text(), "A face name longer than thirty-one characters");
    EXPECT_EQ(size, 11);
    EXPECT_EQ(colour, 0x123456);
    EXPECT_EQ(weight, c.weight);
    EXPECT_EQ(italic, VARIANT_TRUE);
    EXPECT_EQ(underline, 0);
    EXPECT_EQ(strikeOut, 1);
  }
  std::int32_t colour = 0xABCDEF;
  EXPECT_EQ(lib_->ChooseAColor(&colour), 0);
  EXPECT_EQ(colour, 0xABCDEF);
  // A null colour pointer is accepted and answers 0.
  EXPECT_EQ(lib_->ChooseAColor(nullptr), 0);
}

TEST_F(ExportsTest, AFailedLinkIsReportedWithTheSystemsText) {
  NoDisplay noDisplay;
  const auto previous = std::filesystem::current_path();
  // The process id in the name keeps concurrent runs in separate directories.
  const auto empty = std::filesystem::temp_directory_path() / ("tarvex-link-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  // Running from an empty directory leaves the relative link file absent, and with no display the
  // error text goes to stderr.
  std::filesystem::current_path(empty);
  ::testing::internal::CaptureStderr();
  lib_->FollowLinkToKelmworth();
  const std::string shown = ::testing::internal::GetCapturedStderr();
  // Restores the working directory so later tests run from the original one.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(empty);
  // Matches the message exactly as the library writes it, so any change to its wording fails here.
  EXPECT_EQ(shown,
            "An error occured while trying to follow this link.\n"
            "While trying to open \"kelmworth.html\"\", the system reported the following error : \n"
            "No such file or directory\n");
}

}  // namespace
}  // namespace tarvex_tests
