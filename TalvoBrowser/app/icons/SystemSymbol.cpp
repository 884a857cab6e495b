/*
 * Maps each symbol to a name in the desktop's icon theme and puts that icon on images and buttons.
 * The table is the one source: the name lookup searches it and the list of all symbols is derived
 * from it at compile time. Every path that shows an icon also hides the picture from screen
 * readers, so the control around it needs an accessible name of its own.
 */
#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"

#include <array>
#include <utility>

namespace {

// The size must be raised along with the enum. With more entries than the size the code does not
// compile, but with fewer the rest are filled with the first enumerator and an empty name. Two
// symbols may share an icon, as forward and chevronRight do.
constexpr std::array<std::pair<SystemSymbol, std::string_view>, 30> symbolNames{{
    {SystemSymbol::back, "go-previous-symbolic"},
    {SystemSymbol::forward, "go-next-symbolic"},
    {SystemSymbol::reload, "view-refresh-symbolic"},
    {SystemSymbol::stop, "process-stop-symbolic"},
    {SystemSymbol::close, "window-close-symbolic"},
    {SystemSymbol::plus, "list-add-symbolic"},
    {SystemSymbol::tabs, "view-paged-symbolic"},
    {SystemSymbol::siteControls, "preferences-system-symbolic"},
    {SystemSymbol::checkmark, "object-select-symbolic"},
    {SystemSymbol::chevronRight, "go-next-symbolic"},
    {SystemSymbol::speed, "thunderbolt-symbolic"},
    {SystemSymbol::search, "system-search-symbolic"},
    {SystemSymbol::textFormat, "preferences-desktop-font-symbolic"},
    {SystemSymbol::bookmarks, "user-bookmarks-symbolic"},
    {SystemSymbol::camera, "camera-photo-symbolic"},
    {SystemSymbol::nightOn, "weather-clear-night-symbolic"},
    {SystemSymbol::nightOff, "weather-few-clouds-night-symbolic"},
    {SystemSymbol::link, "insert-link-symbolic"},
    {SystemSymbol::trash, "user-trash-symbolic"},
    {SystemSymbol::document, "text-x-generic-symbolic"},
    {SystemSymbol::pause, "media-playback-pause-symbolic"},
    {SystemSymbol::play, "media-playback-start-symbolic"},
    {SystemSymbol::share, "send-to-symbolic"},
    {SystemSymbol::globe, "web-browser-symbolic"},
    {SystemSymbol::lock, "changes-prevent-symbolic"},
    {SystemSymbol::book, "accessories-dictionary-symbolic"},
    {SystemSymbol::settings, "emblem-system-symbolic"},
    {SystemSymbol::clock, "document-open-recent-symbolic"},
    {SystemSymbol::send, "mail-send-symbolic"},
    {SystemSymbol::chevronDown, "pan-down-symbolic"},
}};

constexpr auto symbolList = [] {
  std::array<SystemSymbol, symbolNames.size()> list{};
  for (std::size_t i = 0; i < symbolNames.size(); ++i) list[i] = symbolNames[i].first;
  return list;
}();

} // namespace

std::string_view themeIconName(SystemSymbol symbol) {
  for (const auto& [each, name] : symbolNames) {
    if (each == symbol) return name;
  }
  // Reached for a symbol that has no entry in the table; the name is the theme's usual picture for
  // a missing icon.
  return "image-missing";
}

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const SystemSymbol> allSystemSymbols() { return symbolList; }

void showThemeIcon(Gtk::Image& image, std::string_view iconName, int pixelSize) {
  // A symbol shows what the control around it is named: screen readers hear that name, not a nameless picture.
  setAccessibleHidden(image, true);
  // Goes through std::string because a string_view need not end in a null character.
  image.set_from_icon_name(Glib::ustring(std::string(iconName)));
  if (pixelSize >= 0) image.set_pixel_size(pixelSize);
}

void showSymbol(Gtk::Image& image, SystemSymbol symbol, int pixelSize) {
  showThemeIcon(image, themeIconName(symbol), pixelSize);
}

void showSymbol(Gtk::Button& button, SystemSymbol symbol) {
  button.set_icon_name(Glib::ustring(std::string(themeIconName(symbol))));
  // Setting the icon name is what gives the button its image child, so the child can be fetched
  // and hidden only afterwards.
  if (auto* image = button.get_child()) setAccessibleHidden(*image, true);
}

Gtk::Image& makeSymbolImage(SystemSymbol symbol, int pixelSize) {
  // A managed widget is owned by the container it is put in, so the caller has to add it to one.
  auto* image = Gtk::make_managed<Gtk::Image>();
  showSymbol(*image, symbol, pixelSize);
  return *image;
}
