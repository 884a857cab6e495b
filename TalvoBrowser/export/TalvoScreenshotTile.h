#pragma once
// One captured slice of a full-page screenshot, already at output width, and
// where it goes in the stitched image (output pixels from the top).
#include <cairomm/surface.h>

#include <vector>

struct TalvoScreenshotTile {
  Cairo::RefPtr<Cairo::ImageSurface> image;
  int top = 0;
};

// Every tile in list order at the left edge and its top, copied (a later tile
// covers an earlier one); what no tile covers is white. Opaque, scale 1.
Cairo::RefPtr<Cairo::ImageSurface> composeScreenshotTiles(const std::vector<TalvoScreenshotTile>& tiles, int width,
                                                          int height);
