#include "reader/textreader/TextReaderChromeInputs.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/chrome/ReaderStatusText.h"

namespace reader {

TextReaderChrome::TextReaderChrome(TextReaderModel& readerModel, ReaderBatteryProvider& battery)
    : TalvoReaderChrome({}, battery), model(readerModel) {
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
  downloadsClose.signal_clicked().connect([this] { model.closeDesktopDownloads(); });
  downloadsHeader.append(downloadsClose);
  downloadsTitle.add_css_class("title-3");
  downloadsHeader.append(downloadsTitle);
  downloadsSheet.append(downloadsHeader);
  downloadsSheet.add_css_class("background");
  downloadsLayer.set_child(downloadsSheet);
  add_overlay(downloadsLayer);
  auto keys = Gtk::ShortcutController::create();
  keys->set_scope(Gtk::ShortcutScope::GLOBAL);
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             if (!model.isShowingDesktopDownloads() || !get_mapped()) return false;
                                             model.closeDesktopDownloads();
                                             return true;
                                           })));
  add_controller(keys);

  modelChanged = model.changed.connect([this] {
    // A book that finished loading offers Find.
    model.publishDesktopCommands();
    refresh();
  });
  overlaysChanged = model.overlaysChanged.connect([this] {
    // Which panel is open decides whether the window's commands reach the reader.
    model.publishDesktopCommands();
    refresh();
  });
  bookmarksChanged = model.defaults().signalChanged(ReaderBookmark::defaultsKey).connect([this] {
    reloadBookmarks();
    refresh();
  });
  languageChanged = AppLanguage::signalChanged().connect([this] {
    downloadsTitle.set_text(AppLanguage::localized("collection.downloads"));
    setAccessibleLabel(downloadsClose, AppLanguage::localized("common.close"));
  });
  downloadsTitle.set_text(AppLanguage::localized("collection.downloads"));
  setAccessibleLabel(downloadsClose, AppLanguage::localized("common.close"));
  reloadBookmarks();
  refresh();
}

TextReaderChrome::~TextReaderChrome() {
  modelChanged.disconnect();
  overlaysChanged.disconnect();
  bookmarksChanged.disconnect();
  languageChanged.disconnect();
}

void TextReaderChrome::reloadBookmarks() { bookmarks = ReaderBookmark::load(model.bookmarkKey(), model.defaults()); }

void TextReaderChrome::removeBookmark(const foundation::UUID& id) {
  // Read again: another window may have changed the book's list.
  auto list = ReaderBookmark::load(model.bookmarkKey(), model.defaults());
  const auto before = list.size();
  std::erase_if(list, [&](const ReaderBookmark& bookmark) { return bookmark.id == id; });
  if (list.size() == before) return;
  ReaderBookmark::save(list, model.bookmarkKey(), model.defaults());
}

void TextReaderChrome::refresh() {
  update(makeInputs());
  refreshDownloads();
}

void TextReaderChrome::refreshDownloads() {
  const bool shown = model.isShowingDesktopDownloads();
  if (shown && !downloads && model.readerInputs().desktopDownloadsContent) {
    downloads = model.readerInputs().desktopDownloadsContent();
    if (downloads) {
      downloads->set_vexpand(true);
      downloadsSheet.append(*downloads);
    }
  } else if (!shown && downloads) {
    downloadsSheet.remove(*downloads);
    downloads.reset();
  }
  downloadsLayer.setShown(shown);
}

TalvoReaderChromeInputs TextReaderChrome::makeInputs() {
  auto& m = model;
  const auto& settings = m.settings();
  const auto& document = m.document();
  auto& defaults = m.defaults();
  TalvoReaderChromeInputs in;
  in.panel = m.panel();
  in.setPanel = [&m](std::optional<TalvoReaderPanel> panel) { m.setPanel(panel); };
  in.currentChunkIndex = m.currentChunkIndex();
  in.setCurrentChunkIndex = [&m](std::int64_t chunk) { m.goToChunk(chunk); };
  in.theme = settings.displayedTheme();
  in.isNightModeEnabled = settings.isNightModeEnabled;
  in.setNightModeEnabled = [&defaults](bool on) { defaults.setBool(TextReaderSettingKeys::nightMode, on); };
  in.bookmarks = bookmarks;
  in.catalogTab = catalogTab;
  in.setCatalogTab = [this](ReaderCatalogTab tab) {
    if (catalogTab == tab) return;
    catalogTab = tab;
    refresh();
  };
  in.isAutoPaging = m.isAutoPaging();
  in.usesTraditionalChinese = settings.usesTraditionalChinese;
  in.setUsesTraditionalChinese = [&defaults](bool on) {
    defaults.setBool(TextReaderSettingKeys::traditionalChinese, on);
  };
  in.isSpeechActive = m.isSpeechActive();
  in.showsPassiveStatus = !(settings.pageTurnMode() == ReaderPageTurnMode::curl && !m.isAutoPaging());
  const auto& inputs = m.readerInputs();
  in.isInBookshelf = inputs.isInBookshelf;
  in.dismiss = [&m] { m.dismiss(); };
  in.openBookshelf = inputs.openBookshelf;
  in.openDownloads = m.downloadsAction();
  in.windowCount = 1;
  in.allowsDesktopPageControls = !m.isReaderFindVisible();
  if (document) {
    in.title = document->title;
    in.chapters = document->chapters;
    in.supportsChineseConversion = document->supportsChineseConversion;
    in.chapterPageInfo = m.chapterPageInfo();
    const auto chapterIndex = in.chapterPageInfo.navigationIndex;
    const auto chapterCount = static_cast<std::int64_t>(document->chapters.size());
    in.canMoveToPreviousChapter = chapterIndex - 1 >= 0 && chapterIndex - 1 < chapterCount;
    in.canMoveToNextChapter = chapterIndex + 1 < chapterCount;
    in.pageActions.canTurnBackward = m.canTurnBackward();
    in.pageActions.canTurnForward = m.canTurnForward();
  } else {
    in.title = inputs.source.title;
    in.chapterPageInfo = {0, 1, 1};
  }
  in.pageActions.previous = [&m] { m.turnBackward(); };
  in.pageActions.next = [&m] { m.turnForward(); };
  // Until the reader's own bookmark jump lands, a bookmark opens at its chunk.
  in.openBookmark = [&m](const ReaderBookmark& bookmark) { m.goToChunk(bookmark.chunkIndex); };
  in.removeBookmark = [this](const foundation::UUID& id) { removeBookmark(id); };
  return in;
}

} // namespace reader
