/*
 * Holds the text, title and chapters being read aloud for the window and hands them to the shared
 * speech controller. Text comes from the selected page, from ready-made article chunks or from an
 * agent's answer, and each route fills the same fields that the panel is drawn from. Page text
 * arrives through a callback, so it is checked against the selected page before use. While speech
 * is active and the panel is closed, a floating pill stands in for it.
 */
#include "window/BrowserWebReadAloud.h"

#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "readaloud/text/ReadAloudTextChunker.h"
#include "readaloud/views/TalvoReaderTTSView.h"

using readaloud::ReadAloudTextChunker;
using readaloud::TalvoReaderTTSView;

// "  News " becomes "News"; a title that is empty or only white space gives the localized
// current-page name.
std::string BrowserWebReadAloud::displayTitle(const std::string& title) {
  const auto trimmed = ostrel::text::trimmingWhiteSpace(title);
  return trimmed.empty() ? AppLanguage::localized(currentPageKey) : std::string(trimmed);
}

// Treats the whole text as one chapter starting at chunk 0; with no chunks there is no chapter to
// point at.
std::vector<reader::ReaderNavigationChapter> BrowserWebReadAloud::chapters(const std::string& displayTitle,
                                                                           std::size_t chunkCount) {
  if (chunkCount == 0) return {};
  return {{displayTitle, 0}};
}

namespace {

// What the panel shows of the window's reading.
readaloud::TalvoReaderTTSValues panelValues(const std::optional<TalvoReaderPanel>& panel, const std::string& title,
                                            const std::vector<std::string>& chunks,
                                            std::vector<reader::ReaderNavigationChapter> chapters) {
  return {
      .panel = panel,
      .title = BrowserWebReadAloud::displayTitle(title),
      .chunks = chunks,
      .chapters = std::move(chapters),
      .coverIndex = 0,
      .textLayout = readaloud::TalvoReaderTTSTextLayout::continuous,
      .insets = {},
      .background = readaloud::readerTTSPanelGradient(),
  };
}

} // namespace

BrowserWebReadAloud::BrowserWebReadAloud(BrowserWebReadAloudInputs in) : inputs(std::move(in)) {
  inputs.host.panels.registry().add<TalvoReaderTTSView>(
      BrowserPanel::webReadAloud,
      {
          .make =
              [this] {
                return std::make_unique<TalvoReaderTTSView>(
                    inputs.controller, panelValues(panel_, title_, chunks_, shownChapters()),
                    readaloud::TalvoReaderTTSActions{
                        .setPanel = [this](std::optional<TalvoReaderPanel> panel) { setPanel(panel); },
                        .setCurrentChunkIndex = [this](int index) { currentChunkIndex_ = index; },
                        .openBookshelf = {},
                        .startReading = [this] { readAloud(); },
                        .sheets = inputs.sheets,
                    });
              },
          .update =
              [this](TalvoReaderTTSView& view) { view.update(panelValues(panel_, title_, chunks_, shownChapters())); },
      });
  // Made once and kept under the panels, which come later into the overlay.
  pill_ = std::make_unique<readaloud::TalvoReaderTTSFloatingControl>(readaloud::TalvoReaderTTSFloatingControlInputs{
      .controller = inputs.controller,
      .open = [this] { showWebReadAloudPanel(); },
      .stop = [this] { inputs.controller.stop(); },
  });
  pill_->set_visible(false);
  inputs.pageOverlay.add_overlay(*pill_);
  // The pill follows every controller event, but the chrome is refreshed only when speech turns
  // active or inactive, not on each step of progress.
  controllerConnection = inputs.controller.events().changed.connect([this] {
    refreshPill();
    if (inputs.controller.isActive() == wasActive) return;
    wasActive = inputs.controller.isActive();
    inputs.host.refreshChrome();
  });
}

BrowserWebReadAloud::~BrowserWebReadAloud() {
  // Ended first, so a page text callback still waiting cannot run against a panel object that is
  // being torn down.
  lifetime.end();
  controllerConnection.reset();
  inputs.pageOverlay.remove_overlay(*pill_);
}

bool BrowserWebReadAloud::selectedTabIsPrivate() const {
  const auto tab = inputs.tabs.selectedTab();
  return tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
}

// Loads the page's text if it is not held yet, and starts speech only when asked to. Without a
// selected page or an address it does nothing.
void BrowserWebReadAloud::startWebReadAloud(bool speak) {
  auto* page = inputs.tabs.selectedPage();
  if (!page || !page->currentURL()) return;
  const auto url = *page->currentURL();
  // Chunks already held for this address are used again, whichever route filled them, and speech
  // restarts from the first. A read that found no text leaves the list empty, so the next call
  // asks the page again.
  if (url_ == url && !chunks_.empty()) {
    if (speak) startSession();
    return;
  }
  url_ = url;
  title_ = page->title();
  chunks_.clear();
  chapters_.clear();
  currentChunkIndex_ = 0;
  // Taken now, while the tab that asked is selected, and used when the session starts after the
  // text has arrived.
  sessionIsPrivate = selectedTabIsPrivate();
  // Shows the new title with no text while the page is being read.
  refreshPanel();
  page->scripts().visibleText(visibleTextLimit, lifetime.guard([this, page, url, speak](std::string text) {
    startFromPageText(text, page, url, speak);
  }));
}

