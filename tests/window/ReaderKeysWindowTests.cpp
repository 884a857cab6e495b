// Keys and the wheel as a person uses them in a browser window with a book
// open: xdotool sends them through the X server to the focused window (the
// suite has a display of its own). Find in Book from the selection's menu takes
// the keys, Escape gives them back to the pages, and no key strays into the
// window's menus; the wheel and Space turn pages in every mode; the Book
// menu's keys reach every panel of the book; Tab and Shift+Tab walk the
// pages, the book's buttons and the toolbar round and round.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "downloads/model/BrowserDownloadManager.h"
#include "downloads/views/TalvoDownloadConfirmationView.h"
#include "reader-surfaces/ManualFrames.h"
#include "reader/find/TalvoReaderFindBar.h"
#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/WindowMenuKeys.h"
#include "support/Xdotool.h"
#include "window/BrowserScreens.h"

// Last: the X headers' macros would clash with the project's names.
#include <gdk/x11/gdkx.h>

#include "support/XdotoolClick.h"

namespace {

using testsupport::xdotool;

namespace fs = std::filesystem;

std::string zebraBook() {
  std::string text;
  for (int chapter = 1; chapter <= 4; ++chapter) {
    text += "Chapter " + std::to_string(chapter) + "\n";
    for (int paragraph = 0; paragraph < 40; ++paragraph)
      text += "Paragraph " + std::to_string(paragraph) + " of chapter " + std::to_string(chapter) +
              (chapter == 3 && paragraph == 7 ? " meets a zebra" : "") +
              " and tells a little more of the story, line after line, so the pages fill up.\n";
  }
  return text;
}

struct TemporaryHome {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder files;
  TemporaryHome() {
    runtime::UserDefaults::resetStandard();
    runtime::UserDefaults::standard().setBool(reader::TextReaderSettingKeys::operationGuideSeen, true);
  }
  ~TemporaryHome() { runtime::UserDefaults::resetStandard(); }
};

struct KeysWindow : TemporaryHome, testsupport::ShownRootView {
  explicit KeysWindow(Size size = {}) : testsupport::ShownRootView("reader-keys-scene", size) {}
  // The menu's keys on the window, as the application installs them.
  std::unique_ptr<testsupport::WindowMenuKeys> menuKeys;
  void installMenuKeys() { menuKeys = std::make_unique<testsupport::WindowMenuKeys>(*window); }

  reader::TextReaderView* reader() {
    auto* shown = root->screens().readerCover().shownView();
    return shown ? shown->textReader() : nullptr;
  }
  reader::TalvoReaderFindBar* bar() {
    return reader() ? dynamic_cast<reader::TalvoReaderFindBar*>(testsupport::findWidget(*reader(), "reader.find.bar"))
                    : nullptr;
  }
  std::string windowID() { return std::to_string(gdk_x11_surface_get_xid(window->get_surface()->gobj())); }
  bool focusWindow() { return xdotool({"windowfocus", "--sync", windowID()}); }
  // The zebra book imported and open, its pages shown and the window focused.
  void openZebraBook() {
    std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
    root->readerLibrary().importBook(files.write("Zebra.txt", zebraBook()), std::nullopt,
                                     [&](ReaderLibraryStore::Result<ReaderBook> done) { imported = done; });
    TALVO_WAIT_UNTIL(imported.has_value());
    ASSERT_TRUE(*imported);
    ASSERT_TRUE(root->readerSession().openBook(**imported, false));
    TALVO_WAIT_UNTIL(reader() && reader()->model().pagination().paginationReady() &&
                     !reader()->pageArea().currentCells().empty());
    ASSERT_TRUE(focusWindow());
  }
  // The pointer over the middle of the pages, moved once more so GTK sees it enter.
  bool pointToPages() {
    const auto x = std::to_string(window->get_width() / 2);
    const auto y = std::to_string(window->get_height() / 2);
    return xdotool({"mousemove", "--window", windowID(), "--sync", x, y}) &&
           xdotool({"mousemove_relative", "--sync", "1", "0"});
  }
  // Mouse-wheel notches through the X server: button 5 scrolls down, 4 up.
  bool wheel(bool down, int notches = 1, int delayMilliseconds = 10) {
    return xdotool(
        {"click", "--repeat", std::to_string(notches), "--delay", std::to_string(delayMilliseconds), down ? "5" : "4"});
  }
};

} // namespace

