#pragma once
// The one custom web font the user imported: "current.<extension>" in the data
// folder's "WebFonts", named by the stored extension, with the name shown for
// it. Nothing is kept in memory; every call reads the folder and the defaults.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sitesettings/WebCustomFontError.h"

struct WebCustomFontStore {
  static constexpr const char* displayNameKey = "talvo.web-font-display-name";
  static constexpr const char* fileExtensionKey = "talvo.web-font-file-extension";
  static constexpr std::array<std::string_view, 4> supportedExtensions{"otf", "ttf", "woff", "woff2"};
  // 40 MiB: a file of exactly this size is taken.
  static constexpr std::uintmax_t maximumFileSize = 41'943'040;

  struct Resource {
    std::string data;
    std::string mimeType;
    bool operator==(const Resource&) const = default;
  };

  // What an import wrote; the keys are stored from it on the main thread.
  struct ImportedFile {
    std::string displayName;
    std::string fileExtension;
    bool operator==(const ImportedFile&) const = default;
  };

  static std::filesystem::path folder();
  static std::filesystem::path fontFilePath(std::string_view fileExtension);
  // The lower-cased extension of the file name when it is a supported one.
  static std::optional<std::string> supportedExtension(const std::filesystem::path& file);
  static std::string mimeType(std::string_view fileExtension);
  // otf and ttf: FreeType opens the bytes as a face; woff and woff2: their signature.
  static bool isValidFontData(std::string_view bytes, std::string_view fileExtension);

  // Reads, checks and atomically writes the picked file into the folder; no
  // defaults are touched, so it runs on a worker thread. A refused file
  // leaves the stored font as it was.
  static std::expected<ImportedFile, WebCustomFontError> copyFont(const std::filesystem::path& picked,
                                                                   const std::filesystem::path& destinationFolder);
  // The whole import: an unsupported name is refused at once, unread; the rest
  // runs on a worker and the keys are stored on the main thread before the
  // completion runs there.
  static void importFont(const std::filesystem::path& picked,
                         std::function<void(std::expected<void, WebCustomFontError>)> completion);

  // The stored font when its file is there, within the size and a font of its type.
  static std::optional<Resource> currentResource();
  // The stored name, only while currentResource() has a font.
  static std::optional<std::string> customFontDisplayName();
};
