/*
 * Ties the reader's chrome to the reader's model in both directions. Signals from the model, its
 * overlays and its bookmarks lead to refresh(), which builds a complete new set of inputs, hands
 * it to update() and then brings the downloads layer into line. Requests from the chrome arrive in
 * the overrides, which pass them to the model's parts and do not redraw anything themselves. The
 * panel host, the chips and the cover progress come from factories inside the inputs, and once
 * built each follows the model through its own connections. All of them keep a reference to the
 * model, which must outlive them.
 */
#include "reader/textreader/TextReaderChromeInputs.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "readaloud/views/TalvoReaderTTSView.h"
#include "readaloud/views/sheets/ReaderTTSPanelSheets.h"
#include "reader/chrome/ReaderStatusText.h"
#include "reader/chrome/chips/ReaderChipLayers.h"
#include "reader/chrome/panels/ReaderSettingsSheets.h"
#include "reader/surfaces/ReaderAutoPageCoverProgress.h"
#include "reader/textreader/TextReaderAutoPaging.h"
#include "reader/textreader/TextReaderSettingBindings.h"

namespace reader {

namespace {

// The read-aloud panel and its sheets. Until the first start there is no
// speech controller to show, so the host stays empty and builds the panel
// when the model announces the controller.
class ReadAloudPanelHost : public Gtk::Box {
public:
  ReadAloudPanelHost(TextReaderModel& readerModel, std::function<int()> noticeBand)
      : model(readerModel), noticeBand(std::move(noticeBand)) {
    set_name("reader.readAloud.host");
    set_hexpand(true);
    set_vexpand(true);
    overlaysChanged = model.overlaysChanged.connect([this] { refresh(); });
    // The controller may already exist when the panel is opened, in which case no announcement is
    // still to come.
    refresh();
  }

private:
  readaloud::TalvoReaderTTSValues values() {
    const auto& document = model.loading().document();
    // The stage shows what is read, in the script shown; it follows the book as it grows while it loads.
    // The texts are shared with the reading and the book: each refresh hands them on without copying them.
    const auto* speech = model.readAloud().speech();
    // The speech's own list comes first. Without one, the book's list is taken only when its
    // length differs: a held list of 40 chunks is replaced once the book has 55. A list of equal
    // length is kept, even if it came from the speech.
    if (speech && !speech->chunks().empty())
      chunks = speech->chunks();
    else if (document && chunks.size() != document->chunks.size())
      chunks = document->chunks;
    return {
        .panel = model.overlays().panel(),
        .title = model.loading().shownBookTitle(),
        .chunks = chunks,
        .chapters = model.loading().shownChapters(),
        .coverIndex = static_cast<int>(model.readerInputs().coverIndex),
        .coverImage = model.readerInputs().coverImageFile,
        .textLayout = readaloud::TalvoReaderTTSTextLayout::currentChunk,
        .insets = {},
        .background = readaloud::readerTTSPanelGradient(),
        .shownChunkIndex = static_cast<int>(model.pagination().currentChunkIndex()),
        .sheetTop = noticeBand ? noticeBand() : 0,
        .nightMode = model.settings().isNightModeEnabled,
    };
  }

  void refresh() {
    auto* controller = model.readAloud().speech();
    // The connection made in the constructor stays, so a later overlay change tries again.
    if (!controller) return;
    // The view is built once and afterwards only given new values, so its widgets survive each
    // overlay change. It keeps the controller it was built with.
    if (view) return view->update(values());
    // The actions capture the model through this reference rather than the host, so they do not
    // depend on the host's lifetime.
    auto& m = model;
    view = std::make_unique<readaloud::TalvoReaderTTSView>(
        *controller, values(),
        readaloud::TalvoReaderTTSActions{
            .setPanel = [&m](std::optional<TalvoReaderPanel> panel) { m.overlays().setPanel(panel); },
            .setCurrentChunkIndex = [&m](int chunk) { m.pagination().goToChunk(chunk); },
            .openBookshelf = m.readerInputs().openBookshelf,
            .startReading = [&m] { m.readAloud().startReadAloud(); },
            .sheets = readerTTSPanelSheets(),
        });
    view->set_hexpand(true);
    view->set_vexpand(true);
    append(*view);
  }