TEST(WindowReaderKeys, FindInBookFromTheSelectionTakesTheKeysAndEscapeGivesThemBackToThePages) {
  KeysWindow window;
  window.openZebraBook();
  if (HasFatalFailure()) return;
  auto& model = window.reader()->model();

  // A word selected on the page, then Find in Book from the selection's menu.
  auto* cell = window.reader()->pageArea().currentCells().front();
  auto buffer = cell->textView().get_buffer();
  auto start = buffer->begin();
  auto end = start;
  end.forward_word_end();
  buffer->select_range(start, end);
  ASSERT_TRUE(cell->openSelectionMenu(10, 10));
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(cell->gobj()), "page.search-selection", nullptr));
  TALVO_WAIT_UNTIL(window.bar() && window.bar()->queryField().holdsFocus());

  // Typing reaches the field.
  ASSERT_TRUE(xdotool({"key", "--delay", "5", "ctrl+a"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "5", "zebra"}));
  TALVO_WAIT_UNTIL(model.find().readerFind().query == "zebra" && model.find().readerFind().activeMatch.has_value());

  // Escape closes the bar and the pages have the keys: Page Down turns.
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  TALVO_WAIT_UNTIL(!model.overlays().isReaderFindVisible());
  TALVO_WAIT_UNTIL(window.reader()->has_focus() && model.pagination().paginationReady());
  const auto chunk = model.pagination().currentChunkIndex();
  const auto page = model.pagination().currentPageIndex();
  ASSERT_TRUE(xdotool({"key", "Next"}));
  TALVO_WAIT_UNTIL(model.pagination().currentChunkIndex() > chunk || model.pagination().currentPageIndex() > page);

  // Return, twice, opens nothing and leaves the keys with the pages.
  ASSERT_TRUE(xdotool({"key", "--delay", "20", "Return", "Return"}));
  testsupport::spinFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(window.reader()->has_focus());
  EXPECT_TRUE(window.window->get_visible());
  EXPECT_FALSE(model.overlays().isReaderFindVisible());
}

