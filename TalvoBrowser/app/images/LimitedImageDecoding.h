#pragma once
// One guard for every image we decode from outside bytes: a few bytes can
// claim a canvas of billions of pixels, so the size in the image's header is
// checked before any pixel is allocated or decoded. Any thread: no GTK.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string_view>

#include "runtime/GLibOwnership.h"

struct ImageSizeLimit {
  int maximumSide = 0;             // longest allowed width or height; 0: no limit
  std::uint64_t maximumPixels = 0; // largest allowed width × height; 0: no limit

  bool allows(int width, int height) const;
};

// The decoded image, or null when the bytes hold no image gdk-pixbuf reads or
// its declared size is outside the limit (refused from the header alone).
runtime::GObjectRef<GdkPixbuf> decodeImageWithinLimit(std::string_view bytes, ImageSizeLimit limit);

// The same, saying whether nothing came because of the size its header declared.
struct LimitedImage {
  runtime::GObjectRef<GdkPixbuf> image;
  bool overLimit = false;
};
LimitedImage decodeImageTellingLimit(std::string_view bytes, ImageSizeLimit limit);
