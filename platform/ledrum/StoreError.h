#pragma once
// Errors of the browser's stores.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sigc++/signal.h>

namespace ledrum {

enum class StoreError {
  ioFailure,       // the system refused a read, write, copy or removal
  unreadableFile,  // the stored file is damaged and could not be moved aside, so it is left alone
  encodingFailed,  // a value cannot be written as JSON (a date or number that is not finite)
  sourceNotFound,  // the file to import does not exist or is not a regular file
};

std::string_view toRaw(StoreError error);

// A store file that could not be read in full. The original is kept beside it
// (movedTo) so nothing the user had is lost.
struct StoreIssue {
  std::filesystem::path file;
  std::optional<std::filesystem::path> movedTo;
  std::string reason;

  bool operator==(const StoreIssue&) const = default;
};

// Emitted on the main thread whenever a store finds a damaged file, so the
// application can tell the user.
sigc::signal<void(const StoreIssue&)>& storeIssueFound();

} // namespace ledrum
