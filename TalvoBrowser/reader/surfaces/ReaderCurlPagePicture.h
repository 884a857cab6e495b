#pragma once
// A page's picture for the curl, cut into textures that share one copy of its
// pixels: columns of the strip width for the bent strips (a strip draws only
// its own column, so a frame copies each pixel of the page about once) and
// blocks of many columns for what lies flat, so a flat stretch is a handful
// of draws instead of one per column. The textures can be handed to the
// renderer ahead of a turn, a few at a time, so its first frame uploads none.
#include <gtkmm.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace reader {

class ReaderCurlPagePicture {
public:
  static constexpr long blockColumns = 64;

  // Reads the texture's pixels once; columns are `columnPoints` wide at `scale` pixels a point.
  ReaderCurlPagePicture(GdkTexture* texture, double columnPoints, int scale);

  long columnCount() const { return static_cast<long>(columns.size()); }
  double pointHeight() const { return static_cast<double>(pixelHeight) / scale; }
  // The column's place on the page, in points, with one pixel of its
  // neighbours each side: a strip at a fractional place then blends with
  // real page pixels at its edges, not with nothing.
  graphene_rect_t columnBounds(long k) const;
  GdkTexture* column(long k);

  // Draws the page's [from, to) in place from blocks, clipped to that range
  // widened by `bleed` each side.
  void drawRange(GtkSnapshot* snapshot, double from, double to, double bleed = 0);

  // Every column and block, in a fixed order; the renderer gets them from `first` on.
  std::size_t textureCount() const { return columns.size() + blocks.size(); }
  // Hands up to `count` textures from `first` on to the renderer; the index after the last one handed.
  std::size_t handToRenderer(GskRenderer* renderer, std::size_t first, std::size_t count);

private:
  // Pixel columns [x, x + width) of `columnCount` columns from column `k`, padded.
  std::pair<int, int> pixelSpan(long k, long columnCount) const;
  graphene_rect_t spanBounds(long k, long columnCount) const;
  GdkTexture* slice(std::vector<Glib::RefPtr<Gdk::Texture>>& slots, long index, long columnsPerSlice);
  GdkTexture* block(long b);
  GdkTexture* texture(std::size_t index);

  int pixelWidth;
  int pixelHeight;
  int columnPixels;
  int scale;
  double columnWidth;
  gsize stride = 0;
  Glib::RefPtr<Glib::Bytes> pixels;
  std::vector<Glib::RefPtr<Gdk::Texture>> columns;
  std::vector<Glib::RefPtr<Gdk::Texture>> blocks;
};

} // namespace reader
