#pragma once
// One text reader screen as the parts it owns: the live settings, what lies
// over the page, the book as it loads, the pagination of the current chunk
// with the reading position, its saving, page turns and gestures, read-aloud,
// bookmarks, find, and the commands the chrome and the window run. Each part
// announces its own changes; the model ties them together, follows the
// screen's appearance and gathers what the screen redraws on into three
// signals. Views are given the parts they use. Main thread.
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <memory>

#include "reader/textreader/TextReaderAutoPaging.h"
#include "reader/textreader/TextReaderBookmarks.h"
#include "reader/textreader/TextReaderCommands.h"
#include "reader/textreader/TextReaderFind.h"
#include "reader/textreader/TextReaderInputs.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderOverlays.h"
#include "reader/textreader/TextReaderPageTurning.h"
#include "reader/textreader/TextReaderPagination.h"
#include "reader/textreader/TextReaderProgressSaving.h"
#include "reader/textreader/TextReaderReadAloud.h"
#include "runtime/ScopedConnection.h"
#include "runtime/UserDefaults.h"

namespace reader {

class TextReaderModel : public sigc::trackable {
public:
  TextReaderModel(TextReaderInputs inputs, runtime::UserDefaults& defaults);
  ~TextReaderModel();
  TextReaderModel(const TextReaderModel&) = delete;
  TextReaderModel& operator=(const TextReaderModel&) = delete;

  // --- Lifecycle ----------------------------------------------------------
  // Publishes the commands, normalises the settings and starts the load (once).
  void handleAppear();
  // Withdraws the commands, cancels the pending save and saves at once.
  void handleDisappear();
  // The window went to the background or the application ends: saves at once.
  void handleEnterBackground();
  bool hasAppeared() const { return appeared; }
  const TextReaderInputs& readerInputs() const { return inputs; }

  // --- Settings -------------------------------------------------------------
  const TextReaderSettings& settings() const { return liveSettings.values(); }
  runtime::UserDefaults& defaults() { return liveSettings.defaults(); }
  // Desktop text scaling against 96 dpi; 1 when unknown.
  void setTextScale(double scale) { liveSettings.setTextScale(scale); }
  double textScale() const { return liveSettings.textScale(); }

  // --- Parts ------------------------------------------------------------------
  TextReaderOverlays& overlays() { return overlays_; }
  const TextReaderOverlays& overlays() const { return overlays_; }
  TextReaderLoading& loading() { return loading_; }
  const TextReaderLoading& loading() const { return loading_; }
  TextReaderPagination& pagination() { return pagination_; }
  const TextReaderPagination& pagination() const { return pagination_; }
  TextReaderProgressSaving& progressSaving() { return saving_; }
  TextReaderPageTurning& pageTurning() { return pageTurning_; }
  const TextReaderPageTurning& pageTurning() const { return pageTurning_; }
  TextReaderReadAloud& readAloud() { return readAloud_; }
  const TextReaderReadAloud& readAloud() const { return readAloud_; }
  TextReaderBookmarks& bookmarks() { return bookmarks_; }
  TextReaderFind& find() { return find_; }
  const TextReaderFind& find() const { return find_; }
  TextReaderCommands& commands() { return commands_; }
  // The cover turns and scroll rows; it follows the overlays' automatic paging
  // and the stored mode and speed by itself.
  TextReaderAutoPaging& autoPageSession() { return *autoPager; }
  const TextReaderAutoPaging& autoPageSession() const { return *autoPager; }

  // Anything shown changed (document, pages, settings, error, alert).
  sigc::signal<void()> changed;
  // What lies over the page changed: the overlays, read-aloud's controller
  // and failure, the downloads list.
  sigc::signal<void()> overlaysChanged;
  // The ranges drawn behind the text changed; the pages redraw without repaginating.
  sigc::signal<void()> highlightsChanged;

private:
  void connectParts();
  void documentChanged(TextReaderLoading::Change change, std::size_t previousChunkCount);

  TextReaderInputs inputs;
  TextReaderLiveSettings liveSettings;
  TextReaderOverlays overlays_;
  TextReaderLoading loading_;
  TextReaderPagination pagination_;
  TextReaderProgressSaving saving_;
  TextReaderPageTurning pageTurning_;
  TextReaderReadAloud readAloud_;
  TextReaderBookmarks bookmarks_;
  TextReaderFind find_;
  TextReaderCommands commands_;
  bool appeared = false;
  bool loadStarted = false;
  // The parts' signals, gathered into the model's.
  runtime::ConnectionSet partConnections;
  // Last: it watches the signals above and goes first.
  std::unique_ptr<TextReaderAutoPaging> autoPager;
};

} // namespace reader
