#pragma once
// Storing the reading position of one text reader screen: a moment after it
// moves, at once when the screen goes or the window leaves the foreground,
// and the error the save alert shows when storing failed. Main thread.
#include <sigc++/signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "reader/textreader/TextReaderInputs.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderPagination.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class TextReaderProgressSaving {
public:
  // A position stays this long unchanged before it is written.
  static constexpr std::chrono::milliseconds progressSaveDelay{500};

  struct Parts {
    const TextReaderInputs& inputs;
    const TextReaderLoading& loading;
    TextReaderPagination& pagination;
  };

  explicit TextReaderProgressSaving(Parts parts);
  ~TextReaderProgressSaving();
  TextReaderProgressSaving(const TextReaderProgressSaving&) = delete;
  TextReaderProgressSaving& operator=(const TextReaderProgressSaving&) = delete;

  void scheduleProgressSave();
  void saveProgressNow();
  void cancelPendingSave() { progressSaveTask.cancel(); }
  const std::optional<std::string>& progressSaveError() const { return saveError; }
  void clearProgressSaveError();

  // The save error appeared or went.
  sigc::signal<void()> errorChanged;

private:
  const TextReaderInputs& inputs;
  const TextReaderLoading& loading;
  const TextReaderPagination& pagination;
  std::optional<std::string> saveError;
  runtime::SourceHandle progressSaveTask;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection positionWatch;
};

} // namespace reader
