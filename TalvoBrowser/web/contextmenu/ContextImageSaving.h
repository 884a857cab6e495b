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

// The localisation key of the toast that reports the outcome.
std::string_view messageKey(ContextImageSaveOutcome outcome);

// Blocking (any thread): decodes the bytes, encodes them as PNG, writes that
// atomically to a temporary file, copies it into the folder under a name no
// existing picture has, and always deletes the temporary file.
ContextImageSaveOutcome saveImageToFolder(const std::optional<std::string>& imageBytes,
                                          const std::filesystem::path& folder);

// saveImageToFolder into runtime::AppFolders::pictures() on a worker thread;
// the completion runs on the main loop (unless cancelled first).
void saveImageDataToPhotos(std::optional<std::string> imageBytes,
                           std::function<void(ContextImageSaveOutcome)> completion,
                           runtime::Cancellable cancellable = {});
