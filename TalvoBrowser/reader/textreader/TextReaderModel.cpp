/*
 * Builds the parts of one reader screen and routes what they announce. A part's signal either
 * passes straight on to one of the model's signals or first drives another part, as when a grown
 * document sends find and read-aloud over the new chunks. Appearing starts the load once;
 * disappearing stops the activities and then saves the position. The parts hold references to one
 * another, so they depend on the order in which the model declares them.
 */
#include "reader/textreader/TextReaderModel.h"

namespace reader {

TextReaderModel::TextReaderModel(TextReaderInputs in, runtime::UserDefaults& defaults)
    : inputs(std::move(in)), liveSettings(defaults), overlays_(static_cast<bool>(inputs.windowOverview)),
      loading_(inputs, liveSettings),
      pagination_({.loading = loading_, .settings = liveSettings, .overlays = overlays_}),
      saving_({.inputs = inputs, .loading = loading_, .pagination = pagination_}),
      pageTurning_({.loading = loading_, .pagination = pagination_, .settings = liveSettings, .overlays = overlays_}),
      readAloud_({.inputs = inputs,
                  .loading = loading_,
                  .pagination = pagination_,
                  .settings = liveSettings,
                  .overlays = overlays_,
                  .screenShown = [this] { return appeared; }}),
      bookmarks_({.loading = loading_, .pagination = pagination_, .overlays = overlays_, .defaults = defaults}),
      find_({.loading = loading_, .pagination = pagination_, .overlays = overlays_, .settings = liveSettings}),
      commands_({.inputs = inputs,
                 .loading = loading_,
                 .pagination = pagination_,
                 .overlays = overlays_,
                 .settings = liveSettings,
                 .saving = saving_,
                 .readAloud = readAloud_,
                 .find = find_,
                 .bookmarks = bookmarks_,
                 .pageTurning = pageTurning_}) {
  // The layout hooks set here use autoPager, which is null until the next statement, so connecting
  // must not itself cause a layout change.
  connectParts();
  autoPager = std::make_unique<TextReaderAutoPaging>(*this);
}

TextReaderModel::~TextReaderModel() = default;

void TextReaderModel::connectParts() {
  partConnections += liveSettings.changed.connect([this] {
    changed.emit();
    pagination_.refreshPaginationSoon();
  });
  partConnections += loading_.documentChanged.connect(
      [this](TextReaderLoading::Change change, std::size_t previous) { documentChanged(change, previous); });
  partConnections += pagination_.changed.connect([this] { changed.emit(); });
  pagination_.setLayoutChangeHooks({
      .prepare = [this](std::int64_t spreads) { return autoPager->prepareForLayoutChange(spreads); },
      .settled =
          [this](bool restartAutoPaging) {
            // The match on show and the spoken paragraph stay in view on the new pages.
            if (overlays_.isReaderFindVisible()) find_.revealActiveFindMatch();
            // Speech follows after find, so when both are active its paragraph has the last word
            // on the page. Automatic paging restarts after both have settled.
            if (readAloud_.isSpeechActive()) readAloud_.followPages();
            if (restartAutoPaging) autoPager->restartAutoPaging(false);
          },
  });
  partConnections += saving_.errorChanged.connect([this] {
    commands_.publishDesktopCommands();
    changed.emit();
  });
  partConnections += pageTurning_.changed.connect([this] { changed.emit(); });
  partConnections += overlays_.changed.connect([this] { overlaysChanged.emit(); });
  partConnections += readAloud_.overlaysChanged.connect([this] { overlaysChanged.emit(); });
  partConnections += readAloud_.activityChanged.connect([this] {
    // The view lays the spread out again on the overlays' change.
    pagination_.spreadLayout().setLeavesRoomForSpeechPill(readAloud_.isSpeechActive());
    commands_.publishDesktopCommands();
    overlaysChanged.emit();
  });
  partConnections += readAloud_.highlightsChanged.connect([this] { highlightsChanged.emit(); });
  partConnections += find_.highlightsChanged.connect([this] { highlightsChanged.emit(); });
  partConnections += commands_.overlaysChanged.connect([this] { overlaysChanged.emit(); });
}

void TextReaderModel::documentChanged(TextReaderLoading::Change change, std::size_t previousChunkCount) {
  // The pagination has followed the change already.
  changed.emit();
  // A new book makes an open search run again, while added chunks let find and read-aloud carry
  // on. The remaining changes need no step here beyond the signal above.
  switch (change) {
  case TextReaderLoading::Change::opened:
  case TextReaderLoading::Change::replaced: find_.refreshFindAfterDocumentChange(); break;
  case TextReaderLoading::Change::grew:
    find_.documentGrew();
    readAloud_.documentGrew(previousChunkCount);
    break;
  case TextReaderLoading::Change::given:
  case TextReaderLoading::Change::finished:
  case TextReaderLoading::Change::failed: break;
  }
}

// Normalising works on the stored settings, so they are read again before the load starts.
// loadStarted outlasts a disappearance: a screen that comes back publishes its commands again but
// keeps its book.
void TextReaderModel::handleAppear() {
  appeared = true;
  commands_.startPublishing();
  normalizeReaderSettings(liveSettings.defaults());
  liveSettings.reload();
  if (!loadStarted) {
    loadStarted = true;
    loading_.start();
  }
}

void TextReaderModel::handleDisappear() {
  // A second call, or one before the screen appeared, does nothing.
  if (!appeared) return;
  // Cleared first, so read-aloud's screenShown already answers false while the parts below shut
  // down.
  appeared = false;
  commands_.withdraw();
  saving_.cancelPendingSave();
  readAloud_.stopReading();
  autoPageSession().endWithReader();
  // Saving comes last, once speech and automatic paging have ended, so the position stored is the
  // one they left. The pending save was cancelled above because this one takes its place.
  saving_.saveProgressNow();
}

// Speech, automatic paging and the published commands are left running; just the position is
// stored.
void TextReaderModel::handleEnterBackground() { saving_.saveProgressNow(); }

} // namespace reader
