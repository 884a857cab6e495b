// The chrome over a real text reader: the status line and page pill over a
// book, the window's Close and Find commands as the open panel changes, the
// downloads list shown inside the reader, night mode through the window's switch
// and a bookmark deleted from the store through the catalog's dialog; the
// chrome's controls reaching the reader's own actions, settings sheets,
// read-aloud panel and chips; the windows badge asking for its count; a book
// closed while its find field has the keys.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "../readaloud/FakeSpeechEngine.h"
#include "../readaloud/ManualSpeechScheduler.h"
#include "../reader-pages/DrawnPages.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/TalvoReaderTTSView.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "reader/chrome/chips/ReaderChipLayers.h"
#include "reader/surfaces/ReaderAutoPageCoverProgress.h"

#include "reader/chrome/TalvoReaderChrome.h"
#include "reader/find/TalvoReaderFindBar.h"
#include "reader/textreader/TextReaderChromeInputs.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/GLibOwnership.h"
#include "support/FieldHandlers.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"
#include "support/WindowCommandStandIn.h"

using namespace reader;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// The panel the chrome shows, if any.
Gtk::Widget* panelContent(Gtk::Widget& chrome) {
  return testsupport::namedWidget<Gtk::Widget>(chrome, "reader.panelFrame").get_first_child();
}

// The settings sheet kept behind a picker, if any.
Gtk::Widget* settingsBehindPicker(Gtk::Widget& chrome) {
  return testsupport::namedWidget<Gtk::Widget>(chrome, "reader.settingsFrame").get_first_child();
}

// Activates a control once its layer has faded in far enough to map it.
inline void activateShown(Gtk::Widget& control) {
  ASSERT_TRUE(testsupport::spinUntil([&] { return control.get_mapped(); }));
  control.activate();
}

template <class T>
T* findOfType(Gtk::Widget& root) {
  if (auto* found = dynamic_cast<T*>(&root)) return found;
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = findOfType<T>(*child)) return found;
  return nullptr;
}

ReaderDocument fourChapterBook() {
  ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "Four Parts";
  std::vector<std::string> chunks;
  for (int chapter = 0; chapter < 4; ++chapter) {
    std::string text = "Part " + std::to_string(chapter + 1) + "\n";
    for (int line = 0; line < 30; ++line) text += "A line of the story that fills the page a little more.\n";
    chunks.push_back(text);
    document.chapters.push_back({"Part " + std::to_string(chapter + 1), chapter});
  }
  document.chunks = ReaderChunkList(chunks);
  return document;
}

struct ReaderScreen {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder files;
  std::optional<DesktopReaderCommandContext> published;
  int dismissals = 0;
  std::vector<bool> overlayChanges;
  std::int64_t windows = 3;
  int windowCountAsks = 0;
  Gtk::Window window;
  std::unique_ptr<TextReaderView> view;
  std::shared_ptr<readaloudtest::ManualSpeechScheduler> scheduler =
      std::make_shared<readaloudtest::ManualSpeechScheduler>();

  // coverPicture: the book's own cover, as a bookshelf EPUB keeps it.
  explicit ReaderScreen(std::optional<std::string> coverPicture = std::nullopt,
                        ReaderDocument document = fourChapterBook()) {
    runtime::UserDefaults::resetStandard();
    // A reader seen before: the operation guide does not cover the page.
    runtime::UserDefaults::standard().setBool(TextReaderSettingKeys::operationGuideSeen, true);
    TextReaderInputs inputs;
    inputs.source = TextReaderSource::inMemory(std::move(document));
    inputs.sourceIdentifier = "four-parts";
    inputs.isInBookshelf = true;
    if (coverPicture) inputs.coverImageFile = files.write("cover", *coverPicture);
    inputs.desktopCommandsEnabled = true;
    inputs.dismiss = [this] { ++dismissals; };
    inputs.onDesktopOverlayChange = [this](bool shown) { overlayChanges.push_back(shown); };
    inputs.desktopCommandReporter = [this](DesktopReaderCommandLayer, const foundation::UUID&,
                                           std::optional<DesktopReaderCommandContext> context) {
      published = std::move(context);
    };
    inputs.windowCount = [this] {
      ++windowCountAsks;
      return windows;
    };
    inputs.desktopDownloadsContent = [] {
      auto list = std::make_unique<Gtk::Label>("downloads");
      list->set_name("test.downloadsList");
      return list;
    };
    view = std::make_unique<TextReaderView>(std::move(inputs));
    view->model().readAloud().setSpeechControllerFactory([this] {
      return std::make_unique<readaloud::ReaderSpeechController>(readaloud::ReaderSpeechControllerDependencies{
          std::make_unique<readaloudtest::FakeSpeechEngine>(), scheduler});
    });
    window.set_default_size(900, 700);
    window.set_child(*view);
    window.present();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return model().loading().document() && model().pagination().paginationReady(); }));
    testsupport::runQueuedWork();
  }
  ~ReaderScreen() {
    window.unset_child();
    view.reset();
    runtime::UserDefaults::resetStandard();
  }
  TextReaderModel& model() { return view->model(); }
  TextReaderChrome& chrome() {
    auto* chrome = dynamic_cast<TextReaderChrome*>(testsupport::findWidget(*view, "reader.chrome"));
    EXPECT_NE(chrome, nullptr);
    return *chrome;
  }
};

