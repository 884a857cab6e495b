#pragma once
// The desktop icon theme's symbolic icons that views show, each named once,
// and the one way to put any icon on an image or a button: by name from the
// theme (or our resources through TalvoIcon), never through a file path.
#include <gtkmm.h>

#include <span>
#include <string_view>

enum class SystemSymbol {
  back,
  forward,
  reload,
  stop,
  close,
  plus,
  tabs,
  siteControls,
  checkmark,
  chevronRight,
  speed,
  search,
  textFormat,
  bookmarks,
  camera,
  nightOn,
  nightOff,
  link,
  trash,
  document,
  pause,
  play,
  share,
  globe,
  lock,
  book,
  settings,
  clock,
  send,
  chevronDown
};

// "go-previous-symbolic", ...
std::string_view themeIconName(SystemSymbol symbol);
std::span<const SystemSymbol> allSystemSymbols();

// Shows the symbol on the image (pixelSize < 0 keeps the image's size).
void showSymbol(Gtk::Image& image, SystemSymbol symbol, int pixelSize = -1);
// Shows the symbol as the button's only content.
void showSymbol(Gtk::Button& button, SystemSymbol symbol);
// A managed image of the symbol.
Gtk::Image& makeSymbolImage(SystemSymbol symbol, int pixelSize = -1);
// For names that come from outside the program's own set (kept by name).
void showThemeIcon(Gtk::Image& image, std::string_view iconName, int pixelSize = -1);
