// The import method sheet in both variants: rows, names, list heights, the
// card's width, and that each way out calls dismiss once and the card does not.
#include <gtest/gtest.h>

#include "reader/library/views/ReaderHomeImportMethodSheet.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"

namespace {

// One counter per action, so a test can tell a single call from none or a repeat.
struct Calls {
  int newDownload = 0, local = 0, wifi = 0, dismiss = 0;
};

// The lambdas hold a reference to the counters, which must therefore outlive the sheet. Leaving
// newDownload unset is what selects the bookshelf variant with two rows instead of three.
ReaderHomeImportMethodActions actionsFor(Calls& calls, bool downloads) {
  ReaderHomeImportMethodActions actions;
  if (downloads) actions.newDownload = [&calls] { ++calls.newDownload; };
  actions.localImport = [&calls] { ++calls.local; };
  actions.wifiTransfer = [&calls] { ++calls.wifi; };
  actions.dismiss = [&calls] { ++calls.dismiss; };
  return actions;
}

// Emits the signal directly, so no pointer event or layout is needed. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void click(Gtk::Widget& root, const std::string& name) {
  auto* button = testsupport::findWidget(root, name);
  ASSERT_NE(button, nullptr) << name;
  g_signal_emit_by_name(button->gobj(), "clicked");
}

} // namespace

// The results fit the window's width less 48, kept between 0 and 380: 300 gives 252, 500 would
// give 452 and is capped, and 40 would give -8 and becomes 0.
TEST(ReaderImportSheet, CardWidthFollowsTheWindow) {
  EXPECT_EQ(importSheetCardWidth(300), 252);
  EXPECT_EQ(importSheetCardWidth(500), 380);
  EXPECT_EQ(importSheetCardWidth(40), 0);
}

TEST(ReaderImportSheet, BothVariantsOfferTheirRowsUnderTheirNames) {
  for (const bool downloads : {false, true}) {
    SCOPED_TRACE(downloads ? "downloads" : "bookshelf");
    // Declared before the window, so it is destroyed after it and the callbacks' reference stays
    // valid.
    Calls calls;
    Gtk::Window window;
    window.set_default_size(600, 500);
    auto* sheet = Gtk::make_managed<ReaderHomeImportMethodSheet>(actionsFor(calls, downloads));
    window.set_child(*sheet);
    window.present();
    const std::string prefix = downloads ? "downloads.add." : "reader.homeImport.";
    EXPECT_EQ(sheet->rows().size(), downloads ? 3u : 2u);
    EXPECT_EQ(sheet->listMaximumHeight(), downloads ? 224 : 150);
    ASSERT_NE(testsupport::findWidget(*sheet, downloads ? "downloads.add.sheet" : "reader.homeImport.sheet"), nullptr);
    if (downloads) click(*sheet, "downloads.add.newTask");
    click(*sheet, prefix + "local");
    click(*sheet, prefix + "wifi");
    click(*sheet, prefix + "cancel");
    EXPECT_EQ(calls.newDownload, downloads ? 1 : 0);
    EXPECT_EQ(calls.local, 1);
    EXPECT_EQ(calls.wifi, 1);
    EXPECT_EQ(calls.dismiss, 1) << "a row does not dismiss by itself";

    // The panel has no size until the main loop has run a layout. The 600-wide window then gives
    // the full 380.
    TALVO_WAIT_UNTIL(sheet->layer().panelSize().width > 0);
    EXPECT_EQ(sheet->layer().panelSize().width, 380);
    window.unset_child();
  }
}

TEST(ReaderImportSheet, TheBackdropDismissesAndTheCardDoesNot) {
  Calls calls;
  Gtk::Window window;
  window.set_default_size(600, 500);
  auto* sheet = Gtk::make_managed<ReaderHomeImportMethodSheet>(actionsFor(calls, false));
  window.set_child(*sheet);
  window.present();
  TALVO_WAIT_UNTIL(sheet->layer().panelSize().width > 0 && sheet->layer().get_width() > 0);
  auto& layer = sheet->layer();
  const double centreX = layer.get_width() / 2.0, centreY = layer.get_height() / 2.0;
  // Confirms that the centre is on the card and the corner is not, since the two emissions below
  // rely on it.
  ASSERT_TRUE(layer.isOnPanel(centreX, centreY));
  ASSERT_FALSE(layer.isOnPanel(4, 4));
  // The backdrop's gesture is given a point over the card, so its handler must check the position
  // before dismissing.
  g_signal_emit_by_name(sheet->backdropGestureForTesting().gobj(), "released", 1, centreX, centreY);
  EXPECT_EQ(calls.dismiss, 0);
  // The coordinates pass through C varargs, which do not convert: a plain 4 would be read wrongly
  // as a double.
  g_signal_emit_by_name(sheet->backdropGestureForTesting().gobj(), "released", 1, 4.0, 4.0);
  EXPECT_EQ(calls.dismiss, 1);
  window.unset_child();
}

TEST(ReaderImportSheet, TheCardHidesWhatLiesBehindIt) {
  Calls calls;
  Gtk::Window window;
  window.set_default_size(600, 500);
  // Black behind the light card.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("window { background: black; }");
  window.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  auto* sheet = Gtk::make_managed<ReaderHomeImportMethodSheet>(actionsFor(calls, false));
  window.set_child(*sheet);
  window.present();
  auto* card = testsupport::findWidget(*sheet, "reader.homeImport.sheet");
  ASSERT_NE(card, nullptr);
  TALVO_WAIT_UNTIL(card->get_mapped() && card->get_height() > 0);
  ASSERT_TRUE(testsupport::waitForPaintedFrame(window));
  const int width = window.get_width(), height = window.get_height();
  auto paintable = Gtk::WidgetPaintable::create(window);
  auto snapshot = Gtk::Snapshot::create();
  paintable->snapshot(snapshot, width, height);
  // gtk_snapshot_free_to_node takes over a reference, so an extra one is added for it and the C++
  // wrapper keeps its own.
  GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
  ASSERT_NE(node, nullptr);
  const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
  GdkTexture* texture =
      gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window.gobj())), node, &viewport);
  // The download writes four bytes per pixel, row after row without padding.
  std::vector<guint8> pixels(std::size_t(width) * std::size_t(height) * 4);
  gdk_texture_download(texture, pixels.data(), std::size_t(width) * 4);
  g_object_unref(texture);
  gsk_render_node_unref(node);
  graphene_rect_t bounds{};
  // Bounds are taken relative to the window, so they match positions in the texture.
  ASSERT_TRUE(gtk_widget_compute_bounds(card->gobj(), GTK_WIDGET(window.gobj()), &bounds));
  // The card's own padding at its bottom middle: white, none of the black.
  const auto x = std::size_t(bounds.origin.x + bounds.size.width / 2);
  const auto y = std::size_t(bounds.origin.y + bounds.size.height - 5);
  const auto* pixel = &pixels[(y * std::size_t(width) + x) * 4];
  // A see-through card would darken here: white at 95% opacity over black gives about 242, below
  // the 250 required. The fourth byte, alpha, is left out.
  for (int channel = 0; channel < 3; ++channel) EXPECT_GE(int(pixel[channel]), 250) << channel;
}
