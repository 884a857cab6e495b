/*
 * Turns addresses and scanned text into image bytes or new addresses by string and URL work alone,
 * without loading a page or writing a file. The functions share no state, and input that cannot be
 * used comes back as an empty optional.
 */
#include "web/contextmenu/ContextMenuAddresses.h"

#include <glib.h>

#include <filesystem>

#include "foundation/AsciiText.h"
#include "foundation/Base64.h"
#include "foundation/PercentEncoding.h"
#include "foundation/URLComponents.h"
#include "foundation/UUID.h"

namespace {

constexpr std::string_view reverseSearchBase = "https://lens.google.com";

} // namespace

std::optional<std::string> decodeImageDataURL(std::string_view absoluteURL) {
  const std::size_t comma = absoluteURL.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // Only the header is lowercased, so "DATA:Image/PNG;BASE64" is accepted while the payload, where
  // Base64 tells upper from lower case, stays as it is.
  const std::string header = foundation::asciiLowercased(absoluteURL.substr(0, comma));
  if (!header.starts_with("data:image/")) return std::nullopt;
  const std::string_view payload = absoluteURL.substr(comma + 1);
  if (header.find(";base64") != std::string::npos) return foundation::strictBase64Decode(payload);
  return foundation::percentDecodeBytes(payload);
}

std::optional<foundation::URL> reverseImageSearchURL(const foundation::URL& image) {
  auto components = foundation::URLComponents::parse(reverseSearchBase);
  if (!components) return std::nullopt;
  components->setPath("/uploadbyurl");
  components->setQueryItems(std::vector<foundation::URLQueryItem>{{"url", image.string()}});
  return components->url();
}

std::optional<foundation::URL> webURLFromScannedText(std::string_view text) {
  if (auto url = foundation::URL::parse(text); url && url->scheme()) return url;
  return foundation::URL::parse("https://" + std::string(text));
}

foundation::URL temporaryFileURL(std::string_view extension) {
  // The random UUID keeps two saves at the same time from sharing a file.
  const std::string name = "Talvo-" + foundation::UUID::random().uuidString() + "." + std::string(extension);
  return foundation::URL::fileURL((std::filesystem::path(g_get_tmp_dir()) / name).string());
}
