#pragma once
// The C interface of the dialog plugin libtarvex_dialogs.so, which libtarvex.so loads with dlopen
// on first use so that it never links Qt itself. Each function shows a modal dialog (creating the
// Qt application object the first time) and answers 1 when the user confirmed, 0 when cancelled.
// The caller has checked that a display exists.
#include <cstdint>

// A font as the dialog shows and returns it. Weights are 0 to 1000 (400 normal, 700 bold);
// colours are 0x00BBGGRR.
struct TarvexFontChoice {
  char faceName[128];  // UTF-8, zero-terminated
  std::int32_t pointSize;
  std::int32_t weight;
  std::uint8_t italic;
  std::uint8_t underline;
  std::uint8_t strikeOut;
  std::uint32_t colour;
};

extern "C" {
int TarvexDialogsChooseFont(TarvexFontChoice* font);
int TarvexDialogsChooseColor(std::uint32_t* colour);
// A message box with the error icon and the application's default caption.
void TarvexDialogsShowError(const char* text);
}

// The names libtarvex.so binds.
inline constexpr char kTarvexDialogsLibrary[] = "libtarvex_dialogs.so";
inline constexpr char kTarvexChooseFontSymbol[] = "TarvexDialogsChooseFont";
inline constexpr char kTarvexChooseColorSymbol[] = "TarvexDialogsChooseColor";
inline constexpr char kTarvexShowErrorSymbol[] = "TarvexDialogsShowError";
