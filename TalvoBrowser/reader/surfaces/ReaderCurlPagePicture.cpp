/*
 * Downloads a page texture once into a single buffer, then cuts column and block textures from it
 * on demand, each kept in its slot after the first request. drawRange covers flat stretches with
 * blocks, while bent strips take single columns. handToRenderer creates and draws the same
 * textures ahead of time, so a later draw finds the identical objects already uploaded.
 */
#include "reader/surfaces/ReaderCurlPagePicture.h"

#include <algorithm>
#include <cmath>

#include "runtime/GLibOwnership.h"

namespace reader {

namespace {

graphene_rect_t pointRect(double x, double y, double w, double h) {
  return GRAPHENE_RECT_INIT(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

} // namespace

ReaderCurlPagePicture::ReaderCurlPagePicture(GdkTexture* texture, double columnPoints, int scale)
    : pixelWidth(gdk_texture_get_width(texture)), pixelHeight(gdk_texture_get_height(texture)),
      columnPixels(std::max(static_cast<int>(std::lround(columnPoints * scale)), 1)), scale(scale),
      columnWidth(columnPoints) {
  stride = static_cast<gsize>(pixelWidth) * 4;
  // Downloaded straight into the buffer the textures share.
  auto* data = static_cast<guint8*>(g_malloc(stride * static_cast<gsize>(pixelHeight)));
  gdk_texture_download(texture, data, stride);
  pixels = Glib::wrap(g_bytes_new_take(data, stride * static_cast<gsize>(pixelHeight)));
  // Both counts round up: 1000 pixels in columns of 3 give 334 columns and 6 blocks, the last
  // block holding the 40 pixels left after five of 192.
  const long count = (pixelWidth + columnPixels - 1) / columnPixels;
  columns.resize(static_cast<std::size_t>(count));
  blocks.resize(static_cast<std::size_t>((count + blockColumns - 1) / blockColumns));
}

std::pair<int, int> ReaderCurlPagePicture::pixelSpan(long k, long count) const {
  constexpr int padding = 1;
  // With columns of 4 pixels, column 2 spans pixels 7 to 12, its own four and one each side;
  // column 0 has no left neighbour and starts at 0.
  const int x = std::max(static_cast<int>(k) * columnPixels - padding, 0);
  const int end = std::min(static_cast<int>(k + count) * columnPixels + padding, pixelWidth);
  return {x, end - x};
}

graphene_rect_t ReaderCurlPagePicture::spanBounds(long k, long count) const {
  const auto [x, w] = pixelSpan(k, count);
  return pointRect(static_cast<double>(x) / scale, 0, static_cast<double>(w) / scale, pointHeight());
}

graphene_rect_t ReaderCurlPagePicture::columnBounds(long k) const { return spanBounds(k, 1); }

GdkTexture* ReaderCurlPagePicture::slice(std::vector<Glib::RefPtr<Gdk::Texture>>& slots, long index,
                                         long columnsPerSlice) {
  auto& slot = slots[static_cast<std::size_t>(index)];
  if (!slot) {
    const auto [x, w] = pixelSpan(index * columnsPerSlice, columnsPerSlice);
    // The last row ends after its w pixels: a whole stride there would run past the shared buffer
    // for a slice that doesn't start at x = 0.
    const gsize size = stride * static_cast<gsize>(pixelHeight - 1) + static_cast<gsize>(w) * 4;
    const auto part =
        runtime::GObjectRef<GBytes>::adopt(g_bytes_new_from_bytes(pixels->gobj(), static_cast<gsize>(x) * 4, size));
    slot = Glib::wrap(gdk_memory_texture_new(w, pixelHeight, GDK_MEMORY_DEFAULT, part.get(), stride));
  }
  return slot->gobj();
}

GdkTexture* ReaderCurlPagePicture::column(long k) { return slice(columns, k, 1); }

GdkTexture* ReaderCurlPagePicture::block(long b) { return slice(blocks, b, blockColumns); }

GdkTexture* ReaderCurlPagePicture::texture(std::size_t index) {
  // Blocks come first: with 6 blocks, index 6 is column 0.
  if (index < blocks.size()) return block(static_cast<long>(index));
  return column(static_cast<long>(index - blocks.size()));
}

void ReaderCurlPagePicture::drawRange(GtkSnapshot* snapshot, double from, double to, double bleed) {
  if (!(to > from)) return;
  const auto clip = pointRect(from - bleed, 0, to - from + 2 * bleed, pointHeight());
  gtk_snapshot_push_clip(snapshot, &clip);
  const double blockWidth = columnWidth * blockColumns;
  // With columns of 2 points a block covers 128, so the range 100 to 300 without bleed draws
  // blocks 0 to 2, and the clip trims the excess.
  const long first = std::max(0L, static_cast<long>(std::floor((from - bleed) / blockWidth)));
  const long last =
      std::min(static_cast<long>(blocks.size()) - 1, static_cast<long>(std::floor((to + bleed) / blockWidth)));
  for (long b = first; b <= last; ++b) {
    const auto box = spanBounds(b * blockColumns, blockColumns);
    gtk_snapshot_append_texture(snapshot, block(b), &box);
  }
  gtk_snapshot_pop(snapshot);
}

std::size_t ReaderCurlPagePicture::handToRenderer(GskRenderer* renderer, std::size_t first, std::size_t count) {
  const std::size_t end = std::min(first + count, textureCount());
  // Without a renderer the index still advances, so a caller stepping through by the result comes
  // to an end.
  if (!renderer || first >= end) return end;
  // Each texture drawn into the same single pixel: the renderer uploads it
  // whole and keeps it for as long as the texture lives.
  const auto pixel = pointRect(0, 0, 1, 1);
  std::vector<GskRenderNode*> nodes;
  nodes.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) nodes.push_back(gsk_texture_node_new(texture(i), &pixel));
  GskRenderNode* all = gsk_container_node_new(nodes.data(), static_cast<guint>(nodes.size()));
  // The container holds its own references, so these can go.
  for (auto* node : nodes) gsk_render_node_unref(node);
  // The rendered pixel itself is dropped at once; only the upload was wanted.
  runtime::GObjectRef<GdkTexture>::adopt(gsk_renderer_render_texture(renderer, all, &pixel));
  gsk_render_node_unref(all);
  return end;
}

} // namespace reader