TEST(WindowReaderKeys, TheWheelTurnsAPagePerNotchInEveryModeAndSpaceTurnsToo) {
  KeysWindow window({1200, 800});
  window.openZebraBook();
  if (HasFatalFailure()) return;
  auto& model = window.reader()->model();
  auto& defaults = runtime::UserDefaults::standard();
  ASSERT_TRUE(window.pointToPages());
  const auto position = [&] {
    return std::pair{model.pagination().currentChunkIndex(), model.pagination().currentPageIndex()};
  };
  const auto settled = [&] {
    return !window.reader()->pageArea().isTurning() && !model.pageTurning().nativeCurlCommand().has_value();
  };
  // Direct, cover, vertical and curl (the curl surface turns it): a notch down forward, a notch up back.
  for (const auto mode : {reader::ReaderPageTurnMode::direct, reader::ReaderPageTurnMode::cover,
                          reader::ReaderPageTurnMode::vertical, reader::ReaderPageTurnMode::curl}) {
    SCOPED_TRACE(reader::toRaw(mode));
    defaults.setInteger(reader::TextReaderSettingKeys::pageTurnMode, reader::toRaw(mode));
    TALVO_WAIT_UNTIL(model.pageTurning().pageTurnMode() == mode && settled());
    const auto start = position();
    const auto token = model.pagination().turnToken();
    ASSERT_TRUE(window.wheel(true));
    TALVO_WAIT_UNTIL(position() != start && settled());
    EXPECT_EQ(model.pagination().turnToken(), token + 1);
    testsupport::spinFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(window.wheel(false));
    TALVO_WAIT_UNTIL(position() == start && settled());
    EXPECT_EQ(model.pagination().turnToken(), token + 2);
  }

  // A wheel spun at a hundred notches a second turns on steadily, far fewer pages than notches.
  defaults.setInteger(reader::TextReaderSettingKeys::pageTurnMode, reader::toRaw(reader::ReaderPageTurnMode::cover));
  TALVO_WAIT_UNTIL(model.pageTurning().pageTurnMode() == reader::ReaderPageTurnMode::cover && settled());
  const auto token = model.pagination().turnToken();
  ASSERT_TRUE(window.wheel(true, 100, 10));
  testsupport::runQueuedWork();
  TALVO_WAIT_UNTIL(settled());
  EXPECT_GT(model.pagination().turnToken(), token);
  EXPECT_LT(model.pagination().turnToken(), token + 50);

  // Space turns forward and Shift+Space back.
  testsupport::spinFor(std::chrono::milliseconds(200));
  const auto start = position();
  ASSERT_TRUE(xdotool({"key", "space"}));
  TALVO_WAIT_UNTIL(position() != start && settled());
  ASSERT_TRUE(xdotool({"key", "shift+space"}));
  TALVO_WAIT_UNTIL(position() == start && settled());

  // One page in a narrow window: the wheel turns it too.
  ASSERT_EQ(model.pagination().screenGeometry().spreadCount, 2);
  ASSERT_TRUE(xdotool({"windowsize", "--sync", window.windowID(), "640", "700"}));
  TALVO_WAIT_UNTIL(model.pagination().screenGeometry().spreadCount == 1 && model.pagination().paginationReady() &&
                   settled());
  ASSERT_TRUE(window.pointToPages());
  const auto single = position();
  ASSERT_TRUE(window.wheel(true));
  TALVO_WAIT_UNTIL(position() != single && settled());

  // While the automatic strip scrolls, the wheel moves the strip itself.
  auto frames = std::make_shared<ManualFrames>();
  window.reader()->surfaces().setFrameSource(frames);
  defaults.setInteger(reader::TextReaderSettingKeys::autoPageMode, toRaw(ReaderAutoPageMode::scroll));
  model.overlays().setAutoPaging(true);
  TALVO_WAIT_UNTIL(window.reader()->surfaces().autoScrollShown());
  auto& strip = window.reader()->surfaces().autoScroll();
  const double top = strip.offset();
  ASSERT_TRUE(window.wheel(true, 3, 40));
  TALVO_WAIT_UNTIL(strip.offset() >= top + 3 * reader::ReaderWheelPaging::stripPointsPerNotch - 0.5);
  ASSERT_TRUE(window.wheel(false));
  TALVO_WAIT_UNTIL(strip.offset() <= top + 2 * reader::ReaderWheelPaging::stripPointsPerNotch + 0.5);
  // Space stops automatic paging.
  ASSERT_TRUE(xdotool({"key", "space"}));
  TALVO_WAIT_UNTIL(!model.overlays().isAutoPaging());
}

// Back leaves a book from the keyboard as from the toolbar, even over a tab with no page to go back to.
TEST(WindowReaderKeys, BackFromTheKeyboardLeavesTheBook) {
  KeysWindow window;
  window.installMenuKeys();
  for (const char* chord : {"alt+Left", "ctrl+bracketleft"}) {
    SCOPED_TRACE(chord);
    window.openZebraBook();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(xdotool({"key", chord}));
    TALVO_WAIT_UNTIL(!window.root->presentation().isShowing(BrowserPanel::readerPresentation));
    EXPECT_FALSE(window.root->readerSession().presentation().has_value());
  }
}

