// A curl page's picture cut into columns and blocks: a stretch drawn from its
// blocks shows every column of the page where it was, and nothing outside
// the stretch, at any pixel scale.
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <functional>
#include <vector>

#include "reader/surfaces/ReaderCurlPagePicture.h"
#include "runtime/GLibOwnership.h"

using reader::ReaderCurlPagePicture;

namespace {

constexpr int pagePoints = 400;
constexpr int pageRows = 4;
constexpr double columnPoints = 3;

// Each pixel column of the page has its own colour: red and green count it.
runtime::GObjectRef<GdkTexture> countingPage(int pixelWidth) {
  std::vector<guint8> data(static_cast<std::size_t>(pixelWidth * pageRows * 4));
  for (int y = 0; y < pageRows; ++y)
    for (int x = 0; x < pixelWidth; ++x) {
      auto* p = &data[static_cast<std::size_t>((y * pixelWidth + x) * 4)];
      p[0] = 0;                            // blue
      p[1] = static_cast<guint8>(x / 256); // green
      p[2] = static_cast<guint8>(x % 256); // red
      p[3] = 255;
    }
  const auto bytes = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(data.data(), data.size()));
  return runtime::GObjectRef<GdkTexture>::adopt(gdk_memory_texture_new(
      pixelWidth, pageRows, GDK_MEMORY_DEFAULT, bytes.get(), static_cast<gsize>(pixelWidth) * 4));
}

struct CairoRenderer {
  runtime::GObjectRef<GskRenderer> renderer = runtime::GObjectRef<GskRenderer>::adopt(gsk_cairo_renderer_new());
  CairoRenderer() { gsk_renderer_realize(renderer.get(), nullptr, nullptr); }
  ~CairoRenderer() { gsk_renderer_unrealize(renderer.get()); }

  // What `draw` draws, at `scale` pixels a point, as B, G, R, A rows.
  std::vector<guint8> pixels(int scale, const std::function<void(GtkSnapshot*)>& draw) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    const auto factor = static_cast<float>(scale);
    gtk_snapshot_scale(snapshot, factor, factor);
    draw(snapshot);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    const auto viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(pagePoints * scale), pageRows);
    auto texture = runtime::GObjectRef<GdkTexture>::adopt(gsk_renderer_render_texture(renderer.get(), node, &viewport));
    gsk_render_node_unref(node);
    std::vector<guint8> out(static_cast<std::size_t>(pagePoints * scale * pageRows * 4));
    gdk_texture_download(texture.get(), out.data(), static_cast<gsize>(pagePoints * scale * 4));
    return out;
  }
};

} // namespace

TEST(CurlPagePicture, AStretchDrawnFromBlocksShowsEachColumnInPlaceAndNothingBeside) {
  struct Case {
    int scale;
    double from;
    double to;
  };
  // Whole page, stretches across block edges (192 points), one inside a block.
  const Case cases[] = {{1, 0, pagePoints}, {1, 100, 300},   {1, 191, 385},
                        {2, 0, pagePoints}, {2, 150.5, 250}, {1, 10, 20}};
  CairoRenderer cairo;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.from << "..." << c.to);
    const int width = pagePoints * c.scale;
    ReaderCurlPagePicture picture(countingPage(width).get(), columnPoints, c.scale);
    const auto pixels =
        cairo.pixels(c.scale, [&](GtkSnapshot* snapshot) { picture.drawRange(snapshot, c.from, c.to); });
    for (int x = 0; x < width; ++x) {
      const auto* p = &pixels[static_cast<std::size_t>((pageRows / 2 * width + x) * 4)];
      const double point = (x + 0.5) / c.scale;
      if (point > c.from + 1 && point < c.to - 1) {
        ASSERT_EQ(p[2] + 256 * p[1], x) << "pixel " << x;
        ASSERT_EQ(p[3], 255) << "pixel " << x;
      } else if (point < c.from - 1 || point > c.to + 1) {
        ASSERT_EQ(p[3], 0) << "pixel " << x;
      }
    }
  }
}
