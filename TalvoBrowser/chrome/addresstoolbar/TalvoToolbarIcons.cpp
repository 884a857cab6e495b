/*
 * Draws the tab-count square and the spacer's bracket with cairo, and keeps a clock label up to
 * date. Both drawn widgets read their colour from the style context while drawing, so they hold no
 * colour of their own. The tab icon stores its text with a flag for small type; setText swaps both
 * and asks for a redraw, and the snapshot centres the square in whatever space it was given. The
 * clock fills itself in its constructor and afterwards from a repeating timer.
 */
#include "chrome/addresstoolbar/TalvoToolbarIcons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/style/Accessibility.h"
#include "chrome/addresstoolbar/ToolbarClockText.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"

namespace {

// Four quarter arcs run clockwise from the top right corner, and cairo joins them with the
// straight sides. The new sub-path keeps a line from being drawn from an earlier point to the
// first arc.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  constexpr double quarter = std::numbers::pi / 2;
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -quarter, 0);
  cr->arc(x + w - r, y + h - r, r, 0, quarter);
  cr->arc(x + r, y + h - r, r, quarter, 2 * quarter);
  cr->arc(x + r, y + r, r, 2 * quarter, 3 * quarter);
  cr->close_path();
}

void setForeground(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& color) {
  cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
}

} // namespace

// Only the shown number stops at 99, so 120 reads 99; the type size follows the real count, large
// for 9 and small from 10.
TalvoToolbarTabIcon::TalvoToolbarTabIcon(std::int64_t count)
    : TalvoToolbarTabIcon(ToolbarTabCountText{
          languageDigits(std::to_string(std::min<std::int64_t>(count, 99)), AppLanguage::currentTag()), count >= 10}) {}

TalvoToolbarTabIcon::TalvoToolbarTabIcon(ToolbarTabCountText text) : shown(std::move(text)) {
  set_name("toolbar.tabCountIcon");
}

void TalvoToolbarTabIcon::setText(const ToolbarTabCountText& text) {
  // An unchanged text costs no redraw, so callers can pass it on every update.
  if (text == shown) return;
  shown = text;
  queue_draw();
}

void TalvoToolbarTabIcon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                        int& natural_baseline) const {
  minimum = natural = side;
  // A baseline of -1 tells GTK that the widget has none.
  minimum_baseline = natural_baseline = -1;
}

void TalvoToolbarTabIcon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double w = get_width(), h = get_height();
  // In an area of 48 by 44 the square of 28 starts at (10, 8).
  const double x = (w - side) / 2, y = (h - side) / 2;
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, static_cast<int>(w), static_cast<int>(h)));
  setForeground(cr, get_style_context()->get_color());
  // A stroke lies half on each side of its path. Moving the path in by 0.6 keeps the outer edge
  // within the 28 points.
  const double inset = lineWidth / 2;
  roundedRectangle(cr, x + inset, y + inset, side - lineWidth, side - lineWidth, cornerRadius);
  cr->set_line_width(lineWidth);
  cr->stroke();
  auto layout = create_pango_layout(shown.text);
  Pango::FontDescription font;
  font.set_family("sans");
  font.set_size((shown.isSmall ? smallFontSize : largeFontSize) * PANGO_SCALE);
  layout->set_font_description(font);
  // Digits of equal width.
  auto attributes = Pango::AttrList();
  auto features = Pango::Attribute::create_attr_font_features("tnum");
  attributes.insert(features);
  layout->set_attributes(attributes);
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  cr->move_to(x + (side - textWidth) / 2.0, y + (side - textHeight) / 2.0);
  layout->show_in_cairo_context(cr);
}

TalvoToolbarSpaceIcon::TalvoToolbarSpaceIcon(int size) : size(size) {
  set_size_request(size, size);
  set_can_target(false);
  property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
}

void TalvoToolbarSpaceIcon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double w = get_width(), h = get_height();
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, static_cast<int>(w), static_cast<int>(h)));
  setForeground(cr, get_style_context()->get_color());
  // At 24 wide the line is 1.8; below 20 wide the minimum of 1.5 takes over.
  cr->set_line_width(std::max(minimumLineWidth, lineWidthShare * w));
  cr->set_line_cap(Cairo::Context::LineCap::SQUARE);
  cr->set_line_join(Cairo::Context::LineJoin::MITER);
  cr->move_to(0.17 * w, 0.38 * h);
  cr->line_to(0.17 * w, 0.64 * h);
  cr->line_to(0.83 * w, 0.64 * h);
  cr->line_to(0.83 * w, 0.38 * h);
  cr->stroke();
}

TalvoToolbarCurrentTime::TalvoToolbarCurrentTime() {
  set_name("toolbar.currentTime");
  add_css_class("numeric");
  add_css_class("talvo-toolbar-clock");
  refresh();
  // Ticks count from construction, not from the full minute: a clock made at 10:00:20 turns to
  // 10:01 at 10:01:20. The callback uses this, so the timer must not outlive the label.
  timer = runtime::runEvery(refreshInterval, [this] {
    refresh();
    return true;
  });
}

void TalvoToolbarCurrentTime::refresh() {
  const double now = static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC;
  const auto text = toolbarClockText(now);
  // The text is replaced only when the minute has changed, while the accessible label is set every
  // time and so follows a change of language.
  if (get_text().raw() != text) set_text(text);
  setAccessibleLabel(*this, AppLanguage::localized("toolbar.currentTime"));
  setAccessibleDescription(*this, text);
}
