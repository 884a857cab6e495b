#include "reader/textreader/TextReaderModel.h"

#include "foundation/Date.h"
#include "readaloud/controller/ReaderSpeechController.h"

namespace reader {

TextReaderModel::TextReaderModel(TextReaderInputs in, runtime::UserDefaults& defaults)
    : inputs(std::move(in)), store(defaults), stored(TextReaderSettings::read(defaults)) {
  // Every reader and window writes the same keys: each screen follows at once.
  defaultsChanged = store.signalChanged().connect([this](const std::string& key) {
    if (TextReaderSettingKeys::isReaderSettingKey(key)) settingsChanged();
  });
  fontsChanged = fontManager.signalChanged().connect([this] { refreshPaginationSoon(); });
}

TextReaderModel::~TextReaderModel() {
  lifetime.end();
  defaultsChanged.disconnect();
  fontsChanged.disconnect();
}

void TextReaderModel::handleAppear() {
  appeared = true;
  isDesktopCommandPublisherActive = true;
  publishDesktopCommands();
  normalizeReaderSettings(store);
  settingsChanged();
  if (!loadStarted) {
    loadStarted = true;
    startLoading();
  }
}

void TextReaderModel::handleDisappear() {
  if (!appeared) return;
  appeared = false;
  isDesktopCommandPublisherActive = false;
  if (inputs.desktopCommandReporter)
    inputs.desktopCommandReporter(DesktopReaderCommandLayer::text, desktopCommandOwnerID, std::nullopt);
  publishedSignature.clear();
  progressSaveTask.cancel();
  if (speechController) speechController->stop();
  autoPageSession().endWithReader();
  saveProgressNow();
}

void TextReaderModel::handleEnterBackground() { saveProgressNow(); }

void TextReaderModel::settingsChanged() {
  auto next = TextReaderSettings::read(store);
  if (next == stored) return;
  stored = std::move(next);
  changed.emit();
  refreshPaginationSoon();
}

void TextReaderModel::setTextScale(double newScale) {
  if (!(newScale > 0) || newScale == scale) return;
  scale = newScale;
  changed.emit();
  refreshPaginationSoon();
}

bool TextReaderModel::isSpeechActive() const { return speechController && speechController->isActive(); }

// --- Overlays ----------------------------------------------------------------

void TextReaderModel::setPanel(std::optional<TalvoReaderPanel> value) {
  if (openPanel == value) return;
  openPanel = value;
  overlaysChanged.emit();
}

void TextReaderModel::setAutoPaging(bool value) {
  if (autoPaging == value) return;
  autoPaging = value;
  overlaysChanged.emit();
}

void TextReaderModel::setReaderFindVisible(bool value) {
  if (findVisible == value) return;
  findVisible = value;
  overlaysChanged.emit();
}

// Selection search and the page highlights live with find (TextReaderFind.cpp).

// --- Saving ----------------------------------------------------------------

void TextReaderModel::scheduleProgressSave() {
  if (!inputs.onProgressChange) return;
  // Replacing the handle cancels the pending save: one save per burst.
  progressSaveTask = runtime::runAfter(progressSaveDelay, lifetime.guard([this] { saveProgressNow(); }));
}

void TextReaderModel::saveProgressNow() {
  progressSaveTask.cancel();
  // A book still loading has no final chunk count yet.
  if (!shownDocument || !shownDocument->isComplete || shownDocument->chunks.empty() || !inputs.onProgressChange)
    return;
  ReaderReadingProgress progress;
  progress.archiveEntryPath = inputs.archiveEntryPath;
  progress.chunkIndex = chunkIndex;
  progress.totalChunks = static_cast<std::int64_t>(shownDocument->chunks.size());
  progress.updatedAt = foundation::Date::now();
  progress.characterOffset = characterOffset;
  auto saved = inputs.onProgressChange(progress);
  if (saved) return;
  saveError = saved.error();
  publishDesktopCommands();
  changed.emit();
}

void TextReaderModel::clearProgressSaveError() {
  if (!saveError) return;
  saveError.reset();
  publishDesktopCommands();
  changed.emit();
}

// --- Commands ---------------------------------------------------------------

bool TextReaderModel::desktopCommandsAvailable() const {
  // The controls leave the commands on; every other panel or overlay takes them.
  const bool panelAllows = !openPanel || openPanel == TalvoReaderPanel::controls;
  return inputs.desktopCommandsEnabled && panelAllows && !saveError && !showingDesktopDownloads;
}

DesktopReaderCommandContext TextReaderModel::desktopCommandContext() {
  DesktopReaderCommandContext context;
  context.isEnabled = desktopCommandsAvailable();
  // The action checks again when it runs: the context may be older than the state.
  context.close = lifetime.guard([this] {
    if (desktopCommandsAvailable()) dismiss();
  });
  if (desktopFindAvailable()) context.find = lifetime.guard([this] { desktopFind(); });
  return context;
}

std::vector<bool> TextReaderModel::desktopCommandSignature() const {
  return {inputs.desktopCommandsEnabled, desktopCommandsAvailable(), desktopFindAvailable()};
}

void TextReaderModel::publishDesktopCommands() {
  if (!isDesktopCommandPublisherActive || !inputs.desktopCommandReporter) return;
  auto signature = desktopCommandSignature();
  if (signature == publishedSignature) return;
  publishedSignature = std::move(signature);
  inputs.desktopCommandReporter(DesktopReaderCommandLayer::text, desktopCommandOwnerID, desktopCommandContext());
}

void TextReaderModel::dismiss() {
  if (inputs.dismiss) inputs.dismiss();
}

} // namespace reader