TEST(WindowReaderKeys, TheKeyboardAloneOpensTheBooksPanelsNightModeAutoPagingAndReadAloud) {
  KeysWindow window;
  window.installMenuKeys();
  window.openZebraBook();
  if (HasFatalFailure()) return;
  auto& model = window.reader()->model();
  const auto panel = [&] { return model.overlays().panel(); };
  const auto backToThePages = [&] {
    EXPECT_TRUE(xdotool({"key", "Escape"}));
    TALVO_WAIT_UNTIL(!panel().has_value() && window.reader()->has_focus());
  };

  ASSERT_TRUE(xdotool({"key", "ctrl+shift+c"}));
  TALVO_WAIT_UNTIL(panel() == TalvoReaderPanel::catalog);
  EXPECT_EQ(model.bookmarks().catalogTab(), ReaderCatalogTab::catalog);
  backToThePages();
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+b"}));
  TALVO_WAIT_UNTIL(panel() == TalvoReaderPanel::catalog);
  EXPECT_EQ(model.bookmarks().catalogTab(), ReaderCatalogTab::bookmarks);
  backToThePages();
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+l"}));
  TALVO_WAIT_UNTIL(panel() == TalvoReaderPanel::settings);
  backToThePages();

  // Night mode is the window's own switch, which the book follows.
  const bool night = model.settings().isNightModeEnabled;
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+d"}));
  TALVO_WAIT_UNTIL(model.settings().isNightModeEnabled != night);
  EXPECT_EQ(window.root->commands().isToggled(BrowserWindowCommand::toggleNightMode), !night);
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+d"}));
  TALVO_WAIT_UNTIL(model.settings().isNightModeEnabled == night);

  // Automatic paging starts from its key and stops with Escape, or with its key again.
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+a"}));
  TALVO_WAIT_UNTIL(model.overlays().isAutoPaging());
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  TALVO_WAIT_UNTIL(!model.overlays().isAutoPaging());
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+a"}));
  TALVO_WAIT_UNTIL(model.overlays().isAutoPaging());
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+a"}));
  TALVO_WAIT_UNTIL(!model.overlays().isAutoPaging());

  // Tab walks stops that show where they are: buttons (the theme's ring) and the pages (their own ring),
  // never an unmarked stop such as the page area or the chapter header.
  std::set<std::string> stops;
  for (int press = 0; press < 6; ++press) {
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    testsupport::runQueuedWork();
    auto* focus = window.window->get_focus();
    if (!focus) continue;
    stops.insert(std::string(focus->get_name()));
    EXPECT_TRUE(focus == window.reader() || dynamic_cast<Gtk::Button*>(focus)) << focus->get_name();
    EXPECT_NE(std::string(focus->get_name()), "reader.passiveBookshelf");
  }
  EXPECT_GT(stops.size(), 1u);
  window.reader()->grab_focus();

  // The book's commands are actions of its "book" group, found by name from inside it.
  ASSERT_TRUE(window.reader()->activate_action("book.show-bookmarks"));
  TALVO_WAIT_UNTIL(panel() == TalvoReaderPanel::catalog);
  EXPECT_EQ(model.bookmarks().catalogTab(), ReaderCatalogTab::bookmarks);
  backToThePages();

  // Read-aloud opens its panel; the keys stay with the reader.
  ASSERT_TRUE(xdotool({"key", "ctrl+shift+u"}));
  TALVO_WAIT_UNTIL(panel() == TalvoReaderPanel::tts);
  EXPECT_TRUE(window.window->get_visible());
}

