/*
 * Gives each store error its text and holds the one shared signal for damaged files.
 */
#include "ledrum/StoreError.h"

namespace ledrum {

std::string_view toRaw(StoreError error) {
  switch (error) {
    case StoreError::ioFailure: return "ioFailure";
    case StoreError::unreadableFile: return "unreadableFile";
    case StoreError::encodingFailed: return "encodingFailed";
    case StoreError::sourceNotFound: return "sourceNotFound";
  }
  // Only a value outside the enumerators gets here.
  return "ioFailure";
}

sigc::signal<void(const StoreIssue&)>& storeIssueFound() {
  static sigc::signal<void(const StoreIssue&)> signal;
  return signal;
}

} // namespace ledrum