// Chapters of two chunks each: a chapter's pages are counted over more than one chunk.
ReaderDocument twoChunkChapterBook() {
  auto document = fourChapterBook();
  std::vector<std::string> chunks;
  document.chapters.clear();
  for (int chunk = 0; chunk < 8; ++chunk) {
    std::string text = chunk % 2 == 0 ? "Part " + std::to_string(chunk / 2 + 1) + "\n" : std::string();
    for (int line = 0; line < 20; ++line) text += "A line of the story that fills the page a little more.\n";
    chunks.push_back(text);
    if (chunk % 2 == 0) document.chapters.push_back({"Part " + std::to_string(chunk / 2 + 1), chunk});
  }
  document.chunks = ReaderChunkList(chunks);
  return document;
}

} // namespace

// The page counter comes with the chapter's first page, not with a later turn.
TEST(TextReaderChrome, TheCounterShowsRightAfterAJumpFromTheContents) {
  ReaderScreen screen(std::nullopt, twoChunkChapterBook());
  auto& model = screen.model();
  auto& chrome = screen.chrome();
  const auto counter = [&] {
    return namedWidget<Gtk::Label>(chrome.passiveStatus(), "reader.chapterPageProgress").get_text().raw();
  };
  for (const std::int64_t chapter : {2, 1, 3}) {
    SCOPED_TRACE(chapter);
    model.commands().openContents();
    const auto name = "reader.catalog.chapter." + std::to_string(2 * chapter);
    Gtk::Widget* row = nullptr;
    TALVO_WAIT_UNTIL((row = testsupport::findWidget(chrome.catalogDrawer(), name)) && row->get_mapped());
    g_signal_emit_by_name(row->gobj(), "clicked");
    TALVO_WAIT_UNTIL(!model.overlays().panel() && model.pagination().paginationReady() &&
                     model.pagination().currentChunkIndex() == 2 * chapter);
    testsupport::runQueuedWork();
    EXPECT_TRUE(counter().starts_with("1/")) << counter();
  }
}

TEST(TextReaderChrome, StatusPillAndTheWindowsCommandsFollowThePanel) {
  ReaderScreen screen;
  auto& chrome = screen.chrome();
  EXPECT_TRUE(chrome.passiveStatusLayer().isShown());
  const auto progress = namedWidget<Gtk::Label>(chrome.passiveStatus(), "reader.chapterPageProgress").get_text();
  EXPECT_TRUE(progress.raw().starts_with("1/")) << progress;
  EXPECT_TRUE(progress.raw().ends_with("%")) << progress;

  ASSERT_TRUE(screen.published.has_value());
  EXPECT_TRUE(screen.published->isEnabled);
  EXPECT_TRUE(screen.published->find.has_value());

  // The pill's menu opens the controls; the commands stay on.
  activateShown(chrome.desktopPageControls().menuButton());
  ASSERT_TRUE(testsupport::spinUntil([&] { return screen.model().overlays().panel() == TalvoReaderPanel::controls; }));
  EXPECT_TRUE(screen.published->isEnabled);

  // The page settings take them: an earlier Close does nothing now.
  auto staleClose = screen.published->close;
  activateShown(chrome.controls().bottomBar().pageSettingsItem());
  ASSERT_TRUE(testsupport::spinUntil([&] { return screen.model().overlays().panel() == TalvoReaderPanel::settings; }));
  EXPECT_FALSE(screen.published->isEnabled);
  EXPECT_FALSE(screen.published->find.has_value());
  staleClose();
  EXPECT_EQ(screen.dismissals, 0);

  // Back with the controls, Find opens the find bar and closes the panel.
  screen.model().overlays().setPanel(TalvoReaderPanel::controls);
  ASSERT_TRUE(screen.published->isEnabled);
  ASSERT_TRUE(screen.published->find.has_value());
  (*screen.published->find)();
  EXPECT_TRUE(screen.model().overlays().isReaderFindVisible());
  EXPECT_FALSE(screen.model().overlays().panel().has_value());
  EXPECT_FALSE(chrome.layers().desktopPageControls); // the find bar owns the bottom
  screen.published->close();
  EXPECT_EQ(screen.dismissals, 1);
}

