/*
 * Shows a finished download as a button shaped like a speech bubble. One outline object serves
 * both drawing and hit testing, so what is painted and what can be pressed stay the same. The
 * setters change the outline or the stored notice and then redraw or refill the labels. Language
 * changes go through applyTexts, while a colour scheme change needs just a redraw, as the colours
 * are looked up while drawing.
 */
#include "downloads/views/TalvoDownloadCompletionView.h"

#include <cmath>

#include "app/style/Accessibility.h"
#include "downloads/views/DownloadViewMetrics.h"
#include "downloads/views/DownloadViewStyle.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace {

// The palette keeps red, green and blue as 0 to 255 and alpha as 0 to 1, while cairo wants 0 to 1
// for all four.
void setSource(cairo_t* cr, const palvik::Rgba& colour) {
  cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha);
}

} // namespace

TalvoDownloadCompletionView::TalvoDownloadCompletionView(BrowserDownloadCompletion completion, double arrowCenterX,
                                                         std::function<void()> openAction)
    : Glib::ObjectBase("TalvoDownloadCompletionView"), shown(std::move(completion)), outline{arrowCenterX},
      openDownloads(std::move(openAction)) {
  downloadviews::installStyle(Gdk::Display::get_default());
  add_css_class("talvo-download-completion");
  set_name("download.completion");
  set_hexpand(true);
  // The margins set below take 54 of these 106, which leaves 52 for the badge and the two lines of
  // text.
  set_size_request(-1, 106);

  badgeRing.set_size_request(28, 28);
  badgeRing.set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    // One less than half the size keeps the 2-wide stroke inside: at 28 the radius is 13 and the
    // outer edge lies at 14.
    const double radius = std::min(width, height) / 2.0 - 1;
    cr->arc(width / 2.0, height / 2.0, std::max(0.0, radius), 0, 2 * M_PI);
    const auto& accent = downloadviews::completionAccent;
    cr->set_source_rgba(accent.red / 255.0, accent.green / 255.0, accent.blue / 255.0, accent.alpha);
    cr->set_line_width(2);
    cr->stroke();
  });
  badge.set_child(badgeRing);
  badgeIcon.add_css_class("talvo-download-badge");
  badgeIcon.set_halign(Gtk::Align::CENTER);
  badgeIcon.set_valign(Gtk::Align::CENTER);
  badge.add_overlay(badgeIcon);
  badge.set_valign(Gtk::Align::CENTER);
  row.append(badge);

  title.add_css_class("talvo-download-completion-title");
  title.set_xalign(0);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  title.set_single_line_mode(true);
  subtitle.add_css_class("talvo-download-completion-subtitle");
  subtitle.set_xalign(0);
  subtitle.set_ellipsize(Pango::EllipsizeMode::END);
  subtitle.set_single_line_mode(true);
  column.append(title);
  column.append(subtitle);
  column.set_hexpand(true);
  column.set_valign(Gtk::Align::CENTER);
  row.append(column);

  row.set_margin_start(22);
  row.set_margin_end(22);
  row.set_margin_top(16);
  // The extra 22 over the top margin is the height of the arrow.
  row.set_margin_bottom(38);
  row.set_valign(Gtk::Align::CENTER);
  // The content is not a pointer target, so a press is tested against the button itself and thus
  // against contains_vfunc.
  row.set_can_target(false);
  set_child(row);

  // The action must not be empty, since calling an empty std::function throws.
  signal_clicked().connect([this] { openDownloads(); });
  // Both handlers capture this. Their connections are the last members declared, so they are
  // destroyed before the labels they lead to.
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection = palvik::ColorSchemeMonitor::shared().signalChanged().connect(
      [this](palvik::ColorScheme) { queue_draw(); });
  applyTexts();
}

TalvoDownloadCompletionView::~TalvoDownloadCompletionView() = default;

void TalvoDownloadCompletionView::setCompletion(const BrowserDownloadCompletion& completion) {
  shown = completion;
  applyTexts();
}

void TalvoDownloadCompletionView::setArrowCenterX(double x) {
  // The raw value is stored and geometry() limits it at use. In a bubble 300 wide the tip stays
  // between 45 and 255, so 10 is drawn at 45.
  outline.arrowCenterX = x;
  queue_draw();
}

void TalvoDownloadCompletionView::setArrowOnTop(bool onTop) {
  outline.arrowOnTop = onTop;
  // The arrow's room lies on its side of the text.
  row.set_margin_top(onTop ? 38 : 16);
  row.set_margin_bottom(onTop ? 16 : 38);
  queue_draw();
}

void TalvoDownloadCompletionView::applyTexts() {
  const std::string completed = AppLanguage::localized("download.completed");
  title.set_text(shown.fileName);
  subtitle.set_text(completed);
  // Screen readers get both lines as one label, the file name first.
  setAccessibleLabel(*this, shown.fileName + ", " + completed);
  setAccessibleDescription(*this, AppLanguage::localized("collection.downloads"));
}

bool TalvoDownloadCompletionView::contains_vfunc(double x, double y) const {
  // The outline starts at the widget's origin, so x and y need no conversion. Points beside the
  // arrow fall outside.
  return outline.contains(get_width(), get_height(), x, y);
}

void TalvoDownloadCompletionView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double width = get_width(), height = get_height();
  if (width > 0 && height > 0) {
    const auto geometry = outline.geometry(width, height);
    GskRoundedRect body;
    const graphene_rect_t bodyRect =
        GRAPHENE_RECT_INIT(0, static_cast<float>(geometry.bodyTop), static_cast<float>(width),
                           static_cast<float>(geometry.bodyBottom - geometry.bodyTop));
    // The shadow needs a rounded rectangle, so it follows the body without the arrow, and its
    // round corners stand in for the quadratic ones.
    gsk_rounded_rect_init_from_rect(&body, &bodyRect, static_cast<float>(geometry.cornerSize));
    const GdkRGBA shadow{0, 0, 0, 0.22f};
    // The shadow goes first so that the panel fill covers its inner part.
    gtk_snapshot_append_outset_shadow(snapshot->gobj(), &body, &shadow, 0, 0, 0, 18);

    const auto scheme = palvik::ColorSchemeMonitor::shared().current();
    // The border is centred on the outline, so half of its width falls outside; the 2 extra on
    // each side keep it from being clipped.
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(-2, -2, static_cast<float>(width + 4),
                                                      static_cast<float>(height + 4));
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);
    outline.path(cr, width, height);
    setSource(cr, TalvoPalette::panel.resolved(scheme));
    // Keeps the path, which the border stroke below uses again.
    cairo_fill_preserve(cr);
    setSource(cr, TalvoPalette::panelBorder.resolved(scheme));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The caller owns this context, and destroying it finishes the drawing.
    cairo_destroy(cr);
  }
  // The base class draws the badge and labels, so it must come after the fill or they would be
  // hidden.
  Gtk::Button::snapshot_vfunc(snapshot);
}
