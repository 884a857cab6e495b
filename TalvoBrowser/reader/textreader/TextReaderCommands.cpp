/*
 * Turns button presses, menu actions and window commands into calls on the reader's parts, after
 * testing whether the reader takes commands just now. That test, desktopCommandsAvailable, feeds
 * the book actions, the Find command and the context handed to the window. publishDesktopCommands
 * is the path out: it refreshes the book actions, compares a small signature of the state with the
 * last one sent, and reports a new context when they differ. It has to be called after a change to
 * the state it reads, and reports nothing until startPublishing has run. The downloads list is
 * part of that state, since showing it switches the commands off.
 */
#include "reader/textreader/TextReaderCommands.h"

namespace reader {

// The parts are kept as references, so each must outlive this object. The book actions are built
// here once, and later calls only change their enabled flag and state.
TextReaderCommands::TextReaderCommands(Parts parts)
    : inputs(parts.inputs), loading(parts.loading), pagination(parts.pagination), overlays(parts.overlays),
      settings(parts.settings), saving(parts.saving), readAloud(parts.readAloud), find(parts.find),
      bookmarks(parts.bookmarks), pageTurning(parts.pageTurning) {
  installBookCommands();
}

TextReaderCommands::~TextReaderCommands() {
  // The callbacks handed to the window in desktopCommandContext come from this token, so it ends
  // before anything else is taken down.
  lifetime.end();
  // Whoever still holds the group finds it empty: the bodies went with the screen.
  for (const auto& name : bookActions_->list_actions()) bookActions_->remove_action(name);
}

// --- Chapters ---------------------------------------------------------------------

std::int64_t TextReaderCommands::currentChapterIndex() const {
  // Scans from the last chapter back and takes the first that starts at or before the current
  // chunk, which relies on chapters being in ascending chunk order. With starts at chunks 0, 5 and
  // 9 and chunk 7 in view, 9 fails and 5 fits, giving index 1. Without a document, without
  // chapters or before the first start the answer is 0.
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
  // A book without chapters fails here too: index 0 plus 1 is not below a size of 0.
  return shownDocument && currentChapterIndex() + 1 < static_cast<std::int64_t>(shownDocument->chapters.size());
}

void TextReaderCommands::stepChapter(std::int64_t step) {
  const auto& shownDocument = loading.document();
  if (!shownDocument) return;
  // The target is checked here as well, so a step past either end does nothing, even if the caller
  // did not ask canMoveToPreviousChapter or canMoveToNextChapter first.
  const auto target = currentChapterIndex() + step;
  if (target < 0 || target >= static_cast<std::int64_t>(shownDocument->chapters.size())) return;
  pagination.goToChunk(shownDocument->chapters[static_cast<std::size_t>(target)].chunkIndex);
}

void TextReaderCommands::resetReadingSettings() {
  // The text in view stays in view under the new layout.
  pagination.anchorTextInView();
  // The writes come after the anchor, because a new layout would otherwise be measured without a
  // place to return to.
  auto& store = settings.defaults();
  applyAppearanceDefaults(store);
  store.setBool(TextReaderSettingKeys::nightMode, false);
  store.setInteger(TextReaderSettingKeys::pageTurnMode, TextReaderSettings::defaultPageTurnMode);
  store.setInteger(TextReaderSettingKeys::autoPageMode, TextReaderSettings::defaultAutoPageMode);
}

// --- The book's own commands -----------------------------------------------------------

void TextReaderCommands::installBookCommands() {
  using B = BookCommand;
  using T = TextReaderCommands;
  // refreshBookCommands dereferences every slot of bookActionOf, so each command counted in
  // bookCommands.rows needs a row in this table.
  const std::pair<B, void (T::*)()> rows[] = {
      {B::showContents, &T::openContents},         {B::showBookmarks, &T::openBookmarks},
      {B::showPageSettings, &T::openPageSettings}, {B::toggleAutoPaging, &T::toggleAutoPaging},
      {B::readAloud, &T::openReadAloud},
  };
  for (const auto& [command, body] : rows) {
    const std::string name(bookCommands.name(command));
    // The automatic paging switch shows whether the pages turn by themselves.
    auto action =
        command == B::toggleAutoPaging ? Gio::SimpleAction::create_bool(name, false) : Gio::SimpleAction::create(name);
    // Each checks again when it runs: a menu may hold an older state.
    const auto run = [this, body] {
      // The guide is left only after the test has passed, so a refused command changes nothing on
      // the screen.
      if (!bookCommandsAvailable()) return;
      pageTurning.leaveOperationGuide();
      (this->*body)();
    };
    action->signal_activate().connect([run](const Glib::VariantBase&) { run(); });
    // With a handler on change-state, GIO no longer stores the requested value itself; the switch
    // moves through set_state in refreshBookCommands. The request names a wanted value while the
    // body toggles, so a request for true while the pages already turn must be dropped, or it
    // would stop them.
    if (command == B::toggleAutoPaging)
      action->signal_change_state().connect([this, run](const Glib::VariantBase& wanted) {
        if (Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(wanted).get() != overlays.isAutoPaging()) run();
      });
    bookActions_->add_action(action);
    bookActionOf[static_cast<std::size_t>(command)] = action;
  }
  // Runs after the loop, once the slots are filled.
  refreshBookCommands();
}

bool TextReaderCommands::bookCommandsAvailable() const {
  return desktopCommandsAvailable() && loading.document().has_value();
}

void TextReaderCommands::refreshBookCommands() {
  const bool available = bookCommandsAvailable();
  // Comparing first avoids telling the action's listeners about a value that did not change.
  for (const auto& action : bookActionOf)
    if (action->get_enabled() != available) action->set_enabled(available);
  // set_state does not emit change-state, so showing the paging state here cannot toggle the
  // paging.
  bookActionOf[static_cast<std::size_t>(BookCommand::toggleAutoPaging)]->set_state(
      Glib::Variant<bool>::create(overlays.isAutoPaging()));
}

void TextReaderCommands::openCatalog(ReaderCatalogTab tab) {
  // The tab is set before the panel opens, so whatever reacts to the opening already reads the
  // right one.
  bookmarks.setCatalogTab(tab);
  overlays.setPanel(TalvoReaderPanel::catalog);
}

void TextReaderCommands::openPageSettings() { overlays.setPanel(TalvoReaderPanel::settings); }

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
  // The flag comes first: publishDesktopCommands returns early without it.
  isDesktopCommandPublisherActive = true;
  publishDesktopCommands();
}