TEST(TextReaderChrome, DownloadsShowInsideTheReaderAndTakeTheCommands) {
  ReaderScreen screen;
  auto& chrome = screen.chrome();
  screen.model().overlays().setPanel(TalvoReaderPanel::controls);
  auto& downloads = namedButton(chrome.controls(), "reader.downloads");
  ASSERT_TRUE(downloads.get_visible());
  activateShown(downloads);
  ASSERT_TRUE(testsupport::spinUntil([&] { return screen.model().commands().isShowingDesktopDownloads(); }));
  EXPECT_FALSE(screen.model().overlays().panel().has_value());
  EXPECT_EQ(screen.overlayChanges, std::vector<bool>{true});
  ASSERT_NE(chrome.downloadsContentForTesting(), nullptr);
  EXPECT_EQ(chrome.downloadsContentForTesting()->get_name().raw(), "test.downloadsList");
  EXPECT_FALSE(screen.published->isEnabled);

  activateShown(namedButton(chrome, "reader.downloads.close"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return !screen.model().commands().isShowingDesktopDownloads(); }));
  EXPECT_EQ(chrome.downloadsContentForTesting(), nullptr);
  EXPECT_TRUE(screen.published->isEnabled);
}

TEST(TextReaderChrome, NightModeAndBookmarksGoThroughTheStore) {
  ReaderScreen screen;
  auto& defaults = runtime::UserDefaults::standard();
  ReaderBookmark first;
  first.id = foundation::UUID::random();
  first.title = "First";
  first.chunkIndex = 2;
  first.createdAt = foundation::Date::now();
  ReaderBookmark second = first;
  second.id = foundation::UUID::random();
  second.title = "Second";
  ReaderBookmark::save({second, first}, screen.model().loading().bookmarkKey(), defaults);

  // The bottom bar's night mode runs the window's switch, which writes the setting the book follows.
  int switchRuns = 0;
  auto windowCommands = testsupport::windowCommandStandIn({});
  testsupport::addStandInSwitch(windowCommands, browserWindowCommands.name(BrowserWindowCommand::toggleNightMode),
                                false, [&] {
                                  ++switchRuns;
                                  defaults.setBool(TextReaderSettingKeys::nightMode, true);
                                });
  gtk_widget_insert_action_group(GTK_WIDGET(screen.window.gobj()), "win", windowCommands.get());
  auto& chrome = screen.chrome();
  screen.model().overlays().setPanel(TalvoReaderPanel::controls);
  activateShown(chrome.controls().bottomBar().nightModeItem());
  ASSERT_TRUE(testsupport::spinUntil([&] { return defaults.boolValue(TextReaderSettingKeys::nightMode); }));
  EXPECT_EQ(switchRuns, 1);
  EXPECT_EQ(chrome.inputs().theme, ReaderTheme::night);

  ASSERT_EQ(chrome.inputs().bookmarks.size(), 2u);
  auto& drawer = chrome.catalogDrawer();
  screen.model().overlays().setPanel(TalvoReaderPanel::catalog);
  drawer.panel().handleBookmarkTap(first, 300);
  ASSERT_TRUE(drawer.actionBookmark().has_value());
  activateShown(namedButton(drawer.dialog(), "reader.bookmarkDelete"));
  ASSERT_TRUE(testsupport::spinUntil(
      [&] { return ReaderBookmark::load(screen.model().loading().bookmarkKey(), defaults).size() == 1; }));
  EXPECT_EQ(ReaderBookmark::load(screen.model().loading().bookmarkKey(), defaults)[0].title, "Second");
  EXPECT_EQ(chrome.inputs().bookmarks.size(), 1u);
  EXPECT_EQ(screen.model().overlays().panel(), TalvoReaderPanel::catalog);

  // A chapter from the catalog moves the reader and closes it.
  drawer.panel().chooseChapter(3);
  EXPECT_EQ(screen.model().pagination().currentChunkIndex(), 3);
  EXPECT_FALSE(screen.model().overlays().panel().has_value());
}

