#include "TarvexDialogs.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QFont>
#include <QFontDialog>
#include <QMessageBox>
#include <QString>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Qt ends the whole process when its display cannot be reached, and that process is the
// spreadsheet host. So the display is tried first: the Wayland socket, or an X connection made
// through libxcb (present wherever Qt's X platform is). No reachable display means no dialog.
bool DisplayReachable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string socket = wayland[0] == '/' ? wayland : std::string(runtime ? runtime : "") + "/" + wayland;
    struct stat info {};
    if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return true;
  }
  const char* x11 = std::getenv("DISPLAY");
  if (!x11 || !*x11) return false;
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool reachable = false;
  if (connect && hasError && disconnect) {
    void* connection = connect(x11, nullptr);
    reachable = connection && hasError(connection) == 0;
    if (connection) disconnect(connection);
  }
  dlclose(xcb);
  return reachable;
}

// The host process may have no Qt application; the first dialog makes one that lives as long as
// the process (the plugin is never unloaded: Qt cannot be torn down and brought back). Answers
// whether there is one to show dialogs with.
bool EnsureApplication() {
  if (QApplication::instance()) return true;
  static const bool reachable = DisplayReachable();
  if (!reachable) return false;
  static int argc = 1;
  static char name[] = "tarvex";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return application != nullptr;
}

QColor FromColorRef(std::uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

std::uint32_t ToColorRef(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
         (static_cast<std::uint32_t>(colour.blue()) << 16);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int TarvexDialogsChooseFont(TarvexFontChoice* font) {
  if (!font || !EnsureApplication()) return 0;
  QFont initial(QString::fromUtf8(font->faceName));
  if (font->pointSize > 0) initial.setPointSize(font->pointSize);
  initial.setWeight(static_cast<QFont::Weight>(std::clamp(font->weight > 0 ? font->weight : 400, 1, 1000)));
  initial.setItalic(font->italic != 0);
  initial.setUnderline(font->underline != 0);
  initial.setStrikeOut(font->strikeOut != 0);
  bool confirmed = false;
  const QFont chosen = QFontDialog::getFont(&confirmed, initial, nullptr, QString());
  if (!confirmed) return 0;
  const QByteArray face = chosen.family().toUtf8();
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(face.size()), sizeof font->faceName - 1);
  std::memcpy(font->faceName, face.constData(), length);
  font->faceName[length] = '\0';
  // Whole points, rounded toward zero, as the size was given.
  font->pointSize = static_cast<std::int32_t>(chosen.pointSizeF());
  font->weight = static_cast<std::int32_t>(chosen.weight());
  font->italic = chosen.italic() ? 1 : 0;
  font->underline = chosen.underline() ? 1 : 0;
  font->strikeOut = chosen.strikeOut() ? 1 : 0;
  return 1;
}

__attribute__((visibility("default"))) int TarvexDialogsChooseColor(std::uint32_t* colour) {
  if (!colour || !EnsureApplication()) return 0;
  const QColor chosen = QColorDialog::getColor(FromColorRef(*colour));
  if (!chosen.isValid()) return 0;
  *colour = ToColorRef(chosen);
  return 1;
}

__attribute__((visibility("default"))) void TarvexDialogsShowError(const char* text) {
  if (!EnsureApplication()) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    return;
  }
  QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(text ? text : ""));
}
}
