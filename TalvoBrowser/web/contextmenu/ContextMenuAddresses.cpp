#include "web/contextmenu/ContextMenuAddresses.h"

#include <glib.h>

#include <array>
#include <filesystem>

#include "foundation/PercentEncoding.h"
#include "foundation/URLComponents.h"
#include "foundation/UUID.h"

namespace {

constexpr std::string_view reverseSearchBase = "https://lens.google.com";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard alphabet with padding; white space or any other character fails.
std::optional<std::string> decodeStrictBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t start = 0; start < text.size(); start += 4) {
    const bool last = start + 4 == text.size();
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[start + i];
      if (last && c == '=' && i >= 4 - padding) {
        values[i] = 0;
        continue;
      }
      values[i] = base64Value(c);
      if (values[i] < 0) return std::nullopt;
    }
    const unsigned group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (!last || padding < 2) bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (!last || padding < 1) bytes.push_back(static_cast<char>(group & 0xFF));
  }
  return bytes;
}

std::string asciiLowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = g_ascii_tolower(c);
  return lowered;
}

} // namespace

std::optional<std::string> decodeImageDataURL(std::string_view absoluteURL) {
  const std::size_t comma = absoluteURL.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string header = asciiLowercase(absoluteURL.substr(0, comma));
  if (!header.starts_with("data:image/")) return std::nullopt;
  const std::string_view payload = absoluteURL.substr(comma + 1);
  if (header.find(";base64") != std::string::npos) return decodeStrictBase64(payload);
  return foundation::percentDecode(payload);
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
  const std::string name = "Talvo-" + foundation::UUID::random().uuidString() + "." + std::string(extension);
  return foundation::URL::fileURL((std::filesystem::path(g_get_tmp_dir()) / name).string());
}
