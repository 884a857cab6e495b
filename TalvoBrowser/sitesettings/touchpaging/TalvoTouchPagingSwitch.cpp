#include "sitesettings/touchpaging/TalvoTouchPagingSwitch.h"

#include <numbers>

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace {

// The knob's shadow.
constexpr struct {
  double alpha = 0.18;
  double radius = 2;
  double offsetY = 1;
} knobShadow;

void setSource(cairo_t* cr, const palvik::Rgba& color) {
  cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha);
}

void capsule(cairo_t* cr, double x, double y, double w, double h) {
  const double r = h / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

} // namespace

TalvoTouchPagingSwitch::TalvoTouchPagingSwitch(bool isOn, std::function<void()> switchAction)
    : on(isOn), action(std::move(switchAction)) {
  set_name("touchPaging.enabled");
  add_css_class("talvo-touch-plain");
  set_valign(Gtk::Align::CENTER);
  set_child(track);
  signal_clicked().connect([this] {
    if (auto run = action) run();
  });
  applyTexts();
}

void TalvoTouchPagingSwitch::setOn(bool isOn) {
  if (on == isOn) return;
  on = isOn;
  applyTexts();
  track.queue_draw();
}

void TalvoTouchPagingSwitch::applyTexts() {
  setAccessibleLabel(*this, AppLanguage::localized("touchPaging.enable"));
  setAccessibleDescription(*this, AppLanguage::localized(on ? "common.on" : "common.off"));
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_PRESSED,
                              on ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}

TalvoTouchPagingSwitch::Track::Track(const TalvoTouchPagingSwitch& switchOwner)
    : Glib::ObjectBase("TalvoTouchPagingSwitchTrack"), owner(switchOwner) {
  set_can_target(false);
}

void TalvoTouchPagingSwitch::Track::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                                  int& minimum_baseline, int& natural_baseline) const {
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width : height;
  minimum_baseline = natural_baseline = -1;
}

void TalvoTouchPagingSwitch::Track::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  graphene_rect_t bounds;
  graphene_rect_init(&bounds, -4, -4, width + 8, height + 8);
  cairo_t* cr = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);
  capsule(cr, 0, 0, width, height);
  setSource(cr, (owner.on ? TalvoPalette::accent : TalvoPalette::controlBorder).resolved(scheme));
  cairo_fill(cr);

  const bool rtl = owner.get_direction() == Gtk::TextDirection::RTL;
  const bool trailing = owner.on;
  const double leadingX = knobInset + knobSize / 2.0;
  const double trailingX = width - knobInset - knobSize / 2.0;
  const double cx = (trailing != rtl) ? trailingX : leadingX;
  const double cy = height / 2.0;
  // A soft shadow under the knob: a few widening rings of falling opacity.
  for (int ring = 0; ring < 3; ++ring) {
    cairo_arc(cr, cx, cy + knobShadow.offsetY, knobSize / 2.0 + knobShadow.radius * (ring + 1) / 3.0, 0,
              2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 0, 0, 0, knobShadow.alpha / 3);
    cairo_fill(cr);
  }
  cairo_arc(cr, cx, cy, knobSize / 2.0, 0, 2 * std::numbers::pi);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
}
