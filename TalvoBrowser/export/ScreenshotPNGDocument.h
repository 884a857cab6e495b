#pragma once
// A PNG file's bytes for Save As: only bytes that begin with the PNG
// signature are taken, nothing beyond it is tested.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

enum class ScreenshotDocumentError {
  corruptFile, // not a PNG
  fileFailure, // the file could not be read or written
};

// What the user sees, in the app language.
std::string errorDescription(ScreenshotDocumentError error);

struct ScreenshotPNGDocument {
  static constexpr std::string_view signature{"\x89PNG\r\n\x1a\n", 8};

  std::string data;

  static std::expected<ScreenshotPNGDocument, ScreenshotDocumentError> fromData(std::string data);
  // Any thread.
  static std::expected<ScreenshotPNGDocument, ScreenshotDocumentError> read(const std::filesystem::path& file);
  // The bytes unchanged, atomically.
  std::expected<void, ScreenshotDocumentError> write(const std::filesystem::path& file) const;
};
