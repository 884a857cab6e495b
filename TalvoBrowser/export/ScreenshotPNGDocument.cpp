/*
 * Checks, loads and writes the bytes of a PNG. read sends what it loaded through fromData, so a
 * file that was read but lacks the signature counts as corrupt, while a failed read is a file
 * failure.
 */
#include "export/ScreenshotPNGDocument.h"

#include "language/AppLanguage.h"
#include "runtime/FileStorage.h"

namespace {

// A screenshot file beyond this is not ours.
constexpr std::uintmax_t maximumScreenshotBytes = 1024u * 1024 * 1024;

} // namespace

std::string errorDescription(ScreenshotDocumentError error) {
  switch (error) {
  case ScreenshotDocumentError::corruptFile: return AppLanguage::localized("screenshot.corruptFile");
  case ScreenshotDocumentError::fileFailure: return AppLanguage::localized("screenshot.fileFailed");
  }
  // Reached only by a value outside the enum.
  return {};
}

std::expected<ScreenshotPNGDocument, ScreenshotDocumentError> ScreenshotPNGDocument::fromData(std::string data) {
  // Data shorter than the eight signature bytes fails too, so an empty file is reported as
  // corrupt.
  if (!std::string_view(data).starts_with(signature)) return std::unexpected(ScreenshotDocumentError::corruptFile);
  return ScreenshotPNGDocument{std::move(data)};
}

std::expected<ScreenshotPNGDocument, ScreenshotDocumentError> ScreenshotPNGDocument::read(const std::filesystem::path& file) {
  auto bytes = runtime::readWholeFile(file, maximumScreenshotBytes);
  if (!bytes) return std::unexpected(ScreenshotDocumentError::fileFailure);
  return fromData(std::move(*bytes));
}

// Writes data as it stands, without testing the signature again.
std::expected<void, ScreenshotDocumentError> ScreenshotPNGDocument::write(const std::filesystem::path& file) const {
  if (!runtime::writeFileAtomically(file, data)) return std::unexpected(ScreenshotDocumentError::fileFailure);
  return {};
}