TEST(TextReaderChrome, ActionColumnAndChapterStepsReachTheReader) {
  ReaderScreen screen;
  auto& chrome = screen.chrome();
  auto& model = screen.model();

  // The bookmark button adds one at the shown page and opens the catalog's bookmarks.
  model.overlays().setPanel(TalvoReaderPanel::controls);
  activateShown(namedButton(chrome.controls(), "reader.addBookmark"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.overlays().panel() == TalvoReaderPanel::catalog; }));
  ASSERT_EQ(model.bookmarks().bookmarks().size(), 1u);
  EXPECT_EQ(model.bookmarks().bookmarks()[0].title, "Part 1");
  EXPECT_EQ(chrome.inputs().bookmarks, model.bookmarks().bookmarks());
  EXPECT_EQ(chrome.inputs().catalogTab, ReaderCatalogTab::bookmarks);
  EXPECT_EQ(ReaderBookmark::load(model.loading().bookmarkKey(), runtime::UserDefaults::standard()).size(), 1u);

  // The catalog's tab is the model's.
  chrome.inputs().actions->setCatalogTab(ReaderCatalogTab::catalog);
  EXPECT_EQ(model.bookmarks().catalogTab(), ReaderCatalogTab::catalog);
  EXPECT_EQ(chrome.inputs().catalogTab, ReaderCatalogTab::catalog);

  // Next and previous chapter in the bottom bar move the reader.
  model.overlays().setPanel(TalvoReaderPanel::controls);
  auto& bar = chrome.controls().bottomBar();
  EXPECT_FALSE(namedButton(bar, "reader.previousChapter").get_sensitive());
  activateShown(namedButton(bar, "reader.nextChapter"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.pagination().currentChunkIndex() == 1; }));
  ASSERT_TRUE(testsupport::spinUntil([&] { return namedButton(bar, "reader.previousChapter").get_sensitive(); }));
  namedButton(bar, "reader.previousChapter").activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.pagination().currentChunkIndex() == 0; }));

  // Search opens the reader's find bar; the window's Find goes the same way.
  model.overlays().setPanel(TalvoReaderPanel::controls);
  activateShown(namedButton(chrome.controls(), "reader.find.open"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.overlays().isReaderFindVisible(); }));
  EXPECT_TRUE(model.find().readerFindWantsFocusOnAppearance());
  EXPECT_FALSE(model.overlays().panel().has_value());
}

TEST(TextReaderChrome, TheWindowsBadgeAsksTheWindowOnlyWhileTheControlsShowIt) {
  ReaderScreen screen;
  auto& model = screen.model();
  auto& badge = namedWidget<Gtk::Label>(screen.chrome().controls().bottomBar().windowsItem(), "reader.toolCount");
  // Reading asks nothing: the count is the window's, found through its overview.
  ASSERT_TRUE(model.pageTurning().turnPage(true));
  model.overlays().setPanel(TalvoReaderPanel::settings);
  model.overlays().setPanel(std::nullopt);
  EXPECT_EQ(screen.windowCountAsks, 0);

  model.overlays().setPanel(TalvoReaderPanel::controls);
  EXPECT_GT(screen.windowCountAsks, 0);
  EXPECT_EQ(badge.get_text(), "3");
  // None counted still shows 1.
  screen.windows = 0;
  model.overlays().setPanel(std::nullopt);
  model.overlays().setPanel(TalvoReaderPanel::controls);
  EXPECT_EQ(badge.get_text(), "1");
}

