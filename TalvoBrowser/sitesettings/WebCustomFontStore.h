#pragma once
// The imported custom web font, kept in the data folder's "WebFonts".
#include <filesystem>
#include <optional>
#include <string>

struct WebCustomFontStore {
  static constexpr std::uintmax_t maximumBytes = 41'943'040;

  struct Resource {
    std::string data;
    std::string mimeType;
    bool operator==(const Resource&) const = default;
  };

  static std::filesystem::path folder();
  // The stored font when one file there is a font by its signature and size.
  static std::optional<Resource> currentResource();
  // Font MIME type by signature; none when the bytes are not a font.
  static std::optional<std::string> mimeType(std::string_view bytes);
};
