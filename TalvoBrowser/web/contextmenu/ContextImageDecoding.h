#pragma once
// Image bytes (any format gdk-pixbuf reads) to pixels. Any thread: no GTK.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

#include "Sorvane/GObjectRef.h"

// Null when the bytes are not an image gdk-pixbuf can read.
sorvane::GObjectRef<GdkPixbuf> decodeContextImage(std::string_view bytes);