TEST(TextReaderChrome, PageSettingsShowTheSheetsAndTheirRowsChangeThePage) {
  ReaderScreen screen;
  auto& chrome = screen.chrome();
  auto& model = screen.model();
  auto& defaults = runtime::UserDefaults::standard();
  model.overlays().setPanel(TalvoReaderPanel::controls);
  activateShown(chrome.controls().bottomBar().pageSettingsItem());
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.overlays().panel() == TalvoReaderPanel::settings; }));
  auto* sheet = settingsBehindPicker(chrome);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->get_name().raw(), "reader.settingsSheet.settings");

  auto* swatch = testsupport::findWidget(*sheet, "reader.pageSettings.theme.green");
  ASSERT_NE(swatch, nullptr);
  ASSERT_TRUE(testsupport::spinUntil([&] { return sheet->get_mapped(); }));
  activateShown(*swatch);
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.settings().displayedTheme() == ReaderTheme::green; }));
  EXPECT_EQ(chrome.inputs().theme, ReaderTheme::green);

  // The background row opens the picker; the picker's close goes back to the settings.
  auto* background = testsupport::findWidget(*sheet, "reader.pageSettings.background");
  ASSERT_NE(background, nullptr);
  activateShown(*background);
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.overlays().panel() == TalvoReaderPanel::backgroundPicker; }));
  ASSERT_NE(panelContent(chrome), nullptr);
  EXPECT_EQ(panelContent(chrome)->get_name().raw(), "reader.settingsSheet.backgroundPicker");
  auto* close = testsupport::findWidget(*panelContent(chrome), "reader.backgroundPicker.close");
  ASSERT_NE(close, nullptr);
  activateShown(*close);
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.overlays().panel() == TalvoReaderPanel::settings; }));

  // Reset from the sheet's inputs is the reader's: night mode goes off.
  defaults.setBool(TextReaderSettingKeys::nightMode, true);
  chrome.inputs().actions->resetSettings();
  EXPECT_FALSE(defaults.boolValue(TextReaderSettingKeys::nightMode));
  EXPECT_EQ(model.settings().displayedTheme(), ReaderTheme::paper);

  // The automatic-paging settings card has its sheet too.
  model.overlays().setPanel(TalvoReaderPanel::autoPageSettings);
  ASSERT_NE(panelContent(chrome), nullptr);
  EXPECT_EQ(panelContent(chrome)->get_name().raw(), "reader.settingsSheet.autoPageSettings");
}

TEST(TextReaderChrome, ReadAloudStartsSpeechShowsItsPanelAndTheChipsFollowTheirRules) {
  ReaderScreen screen;
  auto& chrome = screen.chrome();
  auto& model = screen.model();
  model.overlays().setPanel(TalvoReaderPanel::controls);
  activateShown(namedButton(chrome.controls(), "reader.readAloud"));
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.readAloud().isSpeechActive(); }));
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.overlays().panel() == TalvoReaderPanel::tts; }));
  ASSERT_NE(panelContent(chrome), nullptr);
  ASSERT_TRUE(testsupport::spinUntil([&] {
    return testsupport::findWidget(*panelContent(chrome), "reader.readAloud.host") &&
           dynamic_cast<readaloud::TalvoReaderTTSView*>(panelContent(chrome)->get_first_child());
  }));
  EXPECT_TRUE(chrome.inputs().isSpeechActive);
  // Read-aloud leaves no page controls; the window's Find waits until it ends.
  EXPECT_FALSE(screen.published->find.has_value());

  // Reading on without a panel: the read-aloud chip layer shows, the automatic-paging one does not.
  model.overlays().setPanel(std::nullopt);
  EXPECT_TRUE(chrome.layers().readAloudChip);
  EXPECT_FALSE(chrome.layers().autoPagingChip);
  EXPECT_FALSE(chrome.layers().desktopPageControls);
  auto* speechChips = findOfType<ReaderSpeechOverlay>(chrome);
  ASSERT_NE(speechChips, nullptr);
  EXPECT_TRUE(speechChips->get_visible());
  EXPECT_NE(speechChips->floatingControl(), nullptr);
  model.overlays().setPanel(TalvoReaderPanel::controls);
  EXPECT_FALSE(speechChips->get_visible());

  // Automatic paging ends read-aloud; its chip and the cover progress show while no panel is open.
  model.overlays().setPanel(std::nullopt);
  model.readAloud().speech()->stop();
  ASSERT_TRUE(testsupport::spinUntil([&] { return !chrome.inputs().isSpeechActive; }));
  EXPECT_FALSE(speechChips->get_visible());
  EXPECT_TRUE(screen.published->find.has_value());
  model.overlays().setAutoPaging(true);
  EXPECT_TRUE(chrome.layers().autoPagingChip);
  EXPECT_TRUE(chrome.layers().coverProgress);
  auto* pagingChip = findOfType<ReaderAutoPageChipLayer>(chrome);
  ASSERT_NE(pagingChip, nullptr);
  EXPECT_TRUE(pagingChip->get_visible());
  EXPECT_NE(findOfType<ReaderAutoPageCoverProgress>(chrome), nullptr);
  // The chip opens the automatic-paging settings; the chip hides under the panel.
  activateShown(pagingChip->chip());
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.overlays().panel() == TalvoReaderPanel::autoPageSettings; }));
  EXPECT_FALSE(pagingChip->get_visible());
}