  TextReaderModel& model;
  std::function<int()> noticeBand;
  ReaderChunkList chunks;
  std::unique_ptr<readaloud::TalvoReaderTTSView> view;
  // Declared after the view, so it is destroyed first and no refresh can arrive while the view is
  // being torn down.
  runtime::ScopedConnection overlaysChanged;
};

// A chip layer that shows and hides by its own rule whenever the panel,
// automatic paging or read-aloud changes.
template <class Layer>
class ModelChipLayer : public Layer {
public:
  ModelChipLayer(TextReaderModel& model, ReaderChromeChipInputs inputs) : Layer(std::move(inputs)) {
    // The base is a template parameter, so refresh must be named through this-> to be looked up
    // there.
    overlaysChanged = model.overlaysChanged.connect([this] { this->refresh(); });
    // Sets the first visibility, since the signal reports only later changes.
    this->refresh();
  }

private:
  runtime::ScopedConnection overlaysChanged;
};

// How far the current automatic cover turn has run, from the model's session.
class ModelCoverProgress : public ReaderAutoPageCoverProgress {
public:
  explicit ModelCoverProgress(TextReaderModel& readerModel) : model(readerModel) {
    set_name("reader.autoPage.coverProgress");
    // Pointer input passes through the progress to whatever lies beneath it.
    set_can_target(false);
    // Two sources feed the drawing: the session supplies the start and length of the interval, the
    // model's settings supply the theme. A change in either has to redraw it.
    sessionChanged = model.autoPageSession().changed.connect([this] { refresh(); });
    settingsChanged = model.changed.connect([this] { refresh(); });
    refresh();
  }

private:
  void refresh() {
    const auto& session = model.autoPageSession();
    // The start is empty between intervals, and it is handed on that way together with the
    // duration.
    update({.startedAt = session.coverStartedAt(),
            .duration = session.coverDuration(),
            .theme = model.settings().displayedTheme()});
  }

  TextReaderModel& model;
  runtime::ScopedConnection sessionChanged;
  runtime::ScopedConnection settingsChanged;
};

} // namespace

// The base begins with empty inputs, because the real ones point back at this object and its
// members. refresh() at the end of the constructor supplies them, once the widgets and connections
// exist.
TextReaderChrome::TextReaderChrome(TextReaderModel& readerModel, ReaderBatteryProvider& battery,
                                   std::function<int()> noticeBand)
    : TalvoReaderChrome({}, battery), model(readerModel), noticeBand(std::move(noticeBand)) {
  downloadsSheet.set_name("reader.downloads.sheet");
  downloadsSheet.set_hexpand(true);
  downloadsSheet.set_vexpand(true);
  downloadsHeader.set_margin_start(12);
  downloadsHeader.set_margin_end(12);
  downloadsHeader.set_margin_top(8);
  downloadsHeader.set_margin_bottom(8);
  downloadsClose.set_name("reader.downloads.close");
  downloadsClose.set_icon_name("go-previous-symbolic");
  downloadsClose.set_has_frame(false);
  // The button only asks the model to close the list. The content is taken down by
  // refreshDownloads() when a refresh finds the flag off.
  downloadsClose.signal_clicked().connect([this] { model.commands().closeDesktopDownloads(); });
  downloadsHeader.append(downloadsClose);
  downloadsTitle.add_css_class("title-3");
  downloadsHeader.append(downloadsTitle);
  downloadsSheet.append(downloadsHeader);
  // The style class paints an opaque window background, so the pages do not show through the list.
  downloadsSheet.add_css_class("background");
  downloadsLayer.set_child(downloadsSheet);
  add_overlay(downloadsLayer);
  auto keys = Gtk::ShortcutController::create();
  // Global scope lets Escape work wherever the focus is in the window, not just inside the chrome.
  // The callback must therefore decide for itself whether the key is meant for it.
  keys->set_scope(Gtk::ShortcutScope::GLOBAL);
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             // Returning false leaves Escape to other handlers
                                             // when no list is open here or when this reader is
                                             // not on screen.
                                             if (!model.commands().isShowingDesktopDownloads() || !get_mapped())
                                               return false;
                                             model.commands().closeDesktopDownloads();
                                             return true;
                                           })));
  add_controller(keys);

  modelChanged = model.changed.connect([this] {
    // A book that finished loading offers Find.
    model.commands().publishDesktopCommands();
    refresh();
  });
  overlaysChanged = model.overlaysChanged.connect([this] {
    // Which panel is open decides whether the window's commands reach the reader.
    model.commands().publishDesktopCommands();
    refresh();
  });
  bookmarksChanged = model.bookmarks().bookmarksChanged.connect([this] { refresh(); });
  // Another window may change the book's list.
  bookmarkStoreChanged = model.defaults().signalChanged(ReaderBookmark::defaultsKey).connect([this] {
    // The reload compares the stored list with the one in memory, so a save made by this reader
    // does not cause a second refresh through bookmarksChanged.
    model.bookmarks().reloadBookmarks();
  });
  languageChanged = AppLanguage::signalChanged().connect([this] {
    downloadsTitle.set_text(AppLanguage::localized("collection.downloads"));
    setAccessibleLabel(downloadsClose, AppLanguage::localized("common.close"));
  });
  // The language signal covers later changes only, so the first texts are set here. Both places
  // must stay in step when a label is added.
  downloadsTitle.set_text(AppLanguage::localized("collection.downloads"));
  setAccessibleLabel(downloadsClose, AppLanguage::localized("common.close"));
  refresh();
}

