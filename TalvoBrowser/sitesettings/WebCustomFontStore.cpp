/*
 * Copies a picked font file into the app's data folder and reads it back as bytes with a MIME
 * type. An import goes through a name check, a size-limited read, a content check and an atomic
 * write, and only after the write are the two defaults keys set. Reading back starts from the
 * stored extension, which chooses the file, and repeats the size and content checks. The folder
 * and the defaults are the only state the two directions share.
 */
#include "sitesettings/WebCustomFontStore.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "foundation/AsciiText.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"

namespace {

bool parsesAsFace(std::string_view bytes) {
  if (bytes.empty()) return false;
  // A library object must not be used by two threads at once, and this check runs on the import
  // worker as well as for readers, so each call opens its own.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  const bool parsed = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                         static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
  // The face goes before its library, because FT_Done_FreeType also destroys faces still open in
  // it. FreeType reads the caller's bytes in place, so they must outlive the face.
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return parsed;
}

} // namespace

std::filesystem::path WebCustomFontStore::folder() { return runtime::AppFolders::data() / "WebFonts"; }

std::filesystem::path WebCustomFontStore::fontFilePath(std::string_view fileExtension) {
  return folder() / ("current." + std::string(fileExtension));
}

std::optional<std::string> WebCustomFontStore::supportedExtension(const std::filesystem::path& file) {
  // "Font.TTF" gives ".TTF" here and "ttf" in the end. A file named just ".ttf" has no extension
  // by the path rules, and "font." leaves an empty text that is not in the list, so both give
  // none.
  auto extension = file.extension().string();
  if (extension.empty()) return std::nullopt;
  extension = foundation::asciiLowercased(extension.substr(1));
  if (std::find(supportedExtensions.begin(), supportedExtensions.end(), extension) == supportedExtensions.end())
    return std::nullopt;
  return extension;
}

std::string WebCustomFontStore::mimeType(std::string_view fileExtension) {
  if (fileExtension == "otf") return "font/otf";
  if (fileExtension == "ttf") return "font/ttf";
  if (fileExtension == "woff") return "font/woff";
  if (fileExtension == "woff2") return "font/woff2";
  return "application/octet-stream";
}

bool WebCustomFontStore::isValidFontData(std::string_view bytes, std::string_view fileExtension) {
  if (fileExtension == "otf" || fileExtension == "ttf") return parsesAsFace(bytes);
  if (fileExtension == "woff") return bytes.starts_with("wOFF");
  if (fileExtension == "woff2") return bytes.starts_with("wOF2");
  return false;
}

std::expected<WebCustomFontStore::ImportedFile, WebCustomFontError>
WebCustomFontStore::copyFont(const std::filesystem::path& picked, const std::filesystem::path& destinationFolder) {
  const auto extension = supportedExtension(picked);
  if (!extension) return std::unexpected(WebCustomFontError::unsupportedType);
  auto bytes = runtime::readWholeFile(picked, maximumFileSize);
  if (!bytes) {
    if (bytes.error() == runtime::FileError::tooLarge) return std::unexpected(WebCustomFontError::fileTooLarge);
    return std::unexpected(WebCustomFontError::readFailed);
  }
  // The content must fit the name: WOFF2 bytes in a file called "a.woff" begin with "wOF2" and are
  // refused. This has to come before the write, which replaces a stored font of the same
  // extension.
  if (!isValidFontData(*bytes, *extension)) return std::unexpected(WebCustomFontError::invalidFont);
  if (!runtime::writeFileAtomically(destinationFolder / ("current." + *extension), *bytes))
    return std::unexpected(WebCustomFontError::writeFailed);
  // Only the last extension is cut off: "Sans.v2.ttf" is shown as "Sans.v2".
  return ImportedFile{picked.stem().string(), *extension};
}

void WebCustomFontStore::importFont(const std::filesystem::path& picked,
                                    std::function<void(std::expected<void, WebCustomFontError>)> completion) {
  if (!supportedExtension(picked)) {
    // Here the completion runs before importFont returns; on the other path it runs later, so
    // callers must cope with both.
    completion(std::unexpected(WebCustomFontError::unsupportedType));
    return;
  }
  runtime::runInBackground([picked, destination = folder()] { return copyFont(picked, destination); },
                           [completion = std::move(completion)](std::expected<ImportedFile, WebCustomFontError> result) {
                             if (!result) return completion(std::unexpected(result.error()));
                             // The keys follow the file, so a failed write never names a file that is not there.
                             auto& defaults = runtime::UserDefaults::standard();
                             defaults.setString(displayNameKey, result->displayName);
                             defaults.setString(fileExtensionKey, result->fileExtension);
                             completion({});
                           });
}

std::optional<WebCustomFontStore::Resource> WebCustomFontStore::currentResource() {
  const auto extension = runtime::UserDefaults::standard().optionalString(fileExtensionKey);
  if (!extension) return std::nullopt;
  // The stored text becomes part of a file name, so it must equal a list entry exactly, in lower
  // case as the import stores it.
  if (std::find(supportedExtensions.begin(), supportedExtensions.end(), *extension) == supportedExtensions.end())
    return std::nullopt;
  auto bytes = runtime::readWholeFile(fontFilePath(*extension), maximumFileSize);
  if (!bytes || !isValidFontData(*bytes, *extension)) return std::nullopt;
  return Resource{std::move(*bytes), mimeType(*extension)};
}

std::optional<std::string> WebCustomFontStore::customFontDisplayName() {
  // This reads and checks the whole font file on each call, just to learn whether the name still
  // applies.
  if (!currentResource()) return std::nullopt;
  return runtime::UserDefaults::standard().optionalString(displayNameKey);
}
