#include "web/contextmenu/ContextImageSaving.h"

#include <unistd.h>

#include <system_error>

#include "foundation/PercentEncoding.h"
#include "foundation/Utf8.h"
#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/GLibOwnership.h"
#include "web/contextmenu/ContextImageDecoding.h"
#include "web/contextmenu/ContextMenuAddresses.h"

namespace {

// The picture's format by its first bytes, as a file extension.
std::string_view extensionOf(std::string_view bytes) {
  const auto startsWith = [&](std::string_view head, std::size_t at = 0) {
    return bytes.size() >= at + head.size() && bytes.substr(at, head.size()) == head;
  };
  if (startsWith("\x89PNG")) return "png";
  if (startsWith("\xFF\xD8\xFF")) return "jpg";
  if (startsWith("GIF8")) return "gif";
  if (startsWith("RIFF") && startsWith("WEBP", 8)) return "webp";
  if (startsWith("ftypavif", 4)) return "avif";
  if (startsWith("BM")) return "bmp";
  if (startsWith(std::string_view("\0\0\1\0", 4))) return "ico";
  if (bytes.substr(0, 512).find("<svg") != std::string_view::npos) return "svg";
  return "img";
}

// At most this many bytes of a name, so the folder's file system takes it.
constexpr std::size_t longestName = 120;
constexpr std::size_t longestExtension = 16;
// Tries of "name (n)" before giving up on a folder full of the same name.
constexpr int namesToTry = 1000;

std::string numberedName(const std::string& name, int number) {
  if (number == 1) return name;
  const std::filesystem::path path(name);
  return path.stem().string() + " (" + std::to_string(number) + ")" + path.extension().string();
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

std::string contextImageFileName(const std::optional<foundation::URL>& address, std::string_view bytes) {
  std::string name;
  const auto scheme = address ? address->lowercasedScheme() : std::nullopt;
  if (scheme && *scheme != "data") {
    const std::string path = address->path();
    const auto last = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    name = foundation::percentDecode(last).value_or(last);
  }
  // Nothing that leads out of the folder, ends the name or hides the file.
  std::erase_if(name,
                [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  const auto start = name.find_first_not_of(". ");
  name = start == std::string::npos ? std::string() : name.substr(start);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty()) name = "image";
  if (std::filesystem::path(name).extension().string().size() <= 1) name += "." + std::string(extensionOf(bytes));
  const std::filesystem::path path(name);
  const std::string extension = foundation::utf8Prefix(path.extension().string(), longestExtension);
  return foundation::utf8Prefix(path.stem().string(), longestName - extension.size()) + extension;
}

ContextImageSaveResult saveImageToFolder(const std::optional<std::string>& imageBytes, const std::string& name,
                                         const std::filesystem::path& folder) {
  const ContextImageSaveResult failed{ContextImageSaveOutcome::saveFailed, {}};
  if (!imageBytes) return failed;
  // Only a picture is saved; what is written is its own bytes, never a re-encoded copy.
  const auto pixbuf = decodeContextImage(*imageBytes);
  if (!pixbuf) return failed;
  if (folderRefusesWrites(folder)) return {ContextImageSaveOutcome::photoDenied, {}};

  const std::filesystem::path temporary = temporaryFileURL("part").filePath().value_or("");
  if (temporary.empty()) return failed;
  if (!runtime::writeFileAtomically(temporary, *imageBytes)) return failed;

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::optional<std::string> saved;
  for (int number = 1; !error && !saved && number <= namesToTry; ++number) {
    const auto candidate = numberedName(name, number);
    if (copyWithoutOverwriting(temporary, folder / candidate)) saved = candidate;
    else if (!std::filesystem::exists(folder / candidate, error)) break; // a failure other than the name
  }
  std::filesystem::remove(temporary, error);
  if (!saved) return failed;
  return {ContextImageSaveOutcome::saved, *saved};
}

void saveImageDataToPhotos(std::optional<std::string> imageBytes, std::optional<foundation::URL> address,
                           std::function<void(ContextImageSaveResult)> completion, runtime::Cancellable cancellable) {
  runtime::runInBackground(
      [bytes = std::move(imageBytes), address = std::move(address), folder = runtime::AppFolders::pictures()] {
        return saveImageToFolder(bytes, contextImageFileName(address, bytes.value_or("")), folder);
      },
      std::move(completion), std::move(cancellable));
}