void TextReaderCommands::withdraw() {
  isDesktopCommandPublisherActive = false;
  if (inputs.desktopCommandReporter)
    inputs.desktopCommandReporter(DesktopReaderCommandLayer::text, desktopCommandOwnerID, std::nullopt);
  // An empty signature never equals one with five entries, so the next startPublishing reports a
  // context even if the state is the same as before.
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
  // The callback is left unset while find is not available. The signature holds the same test, so
  // a change in it leads to a new context.
  if (desktopFindAvailable()) context.find = lifetime.guard([this] { desktopFind(); });
  // A text book's own commands; a picture book has none.
  if (loading.document())
    context.book = runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(bookActions_->gobj()));
  return context;
}

std::vector<bool> TextReaderCommands::desktopCommandSignature() const {
  // Stands in for the context when looking for changes, since callbacks cannot be compared.
  // Whatever alters the context or the book actions' state has to be listed here: when only
  // automatic paging starts, the last entry flips from false to true and the window is told.
  return {inputs.desktopCommandsEnabled, desktopCommandsAvailable(), desktopFindAvailable(),
          loading.document().has_value(), overlays.isAutoPaging()};
}

void TextReaderCommands::publishDesktopCommands() {
  // Comes before the early returns, so the book actions follow the state even while nothing is
  // published.
  refreshBookCommands();
  if (!isDesktopCommandPublisherActive || !inputs.desktopCommandReporter) return;
  auto signature = desktopCommandSignature();
  if (signature == publishedSignature) return;
  // Stored before the reporter runs, so a nested call with the same state stops at the comparison
  // above.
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
  // An open bar keeps its query and match; openFind would start an empty session.
  if (overlays.isReaderFindVisible()) {
    readerFindFocusRequested.emit();
    return;
  }
  find.openFind();
  // Opening the bar closes the panel and stops automatic paging, both of which the signature
  // depends on.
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
    // The copy keeps the callback alive while it runs, even if the call replaces or destroys the
    // stored one.
    auto open = inputs.openDownloads;
    open();
  }
}

void TextReaderCommands::showDesktopDownloads() {
  if (!inputs.desktopDownloadsContent) return;
  overlays.setPanel(std::nullopt);
  // The host hears this on each call, also when the list is already showing; the steps after the
  // next test run just for the first.
  if (inputs.onDesktopOverlayChange) inputs.onDesktopOverlayChange(true);
  if (showingDesktopDownloads) return;
  // Set before publishing, because desktopCommandsAvailable reads it and the commands must go off
  // while the list covers the page.
  showingDesktopDownloads = true;
  publishDesktopCommands();
  overlaysChanged.emit();
}

void TextReaderCommands::closeDesktopDownloads() {
  if (!showingDesktopDownloads) return;
  // Cleared before the host is told and the commands are published, so both find the list already
  // gone.
  showingDesktopDownloads = false;
  if (inputs.onDesktopOverlayChange) inputs.onDesktopOverlayChange(false);
  publishDesktopCommands();
  overlaysChanged.emit();
}

} // namespace reader
