#pragma once
// Saves an image from a page into the user's Pictures folder as PNG.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Blocking (any thread): decodes the bytes, encodes them as PNG, writes that
// atomically to a temporary file, copies it into the folder under a name no
// existing picture has, and always deletes the temporary file.
ContextImageSaveResult saveImageToFolder(const std::optional<std::string>& imageBytes,
                                          const std::filesystem::path& folder);

// saveImageToFolder into runtime::AppFolders::pictures() on a worker thread;
// the completion runs on the main loop (unless cancelled first).
void saveImageDataToPhotos(std::optional<std::string> imageBytes,
                           std::function<void(ContextImageSaveResult)> completion,
                           runtime::Cancellable cancellable = {});
