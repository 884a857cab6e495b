#include "reader/textreader/TextReaderCommands.h"

namespace reader {

TextReaderCommands::TextReaderCommands(Parts parts)
    : inputs(parts.inputs), loading(parts.loading), pagination(parts.pagination), overlays(parts.overlays),
      settings(parts.settings), saving(parts.saving), readAloud(parts.readAloud), find(parts.find),
      bookmarks(parts.bookmarks), pageTurning(parts.pageTurning) {}

TextReaderCommands::~TextReaderCommands() { lifetime.end(); }

// --- Chapters ---------------------------------------------------------------------

std::int64_t TextReaderCommands::currentChapterIndex() const {
  const auto& shownDocument = loading.document();
  if (!shownDocument) return 0;
  const auto& chapters = shownDocument->chapters;
  for (auto i = static_cast<std::int64_t>(chapters.size()) - 1; i >= 0; --i)
    if (chapters[static_cast<std::size_t>(i)].chunkIndex <= pagination.currentChunkIndex()) return i;
  return 0;
}

bool TextReaderCommands::canMoveToPreviousChapter() const {
  const auto& shownDocument = loading.document();
  return shownDocument && currentChapterIndex() - 1 >= 0 &&
         currentChapterIndex() - 1 < static_cast<std::int64_t>(shownDocument->chapters.size());
}

bool TextReaderCommands::canMoveToNextChapter() const {
  const auto& shownDocument = loading.document();
  return shownDocument && currentChapterIndex() + 1 < static_cast<std::int64_t>(shownDocument->chapters.size());
}

void TextReaderCommands::stepChapter(std::int64_t step) {
  const auto& shownDocument = loading.document();
  if (!shownDocument) return;
  const auto target = currentChapterIndex() + step;
  if (target < 0 || target >= static_cast<std::int64_t>(shownDocument->chapters.size())) return;
  pagination.goToChunk(shownDocument->chapters[static_cast<std::size_t>(target)].chunkIndex);
}

void TextReaderCommands::resetReadingSettings() {
  // The text in view stays in view under the new layout.
  pagination.anchorTextInView();
  auto& store = settings.defaults();
  applyAppearanceDefaults(store);
  store.setBool(TextReaderSettingKeys::nightMode, false);
  store.setInteger(TextReaderSettingKeys::pageTurnMode, TextReaderSettings::defaultPageTurnMode);
  store.setInteger(TextReaderSettingKeys::autoPageMode, TextReaderSettings::defaultAutoPageMode);
}

// --- The book's own commands -----------------------------------------------------------

void TextReaderCommands::openCatalog(ReaderCatalogTab tab) {
  bookmarks.setCatalogTab(tab);
  overlays.setPanel(TalvoReaderPanel::catalog);
}

void TextReaderCommands::openPageSettings() { overlays.setPanel(TalvoReaderPanel::settings); }

void TextReaderCommands::toggleNightMode() {
  settings.defaults().setBool(TextReaderSettingKeys::nightMode, !settings.values().isNightModeEnabled);
}

void TextReaderCommands::toggleAutoPaging() {
  const bool start = !overlays.isAutoPaging();
  // The controls would lie over the pages that turn.
  if (start) overlays.setPanel(std::nullopt);
  overlays.setAutoPaging(start);
}

void TextReaderCommands::openReadAloud() {
  // A running session is only shown, never started again.
  if (!readAloud.isSpeechActive()) readAloud.startReadAloud();
  overlays.setPanel(TalvoReaderPanel::tts);
}

// --- Desktop commands -------------------------------------------------------------

void TextReaderCommands::startPublishing() {
  isDesktopCommandPublisherActive = true;
  publishDesktopCommands();
}

void TextReaderCommands::withdraw() {
  isDesktopCommandPublisherActive = false;
  if (inputs.desktopCommandReporter)
    inputs.desktopCommandReporter(DesktopReaderCommandLayer::text, desktopCommandOwnerID, std::nullopt);
  publishedSignature.clear();
}

bool TextReaderCommands::desktopCommandsAvailable() const {
  // The controls and the first-use guide leave the commands on (the guide goes when one runs);
  // every other panel or overlay takes them.
  const auto& openPanel = overlays.panel();
  const bool panelAllows =
      !openPanel || openPanel == TalvoReaderPanel::controls || openPanel == TalvoReaderPanel::guide;
  return inputs.desktopCommandsEnabled && panelAllows && !saving.progressSaveError() && !showingDesktopDownloads;
}

DesktopReaderCommandContext TextReaderCommands::desktopCommandContext() {
  DesktopReaderCommandContext context;
  context.isEnabled = desktopCommandsAvailable();
  // The action checks again when it runs: the context may be older than the state.
  context.close = lifetime.guard([this] {
    if (!desktopCommandsAvailable()) return;
    pageTurning.leaveOperationGuide();
    dismiss();
  });
  if (desktopFindAvailable()) context.find = lifetime.guard([this] { desktopFind(); });
  if (loading.document()) {
    // Each checks again when it runs, as Close does.
    const auto whenAvailable = [this](std::function<void()> action) {
      return lifetime.guard([this, action = std::move(action)] {
        if (!desktopCommandsAvailable() || !loading.document()) return;
        pageTurning.leaveOperationGuide();
        action();
      });
    };
    DesktopBookCommands book;
    book.contents = whenAvailable([this] { openCatalog(ReaderCatalogTab::catalog); });
    book.bookmarks = whenAvailable([this] { openCatalog(ReaderCatalogTab::bookmarks); });
    book.pageSettings = whenAvailable([this] { openPageSettings(); });
    book.toggleNightMode = whenAvailable([this] { toggleNightMode(); });
    book.toggleAutoPaging = whenAvailable([this] { toggleAutoPaging(); });
    book.readAloud = whenAvailable([this] { openReadAloud(); });
    book.isNightMode = settings.values().isNightModeEnabled;
    book.isAutoPaging = overlays.isAutoPaging();
    context.book = std::move(book);
  }
  return context;
}

std::vector<bool> TextReaderCommands::desktopCommandSignature() const {
  return {inputs.desktopCommandsEnabled,  desktopCommandsAvailable(),           desktopFindAvailable(),
          loading.document().has_value(), settings.values().isNightModeEnabled, overlays.isAutoPaging()};
}

void TextReaderCommands::publishDesktopCommands() {
  if (!isDesktopCommandPublisherActive || !inputs.desktopCommandReporter) return;
  auto signature = desktopCommandSignature();
  if (signature == publishedSignature) return;
  publishedSignature = std::move(signature);
  inputs.desktopCommandReporter(DesktopReaderCommandLayer::text, desktopCommandOwnerID, desktopCommandContext());
}

bool TextReaderCommands::desktopFindAvailable() const {
  return desktopCommandsAvailable() && loading.document().has_value() && !readAloud.isSpeechActive();
}

void TextReaderCommands::desktopFind() {
  // The command may be older than the state: it checks again.
  if (!desktopFindAvailable()) return;
  pageTurning.leaveOperationGuide();
  if (overlays.isReaderFindVisible()) {
    readerFindFocusRequested.emit();
    return;
  }
  find.openFind();
  publishDesktopCommands();
}

void TextReaderCommands::dismiss() {
  if (inputs.dismiss) inputs.dismiss();
}

// --- Downloads ----------------------------------------------------------------------

void TextReaderCommands::openDownloads() {
  if (inputs.desktopDownloadsContent) {
    showDesktopDownloads();
  } else if (inputs.openDownloads) {
    overlays.setPanel(std::nullopt);
    auto open = inputs.openDownloads;
    open();
  }
}

void TextReaderCommands::showDesktopDownloads() {
  if (!inputs.desktopDownloadsContent) return;
  overlays.setPanel(std::nullopt);
  if (inputs.onDesktopOverlayChange) inputs.onDesktopOverlayChange(true);
  if (showingDesktopDownloads) return;
  showingDesktopDownloads = true;
  publishDesktopCommands();
  overlaysChanged.emit();
}

void TextReaderCommands::closeDesktopDownloads() {
  if (!showingDesktopDownloads) return;
  showingDesktopDownloads = false;
  if (inputs.onDesktopOverlayChange) inputs.onDesktopOverlayChange(false);
  publishDesktopCommands();
  overlaysChanged.emit();
}

} // namespace reader
