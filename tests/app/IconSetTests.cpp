/*
 * Checks the icon set in two ways: the names must be unique and map back to their assets, and the
 * drawings must show up when rendered. The widget tests put icons in a presented window, wait
 * until they have a size, render them off screen into bytes and count or compare pixels there.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <set>

#include "app/icons/TalvoIcon.h"
#include "app/icons/TalvoIconAsset.h"

namespace {

TEST(IconSet, AssetNamesFollowTheNamingRuleAndMapBack) {
  const auto all = allTalvoIconAssets();
  ASSERT_EQ(all.size(), 123u);
  // A set drops duplicates, so equal sizes below mean that no two assets share a name.
  std::set<std::string_view> names;
  for (auto asset : all) {
    EXPECT_EQ(talvoIconAssetFromRaw(toRaw(asset)), asset) << toRaw(asset);
    names.insert(toRaw(asset));
  }
  EXPECT_EQ(names.size(), all.size());
  EXPECT_EQ(toRaw(TalvoIconAsset::readerPageMarginLarge), "tq_ic_reader_page_margin_large");
  EXPECT_EQ(toRaw(TalvoIconAsset::schemeURL), "tq_ic_scheme_url");
  EXPECT_EQ(toRaw(TalvoIconAsset::gTranslate), "material_ic_g_translate");
  EXPECT_EQ(toRaw(TalvoIconAsset::skipBack15), "tq_ic_skip_back_15");
  EXPECT_EQ(toRaw(TalvoIconAsset::vConsole), "tq_ic_vconsole");
  EXPECT_EQ(toRaw(TalvoIconAsset::closeTab), "material_ic_cancel_presentation");
  EXPECT_EQ(toRaw(TalvoIconAsset::touchMiddleLeftRight), "ic_touch_middle_left_right");
  EXPECT_EQ(toRaw(TalvoIconAsset::delete_), "tq_ic_delete");
  // Near misses of real names and the empty name must map to nothing, so the lookup is exact.
  EXPECT_FALSE(talvoIconAssetFromRaw("tq_ic_skip_back15"));
  EXPECT_FALSE(talvoIconAssetFromRaw("tq_ic_v_console"));
  EXPECT_FALSE(talvoIconAssetFromRaw(""));
}

// Every icon has a drawing on this desktop and it is not blank.
TEST(IconSet, EveryIconResolvesToAVisibleShape) {
  for (auto asset : allTalvoIconAssets()) {
    auto shape = TalvoIcon::mask(asset, 24);
    ASSERT_TRUE(shape) << toRaw(asset) << " has no drawing";
    ASSERT_TRUE(shape->get_has_alpha()) << toRaw(asset);
    const guint8* pixels = shape->get_pixels();
    size_t covered = 0;
    for (int y = 0; y < shape->get_height(); ++y) {
      for (int x = 0; x < shape->get_width(); ++x) {
        // The alpha byte is the fourth of a pixel, which is why the alpha channel is asserted
        // first. Rows are stepped by the rowstride, since they may be padded beyond the width.
        if (pixels[y * shape->get_rowstride() + x * shape->get_n_channels() + 3] > 128) ++covered;
      }
    }
    EXPECT_GT(covered, 10u) << toRaw(asset) << " draws nothing";
  }
}

// Renders a widget into RGBA bytes (premultiplied BGRA as GDK downloads them).
std::vector<guint8> render(Gtk::Widget& widget, int width, int height) {
  auto paintable = Gtk::WidgetPaintable::create(widget);
  auto snapshot = Gtk::Snapshot::create();
  paintable->snapshot(snapshot, width, height);
  // This call consumes a reference to the snapshot, while the C++ wrapper still holds its own, so
  // an extra one is taken.
  auto node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
  std::vector<guint8> pixels(static_cast<size_t>(width * height * 4), 0);
  // GTK gives no node when nothing was drawn; the result is then a fully transparent picture of
  // the right size.
  if (!node) return pixels;
  // The Cairo renderer can be realized without a surface. It has to be unrealized before its last
  // reference is dropped.
  GskRenderer* renderer = gsk_cairo_renderer_new();
  gsk_renderer_realize(renderer, nullptr, nullptr);
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
  gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
  g_object_unref(texture);
  gsk_renderer_unrealize(renderer);
  g_object_unref(renderer);
  gsk_render_node_unref(node);
  return pixels;
}

TEST(IconSet, TheWidgetsForegroundColourFillsTheShapeCentredInAWideFrame) {
  Gtk::Window window;
  Gtk::Box box;
  TalvoIcon red(TalvoIconAsset::close, 24);
  red.set_size_request(48, 24);
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("#red { color: rgb(255,0,0); } #blue { color: rgb(0,0,255); }");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  red.set_name("red");
  TalvoIcon blue(TalvoIconAsset::close, 24);
  blue.set_name("blue");
  box.append(red);
  box.append(blue);
  window.set_child(box);
  window.present();
  while (red.get_width() == 0) g_main_context_iteration(nullptr, TRUE);
  // The column ranges below are worked out for a width of 48, so another width would make them
  // meaningless.
  ASSERT_EQ(red.get_width(), 48);

  auto countColour = [](const std::vector<guint8>& pixels, int width, int fromX, int toX, bool wantRed) {
    size_t count = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      // Four bytes make a pixel, so byte 200 is pixel 50, which in a frame 48 wide lies in column
      // 2. Columns count from fromX up to but not including toX.
      const int x = static_cast<int>((i / 4) % static_cast<size_t>(width));
      if (x < fromX || x >= toX || pixels[i + 3] < 128) continue;
      // Blue is the first byte and red the third. Pixels less than about half covered were skipped
      // above, so soft edges do not count.
      const guint8 b = pixels[i], r = pixels[i + 2];
      if (wantRed ? (r > 200 && b < 60) : (b > 200 && r < 60)) ++count;
    }
    return count;
  };
  const auto redPixels = render(red, 48, 24);
  // The 24×24 shape sits in the middle 24 columns of the 48-wide frame.
  EXPECT_GT(countColour(redPixels, 48, 12, 36, true), 10u);
  // The shape may cover columns 12 to 35; the two columns next to it on either side are left
  // unchecked.
  EXPECT_EQ(countColour(redPixels, 48, 0, 10, true), 0u);
  EXPECT_EQ(countColour(redPixels, 48, 38, 48, true), 0u);
  const auto bluePixels = render(blue, 24, 24);
  EXPECT_GT(countColour(bluePixels, 24, 0, 24, false), 10u);
  window.close();
}

TEST(IconSet, AMirroredIconIsTheSameShapeFlippedLeftToRight) {
  Gtk::Window window;
  Gtk::Box box;
  TalvoIcon plain(TalvoIconAsset::back, 24), mirrored(TalvoIconAsset::back, 24);
  mirrored.setMirrored(true);
  box.append(plain);
  box.append(mirrored);
  window.set_child(box);
  window.present();
  while (mirrored.get_width() == 0) g_main_context_iteration(nullptr, TRUE);
  const auto coverage = [](const std::vector<guint8>& pixels, int x, int y) { return pixels[(y * 24 + x) * 4 + 3]; };
  const auto left = render(plain, 24, 24), right = render(mirrored, 24, 24);
  int covered = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      covered += coverage(left, x, y) > 128;
      // Column x is compared with column 23 - x, so 0 with 23 and 11 with 12. A difference of 2 in
      // alpha is allowed.
      EXPECT_NEAR(coverage(left, x, y), coverage(right, 23 - x, y), 2) << x << "," << y;
    }
  // Two blank pictures would pass the comparison above, so some pixels must really be covered.
  EXPECT_GT(covered, 10);
  EXPECT_NE(left, right) << "the back arrow is not symmetric: flipped, it differs";
  window.close();
}

} // namespace
