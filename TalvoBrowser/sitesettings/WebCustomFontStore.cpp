#include "sitesettings/WebCustomFontStore.h"

#include <system_error>
#include <vector>

#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"

std::filesystem::path WebCustomFontStore::folder() { return runtime::AppFolders::data() / "WebFonts"; }

std::optional<std::string> WebCustomFontStore::mimeType(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const auto head = bytes.substr(0, 4);
  if (head == std::string_view("\x00\x01\x00\x00", 4) || head == "true") return "font/ttf";
  if (head == "OTTO") return "font/otf";
  if (head == "wOFF") return "font/woff";
  if (head == "wOF2") return "font/woff2";
  return std::nullopt;
}

std::optional<WebCustomFontStore::Resource> WebCustomFontStore::currentResource() {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), error))
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    auto bytes = runtime::readWholeFile(file, maximumBytes);
    if (!bytes) continue;
    if (auto type = mimeType(*bytes)) return Resource{std::move(*bytes), *type};
  }
  return std::nullopt;
}