// Runs when the page's text arrives. The page pointer is compared with the selected page before it
// is used, so a page that has gone is not touched. The title is read again because it may have
// changed since the request.
void BrowserWebReadAloud::startFromPageText(const std::string& text, nembra::WebPageModel* page,
                                            const foundation::URL& url, bool speak) {
  // A tab switch or a navigation while the text was read: the text belongs to nothing shown now.
  if (inputs.tabs.selectedPage() != page || page->currentURL() != url) return;
  chunks_ = ReadAloudTextChunker::chunks(text, ReadAloudTextChunker::pageChunkLength);
  title_ = page->title();
  currentChunkIndex_ = 0;
  refreshPanel();
  if (chunks_.empty()) {
    inputs.host.notices.showConfirmationToast(noTextKey);
    return;
  }
  // Needs a first chunk, hence after the empty check. It also runs when only the settings were
  // opened, so the voices already suit the text.
  inputs.controller.voices().updateLanguage(chunks_.front());
  if (speak) startSession();
}

void BrowserWebReadAloud::startSession() {
  const auto shownTitle = displayTitle(title_);
  // Set before start, so the session is marked private or not from its beginning.
  inputs.controller.setPrivateSession(sessionIsPrivate);
  inputs.controller.start(chunks_, shownChapters(), 0, 0, shownTitle, 0);
}

// Chapters supplied with articles win; otherwise a single one is derived from the title. An empty
// chapters_ therefore means one chapter, not none.
std::vector<reader::ReaderNavigationChapter> BrowserWebReadAloud::shownChapters() const {
  if (!chapters_.empty()) return chapters_;
  return chapters(displayTitle(title_), chunks_.size());
}

void BrowserWebReadAloud::readArticles(const foundation::URL& url, const std::string& pageTitle,
                                       std::vector<std::string> chunks,
                                       std::vector<reader::ReaderNavigationChapter> chapters, bool isPrivate) {
  // Leaves the current reading untouched when there is nothing to read; the later use of the first
  // chunk relies on this.
  if (chunks.empty()) return;
  url_ = url;
  title_ = pageTitle;
  chunks_ = std::move(chunks);
  chapters_ = std::move(chapters);
  currentChunkIndex_ = 0;
  sessionIsPrivate = isPrivate;
  inputs.controller.voices().updateLanguage(chunks_.front());
  startSession();
  refreshPanel();
}

// Sets the panel's mode but does not open it, so speech started from a closed panel shows the
// pill.
void BrowserWebReadAloud::readAloud() {
  panel_ = TalvoReaderPanel::tts;
  startWebReadAloud(true);
}

// Opens the panel first, then loads the text without speaking, so the panel can fill in when the
// text arrives.
void BrowserWebReadAloud::showReadAloudSettings() {
  showWebReadAloudPanel();
  startWebReadAloud(false);
}

void BrowserWebReadAloud::showWebReadAloudPanel() {
  panel_ = TalvoReaderPanel::tts;
  // The panel must be marked as showing before the two refreshes: refreshPanel() skips a hidden
  // one, and refreshPill() hides the pill only when the panel shows.
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::webReadAloud); });
  refreshPanel();
  refreshPill();
}

// No value closes the panel; any other value redraws it in that mode. The pill is refreshed last
// because it depends on whether the panel is still showing.
void BrowserWebReadAloud::setPanel(std::optional<TalvoReaderPanel> panel) {
  panel_ = panel;
  if (!panel)
    inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::webReadAloud); });
  else
    refreshPanel();
  refreshPill();
}

// Adds to a reading in progress, or starts a new one when nothing is active. When adding, the
// address, title and privacy of the running session stay as they were.
void BrowserWebReadAloud::speakAgentText(const std::string& text, const std::optional<std::string>& title,
                                         const foundation::URL& url, bool isPrivate) {
  auto chunks = ReadAloudTextChunker::chunks(text, ReadAloudTextChunker::pageChunkLength);
  if (chunks.empty()) return;
  const auto chapterTitle = title && !title->empty() ? *title : AppLanguage::localized(agentTitleKey);
  if (inputs.controller.isActive()) {
    inputs.controller.enqueue(chunks, chapterTitle);
    // The chapter's start is the chunk count before the new text is added: with 12 chunks held, it
    // begins at index 12. It must therefore come before the insert. With no chapter list, the
    // added text falls under the single derived chapter.
    if (!chapters_.empty()) chapters_.push_back({chapterTitle, static_cast<std::int64_t>(chunks_.size())});
    chunks_.insert(chunks_.end(), chunks.begin(), chunks.end());
    refreshPanel();
    return;
  }
  url_ = url;
  title_ = chapterTitle;
  chunks_ = std::move(chunks);
  // Clears chapters left from earlier articles, whose start positions would not fit the new
  // chunks.
  chapters_.clear();
  currentChunkIndex_ = 0;
  sessionIsPrivate = isPrivate;
  inputs.controller.voices().updateLanguage(chunks_.front());
  inputs.controller.setPrivateSession(isPrivate);
  inputs.controller.start(chunks_, {{chapterTitle, 0}}, 0, 0, chapterTitle, 0);
  refreshPanel();
}

void BrowserWebReadAloud::refreshPanel() {
  if (inputs.host.presentation().isShowing(BrowserPanel::webReadAloud)) inputs.host.panels.updateShown();
}

void BrowserWebReadAloud::refreshPill() {
  const bool shown = inputs.controller.isActive() && !inputs.host.presentation().isShowing(BrowserPanel::webReadAloud);
  // Leaves early when visibility is unchanged, so ordinary progress events do not reset the pill's
  // place.
  if (shown == pill_->get_visible()) return;
  // Shown again later, the pill starts at its first place.
  if (!shown) pill_->resetPlace();
  pill_->set_visible(shown);
  pill_->refresh();
}
