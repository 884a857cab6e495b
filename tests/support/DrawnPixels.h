#pragma once
// A widget as its window's renderer draws it: the pixels a test reads to see
// what a person sees.
#include <gtkmm.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace testsupport {

// A widget as its window's renderer draws it, as opaque ARGB32 words.
struct DrawnPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;

  // The pixel's native-order ARGB32 word.
  std::uint32_t wordAt(int x, int y) const {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4, 4);
    return word;
  }

  // 0 to 255, from cairo's native-order ARGB32 (B, G, R, A on little-endian machines).
  int luminance(int x, int y) const {
    const std::uint32_t word = wordAt(x, y);
    const int r = (word >> 16) & 0xFF;
    const int g = (word >> 8) & 0xFF;
    const int b = word & 0xFF;
    return (r * 299 + g * 587 + b * 114) / 1000;
  }
  // Coverage, 0 (nothing drawn) to 255 (opaque).
  int alpha(int x, int y) const {
    const std::uint32_t word = wordAt(x, y);
    return static_cast<int>(word >> 24);
  }
  // Red, green and blue, 0 to 255.
  std::array<int, 3> rgb(int x, int y) const {
    const std::uint32_t word = wordAt(x, y);
    return {static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF)};
  }
};

// By the given renderer, or by the window's own.
inline std::optional<DrawnPixels> drawn(Gtk::Widget& widget, GskRenderer* by = nullptr) {
  auto* native = widget.get_native();
  if (!native || widget.get_width() <= 0 || widget.get_height() <= 0) return std::nullopt;
  GskRenderer* renderer = by ? by : gtk_native_get_renderer(native->gobj());
  if (!renderer) return std::nullopt;
  GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, widget.get_width(), widget.get_height());
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  g_object_unref(paintable);
  if (!node) return std::nullopt;
  const graphene_rect_t viewport =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(widget.get_width()), static_cast<float>(widget.get_height()));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
  gsk_render_node_unref(node);
  if (!texture) return std::nullopt;
  DrawnPixels pixels{gdk_texture_get_width(texture), gdk_texture_get_height(texture), {}};
  pixels.bytes.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 4);
  gdk_texture_download(texture, pixels.bytes.data(), static_cast<std::size_t>(pixels.width) * 4);
  g_object_unref(texture);
  return pixels;
}

// As GTK's cairo renderer draws it: the one the program picks where GL would be software only.
inline std::optional<DrawnPixels> drawnByCairo(Gtk::Widget& widget) {
  GskRenderer* renderer = gsk_cairo_renderer_new();
  std::optional<DrawnPixels> pixels;
  if (gsk_renderer_realize(renderer, nullptr, nullptr)) {
    pixels = drawn(widget, renderer);
    gsk_renderer_unrealize(renderer);
  }
  g_object_unref(renderer);
  return pixels;
}

} // namespace testsupport
