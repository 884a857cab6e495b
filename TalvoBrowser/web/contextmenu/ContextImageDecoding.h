#pragma once
// Image bytes (any format gdk-pixbuf reads) to pixels. Any thread: no GTK.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string_view>

#include "runtime/GLibOwnership.h"

// A few kilobytes of a page's image can claim billions of pixels; larger
// images are refused before their pixels are allocated.
constexpr std::uint64_t maximumContextImagePixels = 100'000'000;

// Null when the bytes are not an image gdk-pixbuf can read, or the image has
// more than maximumPixels pixels.
runtime::GObjectRef<GdkPixbuf> decodeContextImage(std::string_view bytes,
                                                  std::uint64_t maximumPixels = maximumContextImagePixels);
