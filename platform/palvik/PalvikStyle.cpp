/*
 * Adds CSS providers to a display, with claim() letting each name through once per display. A
 * fixed sheet is loaded once, while a sheet made by a function is loaded again into the same
 * provider on each scheme change, so the display never needs a second provider for it.
 * installStyle() sends the palette, icon-button and action-button rules down that second path as
 * one sheet.
 */
#include "palvik/PalvikStyle.h"

#include <set>

#include "palvik/AccessibleIconButtonStyle.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace palvik {

namespace {

// True the first time a name is installed on a display.
bool claim(std::string_view name, const Glib::RefPtr<Gdk::Display>& display) {
  static std::set<std::pair<GdkDisplay*, std::string>> installed;
  // A null display is refused without being recorded, so a later call with a real one can still
  // install. Both overloads share these names: whichever comes first takes the name.
  return display && installed.emplace(display->gobj(), std::string(name)).second;
}

} // namespace

void installDisplayStyle(std::string_view name, const Glib::RefPtr<Gdk::Display>& display, std::string css,
                         int priority) {
  if (!claim(name, display)) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  Gtk::StyleContext::add_provider_for_display(display, provider, priority);
}

void installDisplayStyle(std::string_view name, const Glib::RefPtr<Gdk::Display>& display,
                         std::function<std::string(ColorScheme)> css, int priority) {
  if (!claim(name, display)) return;
  auto provider = Gtk::CssProvider::create();
  // The copy connected to the signal below holds the provider and the css function, which keeps
  // both alive for later reloads.
  auto load = [provider, css = std::move(css)](ColorScheme scheme) { provider->load_from_data(css(scheme)); };
  auto& monitor = ColorSchemeMonitor::shared();
  load(monitor.current());
  monitor.signalChanged().connect(load);
  Gtk::StyleContext::add_provider_for_display(display, provider, priority);
}

namespace {

// The theme's blue and red action buttons are too light under white text: the palette's fills read.
constexpr const char* actionButtonCss = R"css(
button.suggested-action { background-image: none; background-color: @talvo_accentFill; color: white; }
button.suggested-action:hover { background-image: image(alpha(white, 0.08)); }
button.destructive-action { background-image: none; background-color: @talvo_dangerFill; color: white; }
button.destructive-action:hover { background-image: image(alpha(white, 0.08)); }
)css";

} // namespace

void installStyle(const Glib::RefPtr<Gdk::Display>& display) {
  installDisplayStyle("palette", display, [](ColorScheme scheme) {
    // Only the palette part depends on the scheme. The other two name its colours with "@", so
    // they change along with the definitions.
    return TalvoPalette::css(scheme) + AccessibleIconButtonStyle::css() + actionButtonCss;
  });
}

} // namespace palvik
