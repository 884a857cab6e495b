/*
 * Fetches missing reader fonts and makes them selectable by family name. Files already on disk are
 * registered during construction; a download streams into a temporary file, is inspected in the
 * background, then renamed into place and registered. The current family serves as the lock for
 * this whole path, and success or failure releases it. A family counts as available once its names
 * are in the two maps.
 */
#include "reader/screen/ReaderFontManager.h"

#include <fstream>
#include <system_error>

#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"

namespace reader {
namespace {

// Silence on the connection longer than this ends a download.
constexpr auto downloadIdleTimeout = std::chrono::seconds(60);

// Lies in the same folder as the destination so that the final rename stays within one file
// system. The name, such as ".NotoSansCJKsc-Regular.otf.download", differs from the installed one,
// so a partial file left behind is not registered at the next start.
std::filesystem::path temporaryFile(const std::filesystem::path& destination) {
  return destination.parent_path() / ("." + destination.filename().string() + ".download");
}

} // namespace

// There is no default case, so compilers can warn when a new error has no text. The empty result
// is for values outside the enum.
std::string_view localizationKey(ReaderFontDownloadError error) {
  switch (error) {
  case ReaderFontDownloadError::invalidResponse: return l10nKey("reader.font.downloadInvalidResponse");
  case ReaderFontDownloadError::fileTooLarge: return l10nKey("reader.font.downloadTooLarge");
  case ReaderFontDownloadError::invalidFont: return l10nKey("reader.font.downloadInvalidFont");
  case ReaderFontDownloadError::transferFailed: return l10nKey("reader.font.downloadFailed");
  case ReaderFontDownloadError::saveFailed: return l10nKey("reader.font.downloadSaveFailed");
  }
  return {};
}

std::string localizedDescription(ReaderFontDownloadError error) {
  return AppLanguage::localized(localizationKey(error));
}

ReaderFontManager::ReaderFontManager() : ReaderFontManager(Options{}) {}

ReaderFontManager::ReaderFontManager(Options options)
    : folder(options.folder.empty() ? runtime::AppFolders::data() / folderName : options.folder),
      http(std::make_unique<runtime::HttpClient>(options.http)) {
  // Reads the folder, so it has to follow the initialisers. No listener can be connected yet, so
  // no signal is emitted.
  registerInstalledFonts();
}

ReaderFontManager::~ReaderFontManager() {
  // Pending checks and requests hold a bare this, so both are ended while the members they would
  // touch still exist.
  checks.cancel();
  http.reset(); // its completions are not called any more
}

// Although const, this creates the folder on disk when needed; an existing folder is no error. The
// system font has no file and gives invalidFont.
std::expected<std::filesystem::path, ReaderFontDownloadError>
ReaderFontManager::fontFileURL(ReaderFontFamily family) const {
  const auto name = fileName(family);
  if (!name) return std::unexpected(ReaderFontDownloadError::invalidFont);
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) return std::unexpected(ReaderFontDownloadError::saveFailed);
  return folder / *name;
}

void ReaderFontManager::registerInstalledFonts() {
  for (const auto family : downloadableReaderFontFamilies) {
    const auto file = fontFileURL(family);
    std::error_code failure;
    // The error_code overload treats a missing or unreadable path as no file instead of throwing
    // out of the constructor.
    if (!file || !std::filesystem::is_regular_file(*file, failure)) continue;
    // A file that is no font stays where it is and registers nothing.
    const auto names = inspectFontFile(*file);
    if (!names) continue;
    registerAppFontFile(*file);
    // The two maps are always filled together: isAvailable looks in this one, font in the other.
    postScriptNames[family] = names->postScriptName;
    familyNames[family] = names->familyName;
  }
}

bool ReaderFontManager::isAvailable(ReaderFontFamily family) const {
  return family == ReaderFontFamily::system || postScriptNames.contains(family);
}

// The system font is never entered in the map, so it takes the same fallback as a family that is
// not yet registered.
ReaderFont ReaderFontManager::font(ReaderFontFamily family, double pixelSize) const {
  if (const auto found = familyNames.find(family); found != familyNames.end()) return {found->second, pixelSize};
  return {std::string(systemFontFamily), pixelSize};
}

// The state is cleared before anyone is told, so a listener or the completion may start another
// download at once. The message is localized now and does not follow a later language change.
void ReaderFontManager::fail(ReaderFontDownloadError reason, const std::function<void(bool)>& completion) {
  error = localizedDescription(reason);
  current.reset();
  changed.emit();
  if (completion) completion(false);
}

