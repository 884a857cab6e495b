#include "web/contextmenu/ContextImageSaving.h"

#include <unistd.h>

#include <system_error>

#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/GLibOwnership.h"
#include "web/contextmenu/ContextImageDecoding.h"
#include "web/contextmenu/ContextMenuAddresses.h"

namespace {

std::optional<std::string> encodePNG(GdkPixbuf* pixbuf) {
  runtime::GLibText buffer;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, buffer.out(), &size, "png", nullptr, nullptr)) return std::nullopt;
  return std::string(buffer.get(), size);
}

// Linux asks no permission to save pictures; a folder the user made read-only
// is the one refusal there is.
bool folderRefusesWrites(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) != 0;
}

// copy_file without overwrite opens the target exclusively, so an existing
// picture is never replaced, even one that appeared a moment ago.
bool copyWithoutOverwriting(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error)) return true;
  if (error != std::errc::file_exists) std::filesystem::remove(to, error);
  return false;
}

} // namespace

std::string_view messageKey(ContextImageSaveOutcome outcome) {
  switch (outcome) {
    case ContextImageSaveOutcome::saved: return l10nKey("contextMenu.imageSaved");
    case ContextImageSaveOutcome::saveFailed: return l10nKey("contextMenu.imageSaveFailed");
    case ContextImageSaveOutcome::photoDenied: return l10nKey("screenshot.photoDenied");
  }
  return l10nKey("contextMenu.imageSaveFailed");
}

std::string toastText(const ContextImageSaveResult& result) {
  if (result.outcome == ContextImageSaveOutcome::saved && !result.fileName.empty())
    return AppLanguage::localized("contextMenu.imageSavedAs", result.fileName);
  return AppLanguage::localized(messageKey(result.outcome));
}

ContextImageSaveResult saveImageToFolder(const std::optional<std::string>& imageBytes,
                                         const std::filesystem::path& folder) {
  const ContextImageSaveResult failed{ContextImageSaveOutcome::saveFailed, {}};
  if (!imageBytes) return failed;
  const auto pixbuf = decodeContextImage(*imageBytes);
  if (!pixbuf) return failed;
  const auto png = encodePNG(pixbuf.get());
  if (!png) return failed;
  if (folderRefusesWrites(folder)) return {ContextImageSaveOutcome::photoDenied, {}};

  const std::filesystem::path temporary = temporaryFileURL("png").filePath().value_or("");
  if (temporary.empty()) return failed;
  if (!runtime::writeFileAtomically(temporary, *png)) return failed;

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const bool copied = !error && copyWithoutOverwriting(temporary, folder / temporary.filename());
  std::filesystem::remove(temporary, error);
  if (!copied) return failed;
  return {ContextImageSaveOutcome::saved, temporary.filename().string()};
}

void saveImageDataToPhotos(std::optional<std::string> imageBytes,
                           std::function<void(ContextImageSaveResult)> completion, runtime::Cancellable cancellable) {
  runtime::runInBackground(
      [bytes = std::move(imageBytes), folder = runtime::AppFolders::pictures()] {
        return saveImageToFolder(bytes, folder);
      },
      std::move(completion), std::move(cancellable));
}