void TextReaderChrome::startSpeech() { model.readAloud().startReadAloud(); }

void TextReaderChrome::setPanel(std::optional<TalvoReaderPanel> panel) { model.overlays().setPanel(panel); }

void TextReaderChrome::goToChunk(std::int64_t chunk) { model.pagination().goToChunk(chunk); }

void TextReaderChrome::setCatalogTab(ReaderCatalogTab tab) { model.bookmarks().setCatalogTab(tab); }

void TextReaderChrome::setUsesTraditionalChinese(bool on) {
  // Only the stored setting is written. The inputs take the value from the model's settings on a
  // later refresh, not from this call.
  model.defaults().setBool(TextReaderSettingKeys::traditionalChinese, on);
}

void TextReaderChrome::dismiss() { model.commands().dismiss(); }

void TextReaderChrome::openBookshelf() {
  // The action runs from a local copy, which stays alive even if the call replaces the model's
  // inputs.
  if (auto open = model.readerInputs().openBookshelf) open();
}

void TextReaderChrome::openDownloads() { model.commands().openDownloads(); }

void TextReaderChrome::openWindows() {
  // The same condition sets offersWindows in makeInputs(), so a request without an overview to
  // show does nothing.
  if (model.readerInputs().windowOverview) model.overlays().showWindowOverview();
}

void TextReaderChrome::addBookmark() { model.bookmarks().addBookmark(); }

void TextReaderChrome::openSearch() { model.find().openFind(); }

void TextReaderChrome::previousChapter() { model.commands().goToPreviousChapter(); }

void TextReaderChrome::nextChapter() { model.commands().goToNextChapter(); }

void TextReaderChrome::turnBackward() { model.pageTurning().turnBackward(); }

void TextReaderChrome::turnForward() { model.pageTurning().turnForward(); }

void TextReaderChrome::openBookmark(const ReaderBookmark& bookmark) { model.bookmarks().openBookmark(bookmark); }

void TextReaderChrome::removeBookmark(const foundation::UUID& id) { model.bookmarks().deleteBookmark(id); }

void TextReaderChrome::resetSettings() { model.commands().resetReadingSettings(); }

void TextReaderChrome::stopSpeech() {
  // There is no controller before the first start, and then there is nothing to stop.
  if (auto* speech = model.readAloud().speech()) speech->stop();
}

ReaderChromePanelContents TextReaderChrome::makeContents() {
  auto& m = model;
  // Two steps: the outer call fixes which panel is meant, and the inner function runs when the
  // chrome asks for the content. The bindings are thus made for each sheet as it is built, not on
  // every refresh.
  const auto sheet = [this](TalvoReaderPanel panel) -> ReaderChromeContentFactory {
    return [this, panel] {
      const auto inputs = TextReaderSettingBindings(model).sheetInputs(
          [this] { model.commands().resetReadingSettings(); }, [this] { stopSpeech(); });
      return makeReaderSettingsSheet(panel, inputs);
    };
  };
  // The chips get functions instead of values, so a chip layer that outlives this set of inputs
  // still asks for the current panel, paging state and controller. Both chip factories keep their
  // own copy of the set.
  const ReaderChromeChipInputs chips{
      .panel = [&m] { return m.overlays().panel(); },
      .setPanel = [&m](std::optional<TalvoReaderPanel> panel) { m.overlays().setPanel(panel); },
      .speechController = [&m] { return m.readAloud().speech(); },
      .isAutoPaging = [&m] { return m.overlays().isAutoPaging(); },
      .startSpeech = [this] { startSpeech(); },
      .safeAreaInsets = {},
      .pageFoot = [&m] { return m.pagination().spreadLayout().pageFootHeight(); },
  };
  ReaderChromePanelContents contents;
  contents.settings = sheet(TalvoReaderPanel::settings);
  contents.fontPicker = sheet(TalvoReaderPanel::fontPicker);
  contents.backgroundPicker = sheet(TalvoReaderPanel::backgroundPicker);
  contents.autoPageSettings = sheet(TalvoReaderPanel::autoPageSettings);
  // The band function is copied into the factory and from there into the host, so the host can ask
  // for the current height each time it refreshes its values.
  contents.readAloud = [&m, band = noticeBand] { return std::make_unique<ReadAloudPanelHost>(m, band); };
  contents.coverProgress = [&m] { return std::make_unique<ModelCoverProgress>(m); };
  contents.autoPagingChip = [&m, chips] { return std::make_unique<ModelChipLayer<ReaderAutoPageChipLayer>>(m, chips); };
  contents.readAloudChip = [&m, chips] { return std::make_unique<ModelChipLayer<ReaderSpeechOverlay>>(m, chips); };
  return contents;
}