// Over the first-use guide a key does what it does on the pages, and the guide goes for good.
TEST(WindowReaderKeys, KeysOverTheFirstUseGuideActAndTheGuideLeaves) {
  KeysWindow window;
  window.installMenuKeys();
  auto& defaults = runtime::UserDefaults::standard();
  struct KeyCase {
    const char* chord;
    std::function<bool(reader::TextReaderModel&, std::pair<std::int64_t, std::int64_t>)> acted;
  };
  const auto position = [](reader::TextReaderModel& model) {
    return std::pair{model.pagination().currentChunkIndex(), model.pagination().currentPageIndex()};
  };
  const std::vector<KeyCase> cases = {
      {"ctrl+shift+c", [](auto& model, auto) { return model.overlays().panel() == TalvoReaderPanel::catalog; }},
      {"ctrl+f", [](auto& model, auto) { return model.overlays().isReaderFindVisible(); }},
      {"Next", [&](auto& model, auto start) { return position(model) != start; }},
      {"space", [&](auto& model, auto start) { return position(model) != start; }},
  };
  for (const auto& key : cases) {
    SCOPED_TRACE(key.chord);
    defaults.setBool(reader::TextReaderSettingKeys::operationGuideSeen, false);
    window.openZebraBook();
    if (HasFatalFailure()) return;
    auto& model = window.reader()->model();
    TALVO_WAIT_UNTIL(window.reader()->operationGuide() != nullptr);
    const auto start = position(model);
    ASSERT_TRUE(xdotool({"key", key.chord}));
    TALVO_WAIT_UNTIL(key.acted(model, start) && window.reader()->operationGuide() == nullptr);
    EXPECT_TRUE(defaults.boolValue(reader::TextReaderSettingKeys::operationGuideSeen));
    model.commands().dismiss();
    TALVO_WAIT_UNTIL(!window.root->presentation().isShowing(BrowserPanel::readerPresentation));
  }
}

TEST(WindowReaderKeys, TabAndShiftTabWalkThePagesTheBooksButtonsAndTheToolbarRoundAndBack) {
  KeysWindow window;
  window.openZebraBook();
  if (HasFatalFailure()) return;
  auto& model = window.reader()->model();
  TALVO_WAIT_UNTIL(window.reader()->has_focus());
  const auto focusName = [&] {
    auto* focus = window.window->get_focus();
    return focus ? std::string(focus->get_name()) : std::string("(none)");
  };
  // Each stop holds the keys: nothing pulls them back once the key's work is done.
  const auto walk = [&](const char* key) -> std::vector<std::string> {
    std::vector<std::string> stops;
    do {
      const auto before = focusName();
      EXPECT_TRUE(xdotool({"key", key}));
      EXPECT_TRUE(testsupport::spinUntil([&] { return focusName() != before; })) << "stuck at " << before;
      testsupport::runQueuedWork();
      testsupport::spinFor(std::chrono::milliseconds(100));
      stops.push_back(focusName());
    } while (stops.back() != "reader.text" && stops.size() < 40);
    return stops;
  };
  const auto forward = walk("Tab");
  ASSERT_EQ(forward.back(), "reader.text") << testing::PrintToString(forward);
  for (const auto* stop : {"reader.desktop.controls", "reader.desktop.nextPage", "desktop.back", "desktop.address"})
    EXPECT_EQ(std::ranges::count(forward, stop), 1) << stop << " in " << testing::PrintToString(forward);
  EXPECT_TRUE(gtk_window_get_focus_visible(window.window->gobj()));

  // Shift+Tab takes the same stops the other way.
  auto backward = walk("shift+Tab");
  std::ranges::reverse(backward);
  std::vector<std::string> expected(forward.begin(), forward.end() - 1);
  expected.insert(expected.begin(), "reader.text");
  EXPECT_EQ(backward, expected);

  // The pages have the keys again: Page Down turns.
  const auto chunk = model.pagination().currentChunkIndex();
  const auto page = model.pagination().currentPageIndex();
  ASSERT_TRUE(xdotool({"key", "Next"}));
  TALVO_WAIT_UNTIL(model.pagination().currentChunkIndex() > chunk || model.pagination().currentPageIndex() > page);
}