// Read Aloud on a chapter of pictures reads the next chapter with words, and the pages show it.
TEST(TextReaderChrome, ReadAloudOnAPictureChapterStartsAtTheNextWordsAndThePagesGoThere) {
  auto document = fourChapterBook();
  std::vector<std::string> chunks;
  for (std::size_t k = 0; k < document.chunks.size(); ++k) chunks.emplace_back(document.chunks[k]);
  chunks[1] = "\uFFFC\n\uFFFC";
  document.chunks = ReaderChunkList(chunks);
  const ReaderInlineImage picture{"p", testsupport::plainImage(60, 90), 60, 90, "A picture"};
  document.inlineImagesByChunk = {{}, {picture, ReaderInlineImage{"q", picture.data, 60, 90, "Another"}}, {}, {}};
  ReaderScreen screen(std::nullopt, std::move(document));
  auto& model = screen.model();
  model.pagination().goToChunk(1);
  ASSERT_TRUE(testsupport::spinUntil(
      [&] { return model.pagination().paginationReady() && model.pagination().currentChunkIndex() == 1; }));
  model.readAloud().startReadAloud();
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.readAloud().isSpeechActive(); }));
  EXPECT_EQ(model.readAloud().speech()->currentChunkIndex(), 2);
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.pagination().currentChunkIndex() == 2; }));
  // Stopped, the reader stays where reading was.
  model.readAloud().speech()->stop();
  testsupport::runQueuedWork();
  EXPECT_EQ(model.pagination().currentChunkIndex(), 2);
}

TEST(TextReaderChrome, TheReadAloudPillHidesNoLineInOneAndTwoPageViewsAndBesideTheFindBar) {
  ReaderScreen screen;
  auto& model = screen.model();
  model.readAloud().startReadAloud();
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.readAloud().isSpeechActive(); }));
  model.overlays().setPanel(std::nullopt);
  auto* speechChips = findOfType<ReaderSpeechOverlay>(screen.chrome());
  ASSERT_NE(speechChips, nullptr);
  auto& pill = namedWidget<Gtk::Widget>(*speechChips, "reader.tts.floatingControl");
  // Where the pill hides a shown line, in the reader's pixels; empty when it hides none.
  const auto hiddenLines = [&] {
    graphene_rect_t bounds{};
    if (!gtk_widget_compute_bounds(pill.gobj(), GTK_WIDGET(screen.view->gobj()), &bounds))
      return std::string("no pill");
    const auto& geometry = model.pagination().screenGeometry();
    const auto style = model.pagination().spreadLayout().textStyle();
    const auto pages = model.pagination().currentSpreadPages();
    std::string hidden;
    for (std::size_t slot = 0; slot < pages.size(); ++slot) {
      const double left = geometry.contentOrigin.x + (geometry.viewport.width + geometry.gap) * slot;
      if (left >= bounds.origin.x + bounds.size.width || left + geometry.viewport.width <= bounds.origin.x) continue;
      for (const auto& line : readertest::visibleLines(pages[slot], style, geometry.viewport)) {
        const double top = geometry.contentOrigin.y + line.top, bottom = geometry.contentOrigin.y + line.bottom;
        if (top < bounds.origin.y + bounds.size.height && bottom > bounds.origin.y)
          hidden +=
              "page " + std::to_string(slot) + " rows " + std::to_string(top) + "-" + std::to_string(bottom) + "; ";
      }
    }
    return hidden;
  };
  struct Size {
    int width, height;
    std::int64_t pages;
  };
  for (const auto& [width, height, pages] : {Size{640, 480, 1}, Size{900, 700, 1}, Size{1280, 720, 2}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    screen.window.set_default_size(width, height);
    ASSERT_TRUE(testsupport::spinUntil([&] {
      return screen.view->get_width() == width && model.pagination().paginationReady() && pill.get_mapped() &&
             model.pagination().screenGeometry().spreadCount == pages;
    }));
    testsupport::runQueuedWork();
    EXPECT_EQ(hiddenLines(), "");
    // The find bar takes the page's foot: the pill rests on it and still hides nothing.
    model.find().openFind();
    ASSERT_TRUE(testsupport::spinUntil([&] { return model.pagination().paginationReady(); }));
    testsupport::runQueuedWork();
    EXPECT_EQ(hiddenLines(), "");
    model.find().closeFind();
    ASSERT_TRUE(testsupport::spinUntil([&] { return model.pagination().paginationReady(); }));
  }
  // Without read-aloud the pages take the band back.
  const double withPill = model.pagination().screenGeometry().viewport.height;
  model.readAloud().speech()->stop();
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.pagination().screenGeometry().viewport.height > withPill; }));
  EXPECT_DOUBLE_EQ(model.pagination().screenGeometry().viewport.height - withPill,
                   ReaderChromeChipRules::speechPillBand());
}

