/*
 * Passes image bytes to the size-limited decoder, setting only the pixel cap.
 */
#include "web/contextmenu/ContextImageDecoding.h"

#include "app/images/LimitedImageDecoding.h"

runtime::GObjectRef<GdkPixbuf> decodeContextImage(std::string_view bytes, std::uint64_t maximumPixels) {
  return decodeImageWithinLimit(bytes, ImageSizeLimit{.maximumPixels = maximumPixels});
}
