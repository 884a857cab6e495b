#include <gtest/gtest.h>

#include <cairo.h>
#include <gtkmm.h>

#include <optional>
#include <vector>

#include "app/Shortcuts.h"
#include "sitesettings/touchpaging/TalvoTouchPagingView.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"
#include "support/UnnamedControls.h"
#include "web/touchpaging/WebTouchPagingHint.h"

using testsupport::namedButton;

namespace {

// The hint drawn on an offscreen surface; the alpha of one pixel.
struct HintImage {
  cairo_surface_t* surface;
  int width, height;
  HintImage(WebTouchPagingMode mode, int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1))), width(w), height(h) {
    cairo_t* cr = cairo_create(surface);
    drawWebTouchPagingHint(cr, mode, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  ~HintImage() { cairo_surface_destroy(surface); }
  int alpha(int x, int y) const {
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    return data[y * stride + x * 4 + 3];
  }
  // Some pixel along the row from x0 to x1 is drawn.
  bool rowHasInk(int y, int x0, int x1) const {
    for (int x = x0; x < x1; ++x)
      if (alpha(x, y) > 0) return true;
    return false;
  }
  int inkCount() const {
    int count = 0;
    for (int y = 0; y < std::max(height, 1); ++y)
      for (int x = 0; x < std::max(width, 1); ++x) count += alpha(x, y) > 0;
    return count;
  }
};

TEST(WebTouchPagingHint, OutlinesOnlyTheRegionEdges) {
  HintImage image(WebTouchPagingMode::bottomLeftRight, 1024, 768);
  // The top edges of both regions (y = 518, the line straddles 517 and 518).
  EXPECT_TRUE(image.rowHasInk(518, 0, 150));
  EXPECT_TRUE(image.rowHasInk(518, 874, 1024));
  // Inside the regions, between them and above them nothing is drawn.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{75, 640}, {950, 640}, {512, 700}, {512, 300}, {75, 400}})
    EXPECT_EQ(image.alpha(x, y), 0) << x << "," << y;
  EXPECT_FALSE(image.rowHasInk(400, 0, 1024));
  // Black and white dashes both appear along an edge.
  bool dark = false, light = false;
  const auto* data = cairo_image_surface_get_data(image.surface);
  const int stride = cairo_image_surface_get_stride(image.surface);
  for (int x = 2; x < 148; ++x) {
    for (int y : {517, 518}) {
      const int a = data[y * stride + x * 4 + 3];
      const int red = data[y * stride + x * 4 + 2];
      if (a > 0 && red < a / 4) dark = true;
      if (a > 0 && red > a * 3 / 4) light = true;
    }
  }
  EXPECT_TRUE(dark);
  EXPECT_TRUE(light);

  HintImage columns(WebTouchPagingMode::long_, 250, 500);
  EXPECT_TRUE(columns.rowHasInk(250, 100, 110)); // right edge of the left column at x = 105
  EXPECT_TRUE(columns.rowHasInk(250, 140, 150)); // left edge of the right column at x = 145
  EXPECT_FALSE(columns.rowHasInk(250, 110, 140));
}

TEST(WebTouchPagingHint, DrawsNothingForEbookOrAnEmptyArea) {
  EXPECT_EQ(HintImage(WebTouchPagingMode::ebook, 400, 300).inkCount(), 0);
  EXPECT_EQ(HintImage(WebTouchPagingMode::left, 0, 300).inkCount(), 0);
  EXPECT_EQ(HintImage(WebTouchPagingMode::left, 300, 0).inkCount(), 0);
}

TEST(TalvoTouchPagingView, CardWidthFollowsTheSpace) {
  EXPECT_EQ(touchPagingCardWidth(400), 300);
  EXPECT_EQ(touchPagingCardWidth(320), 284);
  EXPECT_EQ(touchPagingCardWidth(36), 0);
  EXPECT_EQ(touchPagingCardWidth(20), 0);
}

struct Calls {
  std::vector<WebTouchPagingMode> selected;
  std::vector<bool> enabled;
  int dismissed = 0;
};

struct ShownPanel {
  Calls calls;
  TalvoTouchPagingView view;
  Gtk::Window window;
  explicit ShownPanel(bool isEnabled, WebTouchPagingMode mode)
      : view(
            isEnabled, mode, [this](bool on) { calls.enabled.push_back(on); },
            [this](WebTouchPagingMode m) { calls.selected.push_back(m); }, [this] { ++calls.dismissed; }) {
    window.set_default_size(400, 600);
    window.set_child(view);
    window.present();
    testsupport::spinUntil([&] { return view.layer().get_width() == 400 && view.layer().panelSize().width > 0; });
  }
  ~ShownPanel() { window.unset_child(); }
};

bool isMarked(TalvoTouchPagingView& view, WebTouchPagingMode mode) {
  return view.cell(mode).get_child()->has_css_class("talvo-touch-marked");
}

TEST(TalvoTouchPagingView, CellsSwitchAndOkReportThroughTheirHandlersOnly) {
  ShownPanel shown(false, WebTouchPagingMode::bottomLeftRight);
  auto& view = shown.view;
  EXPECT_EQ(view.layer().panelSize().width, 300 + 2 * 14);
  for (auto mode : allWebTouchPagingModes)
    EXPECT_EQ(isMarked(view, mode), mode == WebTouchPagingMode::bottomLeftRight) << toRaw(mode);
  EXPECT_EQ(view.cell(WebTouchPagingMode::left).get_name(), "touchPaging.mode.left");

  // Every cell, the marked one too, only selects; the panel stays.
  for (auto mode : allWebTouchPagingModes) click(view.cell(mode));
  EXPECT_EQ(shown.calls.selected,
            std::vector<WebTouchPagingMode>(allWebTouchPagingModes.begin(), allWebTouchPagingModes.end()));
  EXPECT_TRUE(shown.calls.enabled.empty());
  EXPECT_EQ(shown.calls.dismissed, 0);
  // The mark moves only when the owner passes the new layout.
  EXPECT_TRUE(isMarked(view, WebTouchPagingMode::bottomLeftRight));
  view.update(false, WebTouchPagingMode::ebook);
  EXPECT_TRUE(isMarked(view, WebTouchPagingMode::ebook));
  EXPECT_FALSE(isMarked(view, WebTouchPagingMode::bottomLeftRight));

  // A named switch for screen readers, like every other control of the panel.
  EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(view.enabledSwitch().gobj())),
            GTK_ACCESSIBLE_ROLE_SWITCH);
  EXPECT_EQ(testsupport::unnamedControls(view), std::vector<std::string>{});

  // The switch asks for the opposite of what it shows, and shows what it is given.
  click(view.enabledSwitch());
  EXPECT_EQ(shown.calls.enabled, std::vector<bool>{true});
  EXPECT_FALSE(view.enabledSwitch().isOn());
  view.update(true, WebTouchPagingMode::ebook);
  EXPECT_TRUE(view.enabledSwitch().isOn());
  click(view.enabledSwitch());
  EXPECT_EQ(shown.calls.enabled, (std::vector<bool>{true, false}));

  click(namedButton(view, "touchPaging.done"));
  EXPECT_EQ(shown.calls.dismissed, 1);
  EXPECT_TRUE(activateShortcut(view, "Escape"));
  EXPECT_EQ(shown.calls.dismissed, 2);
}

TEST(TalvoTouchPagingView, AClickBesideTheCardClosesOnTheCardNot) {
  ShownPanel shown(true, WebTouchPagingMode::left);
  auto& layer = shown.view.layer();
  const auto size = layer.panelSize();
  pressAt(layer, layer.get_width() / 2.0, (layer.get_height() - size.height) / 2.0 + size.height / 2.0);
  EXPECT_EQ(shown.calls.dismissed, 0);
  pressAt(layer, 4, 4);
  EXPECT_EQ(shown.calls.dismissed, 1);
  EXPECT_TRUE(shown.calls.selected.empty());
}

} // namespace