TEST(TextReaderChrome, ABookClosedWhileItsFindFieldHasTheKeysHearsNothingFromTheFieldAfterwards) {
  // The window keeps its focused field until it moves the focus, after the book has gone: with the bar
  // still shown, and with the bar just closed by the screen and kept until its handler's end.
  for (const bool closedFirst : {false, true}) {
    SCOPED_TRACE(closedFirst ? "the bar closed first" : "the bar shown");
    auto screen = std::make_unique<ReaderScreen>();
    auto& find = screen->model().find();
    find.openFind();
    TalvoReaderFindBar* bar = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
      bar = dynamic_cast<TalvoReaderFindBar*>(testsupport::findWidget(*screen->view, "reader.find.bar"));
      return bar && bar->queryField().holdsFocus();
    }));
    bar->queryField().set_text("line");
    const auto field = runtime::GObjectRef<GtkWidget>::retain(GTK_WIDGET(bar->queryField().gobj()));
    GtkWidget* focus = gtk_window_get_focus(screen->window.gobj());
    ASSERT_TRUE(focus && gtk_widget_is_ancestor(focus, field.get()));
    if (closedFirst) find.closeFind();
    // The window lets the book go as it does when the reader is closed.
    screen->window.unset_child();
    screen->view.reset();
    // Nothing of the gone bar and field listens on the field the window still holds.
    if (!closedFirst) {
      EXPECT_EQ(testsupport::fieldHandlers(field.get()), 0u);
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return gtk_window_get_focus(screen->window.gobj()) != focus; }));
    testsupport::runQueuedWork();
    screen.reset();
  }
}

TEST(TextReaderChrome, TheReadAloudPanelShowsTheBooksOwnCoverPictureOrElseItsGeneratedCover) {
  constexpr guint32 coverColour = 0xc81e3cff;
  struct Case {
    std::optional<std::string> picture;
    bool showsImage;
    // Drawn at the cover's middle: the picture, or the middle stop of the first generated style's card.
    std::array<int, 3> middle;
  };
  for (const auto& c : {Case{std::nullopt, false, {255, 248, 216}},
                        Case{testsupport::plainImage(60, 90, coverColour), true, {0xc8, 0x1e, 0x3c}}}) {
    SCOPED_TRACE(c.showsImage);
    ReaderScreen screen(c.picture);
    auto& chrome = screen.chrome();
    auto& model = screen.model();
    model.overlays().setPanel(TalvoReaderPanel::controls);
    activateShown(namedButton(chrome.controls(), "reader.readAloud"));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return model.overlays().panel() == TalvoReaderPanel::tts && panelContent(chrome); }));
    ReaderBookCover* cover = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
      cover = dynamic_cast<ReaderBookCover*>(testsupport::findWidget(*panelContent(chrome), "reader.tts.cover"));
      return cover && cover->showsImage() == c.showsImage && cover->get_mapped();
    }));
    EXPECT_TRUE(cover->usesWindowLayout());
    EXPECT_EQ(cover->title(), "Four Parts");
    EXPECT_EQ(cover->index(), model.readerInputs().coverIndex);
    ASSERT_TRUE(testsupport::waitForPaintedFrame(*cover));
    const auto pixels = readertest::drawn(*cover);
    ASSERT_TRUE(pixels);
    const auto centre = pixels->rgb(pixels->width / 2, pixels->height / 2);
    for (std::size_t channel = 0; channel < 3; ++channel) EXPECT_NEAR(centre[channel], c.middle[channel], 8);
  }
}
