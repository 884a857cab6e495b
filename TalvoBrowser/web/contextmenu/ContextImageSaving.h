#pragma once
// Saves an image from a page into the user's Pictures folder: its own bytes
// under its own name.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/URL.h"
#include "runtime/Cancellable.h"

enum class ContextImageSaveOutcome {
  saved,
  saveFailed,   // no or unreadable bytes, or a write that failed
  photoDenied,  // the Pictures folder exists but may not be written to
};

struct ContextImageSaveResult {
  ContextImageSaveOutcome outcome = ContextImageSaveOutcome::saveFailed;
  std::string fileName; // the picture's name in the folder, when saved

  bool operator==(const ContextImageSaveResult&) const = default;
};

// The localisation key of the toast that reports the outcome.
std::string_view messageKey(ContextImageSaveOutcome outcome);
// The toast's text in the app language; a saved picture is named.
std::string toastText(const ContextImageSaveResult& result);

// The name a picture from this address is saved under: the last part of its
// path, decoded, without anything that would lead out of the folder or hide
// the file, and with the extension of its format when it has none ("image"
// when the address names nothing, as a data: address does).
std::string contextImageFileName(const std::optional<foundation::URL>& address, std::string_view bytes);

// Blocking (any thread): checks that the bytes are a picture, writes them as
// they are atomically to a temporary file, copies that into the folder under
// `name` ("name (2).png" and so on where a picture has that name: none is ever
// replaced), and always deletes the temporary file.
ContextImageSaveResult saveImageToFolder(const std::optional<std::string>& imageBytes, const std::string& name,
                                         const std::filesystem::path& folder);

// saveImageToFolder into runtime::AppFolders::pictures() on a worker thread,
// named after the picture's address; the completion runs on the main loop
// (unless cancelled first).
void saveImageDataToPhotos(std::optional<std::string> imageBytes, std::optional<foundation::URL> address,
                           std::function<void(ContextImageSaveResult)> completion,
                           runtime::Cancellable cancellable = {});
