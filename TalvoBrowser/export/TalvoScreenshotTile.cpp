/*
 * Stitches the captured slices of a page into a single image surface.
 */
#include "export/TalvoScreenshotTile.h"

#include <cairomm/context.h>

Cairo::RefPtr<Cairo::ImageSurface> composeScreenshotTiles(const std::vector<TalvoScreenshotTile>& tiles, int width,
                                                          int height) {
  auto output = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, width, height);
  auto context = Cairo::Context::create(output);
  context->set_source_rgb(1, 1, 1);
  context->paint();
  // Set only after the white ground is painted; SOURCE replaces the pixels below instead of
  // blending with them.
  context->set_operator(Cairo::Context::Operator::SOURCE);
  for (const auto& tile : tiles) {
    // The offset matches the rectangle's corner, so each tile is filled from its own first pixel.
    context->set_source(tile.image, 0, tile.top);
    context->rectangle(0, tile.top, tile.image->get_width(), tile.image->get_height());
    context->fill();
  }
  output->flush();
  return output;
}
