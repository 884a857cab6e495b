#include "palvik/PalvikStyle.h"

#include <set>

#include "palvik/AccessibleIconButtonStyle.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace palvik {

void installStyle(const Glib::RefPtr<Gdk::Display>& display) {
  static std::set<GdkDisplay*> installed;
  if (!display || installed.contains(display->gobj())) return;
  installed.insert(display->gobj());

  auto provider = Gtk::CssProvider::create();
  auto load = [provider](ColorScheme scheme) {
    provider->load_from_data(TalvoPalette::css(scheme) + AccessibleIconButtonStyle::css());
  };
  auto& monitor = ColorSchemeMonitor::shared();
  load(monitor.current());
  monitor.signalChanged().connect(load);
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace palvik