void TextReaderChrome::refresh() {
  update(makeInputs());
  refreshDownloads();
}

void TextReaderChrome::refreshDownloads() {
  const bool shown = model.commands().isShowingDesktopDownloads();
  // The content is built when the list is first shown and kept while it stays open, so repeated
  // refreshes do not rebuild it. If the factory returns null, the next refresh while the list is
  // shown tries again.
  if (shown && !downloads && model.readerInputs().desktopDownloadsContent) {
    downloads = model.readerInputs().desktopDownloadsContent();
    if (downloads) {
      downloads->set_vexpand(true);
      downloadsSheet.append(*downloads);
    }
  } else if (!shown && downloads) {
    // The box has to let go of the widget before its owner destroys it. Reopening the list builds
    // new content.
    downloadsSheet.remove(*downloads);
    downloads.reset();
  }
  // Called on each refresh, also when there is no content, so the layer follows the model's flag
  // alone.
  downloadsLayer.setShown(shown);
}

TalvoReaderChromeInputs TextReaderChrome::makeInputs() {
  auto& m = model;
  const auto& settings = m.settings();
  const auto& document = m.loading().document();
  TalvoReaderChromeInputs in;
  // Requests made in the chrome come back to this object's private overrides.
  in.actions = this;
  in.panel = m.overlays().panel();
  in.currentChunkIndex = m.pagination().currentChunkIndex();
  in.theme = settings.displayedTheme();
  in.isNightModeEnabled = settings.isNightModeEnabled;
  // The first call loads the stored bookmarks, so building the inputs can read the defaults.
  in.bookmarks = m.bookmarks().bookmarks();
  in.catalogTab = m.bookmarks().catalogTab();
  in.isAutoPaging = m.overlays().isAutoPaging();
  in.usesTraditionalChinese = settings.usesTraditionalChinese;
  in.isSpeechActive = m.readAloud().isSpeechActive();
  // The find bar lies where the status line is: the line gives way while it shows.
  // The curl's pages are pictures of whole pages: each draws its own line.
  in.showsPassiveStatus = !(settings.pageTurnMode() == ReaderPageTurnMode::curl && !m.overlays().isAutoPaging()) &&
                          !m.overlays().isReaderFindVisible();
  const auto& inputs = m.readerInputs();
  in.isInBookshelf = inputs.isInBookshelf;
  // Whether a function is set decides whether the chrome offers the matching control; the function
  // itself is not called here. The windows entry below works the same way.
  in.offersBookshelf = static_cast<bool>(inputs.openBookshelf);
  in.offersDownloads = m.commands().offersDownloads();
  in.offersWindows = static_cast<bool>(inputs.windowOverview);
  // The window's pages and readers, at least 1; only the open controls show it.
  if (in.panel == TalvoReaderPanel::controls && inputs.windowCount)
    in.windowCount = std::max<std::int64_t>(1, inputs.windowCount());
  in.allowsDesktopPageControls = !m.overlays().isReaderFindVisible();
  // The position, the chapters and the turn flags need a loaded book. Without one, whatever the
  // other branch does not set keeps its default.
  if (document) {
    in.title = m.loading().shownBookTitle();
    in.chapters = m.loading().shownChapters();
    in.supportsChineseConversion = document->supportsChineseConversion;
    // Compares the shown chunk with its original text, so the flag tells whether this chunk really
    // differs. A chunk that the conversion leaves unchanged counts as not converted, even with the
    // setting on. The range check comes first because the index is used on the chunk list.
    if (const auto chunk = m.pagination().currentChunkIndex();
        in.supportsChineseConversion && chunk >= 0 && chunk < static_cast<std::int64_t>(document->chunks.size()))
      if (const auto shown = m.loading().scriptConvertedText(chunk))
        in.showsConvertedScript = *shown != document->chunks[static_cast<std::size_t>(chunk)];
    in.chapterPageInfo = m.pagination().chapterPageInfo();
    in.canMoveToPreviousChapter = m.commands().canMoveToPreviousChapter();
    in.canMoveToNextChapter = m.commands().canMoveToNextChapter();
    in.pageTurns.canTurnBackward = m.pageTurning().canTurnBackward();
    in.pageTurns.canTurnForward = m.pageTurning().canTurnForward();
    in.pageTurns.rightToLeft = m.loading().readsRightToLeft();
  } else {
    // Until the book is there, the title comes from the source the reader was opened with.
    in.title = inputs.source.title;
    in.chapterPageInfo = {0, 1, 1};
  }
  // Each pass makes new factories but no widgets; those are built when a factory is called.
  in.contents = makeContents();
  return in;
}

} // namespace reader