// The checks run in a fixed order: the old error is cleared, a family that is usable or needs no
// download answers true, and only then does a running download answer false. So asking for the
// system font succeeds even during a download. These early answers arrive before the call returns.
void ReaderFontManager::download(ReaderFontFamily family, std::function<void(bool)> completion) {
  error.reset();
  changed.emit();
  const auto address = downloadURL(family);
  if (!address || isAvailable(family)) {
    if (completion) completion(true);
    return;
  }
  // A refusal sets no error message and leaves the running download alone.
  if (current) {
    if (completion) completion(false);
    return;
  }
  current = family;
  changed.emit();

  const auto destination = fontFileURL(family);
  if (!destination) return fail(destination.error(), completion);
  const auto temporary = temporaryFile(*destination);
  // Truncating discards whatever an interrupted download left under this name.
  auto out = std::make_shared<std::ofstream>(temporary, std::ios::binary | std::ios::trunc);
  if (!*out) return fail(ReaderFontDownloadError::saveFailed, completion);

  // Shared by the head, chunk and completion handlers, which run after this method has returned.
  struct Progress {
    unsigned status = 0;
    bool writeFailed = false;
  };
  auto progress = std::make_shared<Progress>();
  runtime::HttpRequest request;
  request.url = *address;
  request.timeout = std::chrono::milliseconds(0);
  request.idleTimeout = downloadIdleTimeout;
  request.maxBodyBytes = maximumFileBytes; // a running cap: a larger body stops at the first byte over it
  request.onHead = [progress](const runtime::HttpResponse& head) { progress->status = head.status; };
  request.onChunk = [progress, out](std::string_view chunk) {
    // Keeps the body of an error answer out of the font file. The status starts at 0, so a chunk
    // without a preceding head is refused as well.
    if (progress->status < 200 || progress->status > 299) return false;
    out->write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!*out) progress->writeFailed = true;
    return !progress->writeFailed;
  };
  http->send(std::move(request), [this, family, progress, out, temporary, destination = *destination,
                                  completion](runtime::HttpResult result) {
    // Closing flushes the last buffered bytes, and a failure there shows up in the fail() test
    // below. It also completes the file before it is inspected.
    out->close();
    std::optional<ReaderFontDownloadError> failure;
    // The error case has to come first because the next branch reads the response, which exists
    // only on success.
    if (!result) {
      failure = result.error() == runtime::HttpError::tooLarge ? ReaderFontDownloadError::fileTooLarge
                                                               : ReaderFontDownloadError::transferFailed;
    } else if (!result->isSuccess()) {
      failure = ReaderFontDownloadError::invalidResponse;
    } else if (progress->writeFailed || out->fail()) {
      failure = ReaderFontDownloadError::saveFailed;
    }
    if (failure) {
      std::error_code ignored;
      // A failed removal is ignored, since the download error is the one to report.
      std::filesystem::remove(temporary, ignored);
      return fail(*failure, completion);
    }
    finishDownload(family, temporary, destination, completion);
  });
}

// Inspecting before renaming means that a download that is no font never replaces the installed
// file. The arguments are captured by copy because the references end with the caller while the
// check is still running.
void ReaderFontManager::finishDownload(ReaderFontFamily family, const std::filesystem::path& temporary,
                                       const std::filesystem::path& destination,
                                       const std::function<void(bool)>& completion) {
  runtime::runInBackground(
      [temporary] { return inspectFontFile(temporary); },
      [this, family, temporary, destination, completion](std::optional<ReaderFontFileNames> names) {
        std::error_code failure;
        if (!names) {
          std::filesystem::remove(temporary, failure);
          return fail(ReaderFontDownloadError::invalidFont, completion);
        }
        std::filesystem::rename(temporary, destination, failure); // atomic: an older file is replaced whole
        if (failure) {
          // This overwrites the rename error, which is no longer needed: the outcome is already
          // saveFailed.
          std::filesystem::remove(temporary, failure);
          return fail(ReaderFontDownloadError::saveFailed, completion);
        }
        // A file registered before (another manager) is refused again; the family counts all the same.
        registerAppFontFile(destination);
        postScriptNames[family] = names->postScriptName;
        familyNames[family] = names->familyName;
        // The names are stored and the lock released before the signal, so listeners see the font
        // as available and no download running.
        current.reset();
        changed.emit();
        if (completion) completion(true);
      },
      checks);
}

} // namespace reader