TEST(WindowReaderKeys, ADownloadThePageStartsUnderABookIsAskedAboveItAndTheWindowsKeysWorkOnceAnswered) {
  testsupport::LoopbackServer server;
  auto archive = testsupport::LoopbackResponse::text("PK archive");
  archive.headers.emplace_back("Content-Disposition", "attachment; filename=\"archive.zip\"");
  server.handle("/archive.zip", archive);
  server.handle("/page", testsupport::LoopbackResponse::html("<title>Page</title><p>page</p>"));
  KeysWindow window;
  window.installMenuKeys();
  int newWindows = 0;
  window.menuKeys->actions->add_action("new-window", [&] { ++newWindows; });
  window.root->address().setAddressText(server.url("/page"));
  window.root->address().submitAddress();
  auto* page = window.workspace().tabs().selectedPage();
  ASSERT_NE(page, nullptr);
  TALVO_WAIT_UNTIL(page->currentURL() && !page->isLoading());
  window.openZebraBook();
  if (HasFatalFailure()) return;
  auto& downloads = window.root->downloadManager();
  // The page's own script starts the download while the book covers it.
  const auto downloadFromThePage = [&] {
    page->scripts().evaluateScript("location.href = '/archive.zip'; return true;", nlohmann::json::object(),
                                   [](auto) {});
    TALVO_WAIT_UNTIL(downloads.pendingConfirmation().has_value());
    EXPECT_EQ(downloads.pendingConfirmation()->fileName, "archive.zip");
    ASSERT_TRUE(window.root->presentation().isShowing(BrowserPanel::readerPresentation));
  };
  // What a click on the book's pages would reach, whether it may take it or not.
  const auto onTopOfTheBook = [&]() -> Gtk::Widget* {
    auto& pages = *window.reader();
    const graphene_point_t corner{8, 8};
    graphene_point_t inRoot{};
    if (!gtk_widget_compute_point(GTK_WIDGET(pages.gobj()), GTK_WIDGET(window.root->gobj()), &corner, &inRoot))
      return nullptr;
    auto* picked = window.root->pick(inRoot.x, inRoot.y, Gtk::PickFlags::INSENSITIVE);
    while (picked && !dynamic_cast<TalvoDownloadConfirmationView*>(picked)) picked = picked->get_parent();
    return picked;
  };
  // Laid out: a click in the middle of the control reaches it.
  const auto aClickReaches = [&](Gtk::Widget& control) {
    const graphene_point_t middle{float(control.get_width()) / 2, float(control.get_height()) / 2};
    graphene_point_t inWindow{};
    if (control.get_width() == 0 ||
        !gtk_widget_compute_point(GTK_WIDGET(control.gobj()), GTK_WIDGET(window.window->gobj()), &middle, &inWindow))
      return false;
    auto* picked = window.window->pick(inWindow.x, inWindow.y);
    return picked && (picked == &control || picked->is_ancestor(control));
  };

  // Declined with Escape: the question was over the book, which had no keys meanwhile; the book gets them back.
  downloadFromThePage();
  if (HasFatalFailure()) return;
  TALVO_WAIT_UNTIL(onTopOfTheBook() && onTopOfTheBook()->is_drawable());
  EXPECT_FALSE(window.reader()->is_sensitive());
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  TALVO_WAIT_UNTIL(!downloads.pendingConfirmation().has_value());
  TALVO_WAIT_UNTIL(window.reader() && window.reader()->has_focus());
  EXPECT_TRUE(window.root->presentation().isShowing(BrowserPanel::readerPresentation));
  EXPECT_EQ(onTopOfTheBook(), nullptr);

  // Started with a click on its button: the file arrives and the book stays, keys and all.
  downloadFromThePage();
  if (HasFatalFailure()) return;
  TALVO_WAIT_UNTIL(onTopOfTheBook() && onTopOfTheBook()->is_drawable());
  auto& start = testsupport::namedButton(*window.window, "download.confirm.start");
  TALVO_WAIT_UNTIL(aClickReaches(start));
  ASSERT_TRUE(testsupport::clickOn(start));
  TALVO_WAIT_UNTIL(!downloads.downloads().empty() &&
                   downloads.downloads().front().status == ostrel::BrowserDownloadStatus::completed);
  TALVO_WAIT_UNTIL(window.reader() && window.reader()->has_focus());
  EXPECT_TRUE(window.reader()->is_sensitive());

  // The window's keys work again: Ctrl+N asks the application for a window.
  ASSERT_TRUE(xdotool({"key", "ctrl+n"}));
  TALVO_WAIT_UNTIL(newWindows == 1);
}
