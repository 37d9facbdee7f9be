// The report, dump, page-lock and small-service exports, and the functions that free what the
// library hands out.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "addin/CTarvexApp.h"
#include "addin/DialogPlugin.h"
#include "addin/ExportText.h"
#include "addin/ShellOpen.h"
#include "addin/TarvexExports.h"
#include "addin/VersionRecord.h"
#include "debug/DebugBreak.h"

using tarvex::TheApp;
using tarvex::exports::Guarded;
using tarvex::exports::NewLineArray;
using tarvex::exports::StoreText;
using tarvex::exports::TextArgument;

namespace {

tarvex::TSTRuntimeRangeNetwork& Network() { return TheApp().network(); }

constexpr char kLocalPage[] = "kelmworth.html";
// Face names are cut to 31 code points before being copied into the font description.
constexpr std::size_t kFaceNameCharacters = 31;

// The dump text plus one more line feed, cut at every line feed: one element per dump line, then
// an empty one for the added line feed and a last empty one where the reading meets the end.
std::vector<std::string_view> DumpLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Example: a dump of "x\ny\n" plus the added line feed reads "x\ny\n\n" and gives the elements
  // "x", "y", "" and "".
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// At most `count` characters (code points) of UTF-8 text.
std::string FirstCharacters(std::string text, std::size_t count) {
  std::size_t at = 0;
  // Each pass steps over one lead byte and then every continuation byte (10xxxxxx); for "é", bytes
  // C3 A9, a count of 1 keeps both bytes.
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  text.resize(at);
  return text;
}

VARIANT_BOOL AsFlag(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

extern "C" {

void SetReportingOn(VARIANT_BOOL on) {
  // Any nonzero VARIANT_BOOL, not just VARIANT_TRUE, turns reporting on.
  Guarded([&] { Network().SetReporting(on != 0); });
}

std::int32_t IsReportingOn() {
  return Guarded(0, [] { return Network().IsReporting() ? 1 : 0; });
}

std::int32_t AdoptReport(SAFEARRAY** lines) {
  return Guarded(0, [&] {
    // A null out-pointer answers 0 and touches nothing.
    if (!lines) return 0;
    const std::vector<std::string>& report = Network().ReportLines();
    const std::vector<std::string_view> views(report.begin(), report.end());
    *lines = NewLineArray(views);
    return static_cast<std::int32_t>(views.size());
  });
}

void AdoptNetworkDump(SAFEARRAY** lines) {
  Guarded([&] {
    if (!lines) return;
    std::ostringstream out;
    Network().Dump(out);
    // This extra line feed is what produces the trailing empty elements that DumpLines returns.
    out << '\n';
    const std::string text = std::move(out).str();
    *lines = NewLineArray(DumpLines(text));
  });
}

void SetPageLocked(VARIANT_BOOL locked) {
  Guarded([&] { Network().SetPageLocked(locked != 0); });
}

std::int32_t IsPageLocked() {
  return Guarded(0, [] { return Network().IsPageLocked() ? 1 : 0; });
}

void AdoptDllVersion(VARIANT* version) {
  Guarded([&] { StoreText(version, tarvex::LibraryFileVersion()); });
}

std::int32_t AdoptAndChooseAFont(VARIANT* faceName, std::int32_t* size, VARIANT_BOOL* bold, VARIANT_BOOL* italic,
                                 std::int32_t* colour, VARIANT_BOOL* underline, VARIANT_BOOL* strikeOut,
                                 std::int32_t* weight) {
  return Guarded(0, [&] {
    TarvexFontChoice font{};
    const std::string face = FirstCharacters(TextArgument(faceName), kFaceNameCharacters);
    // copy stops one byte short of the buffer, so the zero from value-initialisation always ends
    // the name and a longer name is cut to fit.
    face.copy(font.faceName, sizeof font.faceName - 1);
    // A missing pointer sends 0 to the dialog; bold itself is not passed, only the weight.
    font.pointSize = size ? *size : 0;
    font.weight = weight ? *weight : 0;
    // The flags' low bytes decide, as the font description holds single bytes.
    font.italic = italic && (*italic & 0xFF) ? 1 : 0;
    font.underline = underline && (*underline & 0xFF) ? 1 : 0;
    font.strikeOut = strikeOut && (*strikeOut & 0xFF) ? 1 : 0;
    font.colour = colour ? static_cast<std::uint32_t>(*colour) : 0;
    if (!tarvex::ChooseFontDialog(font)) {
      // On cancel only bold is written, derived from the caller's weight; every other argument
      // keeps its value.
      if (bold) *bold = AsFlag(weight && *weight == 700);
      return 0;
    }
    StoreText(faceName, font.faceName);
    if (size) *size = font.pointSize;
    // Bold is true only for a weight of exactly 700, so 600 or 800 read as not bold.
    if (bold) *bold = AsFlag(font.weight == 700);
    if (italic) *italic = AsFlag(font.italic);
    if (colour) *colour = static_cast<std::int32_t>(font.colour);
    if (underline) *underline = AsFlag(font.underline);
    if (strikeOut) *strikeOut = AsFlag(font.strikeOut);
    if (weight) *weight = font.weight;
    return 1;
  });
}

std::int32_t ChooseAColor(std::int32_t* colour) {
  return Guarded(0, [&] {
    if (!colour) return 0;
    auto chosen = static_cast<std::uint32_t>(*colour);
    // On cancel the caller's colour stays as it was.
    if (!tarvex::ChooseColorDialog(chosen)) return 0;
    *colour = static_cast<std::int32_t>(chosen);
    return 1;
  });
}

void FollowLinkToKelmworth() {
  Guarded([] {
    // An empty optional means xdg-open was handed the page; otherwise it holds the system's error
    // text.
    const auto failure = tarvex::OpenWithDesktop(kLocalPage);
    if (!failure) return;
    std::string message = "An error occured while trying to follow this link.\n";
    message += "While trying to open \"";
    message += kLocalPage;
    message += "\"";
    message += "\", the system reported the following error : \n";
    message += *failure;
    tarvex::ShowErrorMessage(message);
  });
}

void DebugDllOn() {
  Guarded([] { platform::DebugBreak(); });
}

HRESULT FreeBasicArray(SAFEARRAY** lines) {
  // The array is destroyed through SafeArrayDestroy, whose HRESULT goes back to the caller; the
  // caller's pointer itself is not reset.
  if (!lines) return E_POINTER;
  return SafeArrayDestroy(*lines);
}

void FreeVariantString(VARIANT*) {}

void Test() {}

}  // extern "C"
