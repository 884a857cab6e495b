// libFuzzer harness for image bytes from outside under the limits we decode
// them with: any bytes through the size guard (with a limit the first byte
// picks), as a page's "data:" image address (context menu and EPUB export),
// as a site icon and as an image packaged into an EPUB. Aborts on a broken
// promise:
// - a decoded image is within the limit it was decoded under;
// - a packaged image keeps its bytes exactly, within the size limit, with a
//   known type and extension.
#include "fuzz/FuzzCheck.h"
#include "app/images/LimitedImageDecoding.h"
#include "export/epub/TalvoEPUBImageLoader.h"
#include "home/HomeFaviconStore.h"
#include "web/contextmenu/ContextMenuAddresses.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr ImageSizeLimit limits[] = {
    {}, {.maximumSide = 16}, {.maximumSide = 4096}, {.maximumPixels = 1000}, {.maximumSide = 64, .maximumPixels = 100}};

void decodeUnder(std::string_view bytes, ImageSizeLimit limit) {
  const auto pixbuf = decodeImageWithinLimit(bytes, limit);
  if (!pixbuf) return;
  fuzzCheck(limit.allows(gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get())),
        "decoded image within its limit");
}

void package(std::string bytes, const foundation::URL& source) {
  const std::string copy = bytes;
  const auto resource = TalvoEPUBImageLoader::makeResource(std::move(bytes), source);
  if (!resource) return;
  fuzzCheck(resource->data == copy, "packaged bytes unchanged");
  fuzzCheck(resource->data.size() <= TalvoEPUBImageLoader::maximumImageBytes, "packaged image within the limit");
  fuzzCheck(!resource->mediaType.empty() && !resource->fileExtension.empty(), "packaged image has a type");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const ImageSizeLimit limit = limits[data[0] % std::size(limits)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  static const auto page = *foundation::URL::parse("https://fuzz.test/image");

  decodeUnder(rest, limit);
  (void)HomeFaviconStore::isDecodableImage(rest);
  package(std::string(rest), page);

  // The same bytes as the text of a data: address.
  const std::string address = rest.starts_with("data:") ? std::string(rest) : "data:image/png;base64," + std::string(rest);
  if (const auto bytes = decodeImageDataURL(address)) decodeUnder(*bytes, limit);
  if (const auto url = foundation::URL::parse(address))
    if (const auto bytes = TalvoEPUBImageLoader::decodeDataURL(*url)) package(*bytes, *url);
  return 0;
}
