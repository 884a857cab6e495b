// Keys as a person presses them in a browser window with a book open: xdotool
// sends them through the X server to the focused window (the suite has a
// display of its own). Find in Book from the selection's menu takes the keys,
// Escape gives them back to the pages, and no key strays into the window's
// menus.
#include <gtest/gtest.h>

#include "reader/find/TalvoReaderFindBar.h"
#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/Xdotool.h"
#include "window/BrowserScreens.h"

// Last: the X headers' macros would clash with the project's names.
#include <gdk/x11/gdkx.h>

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
  KeysWindow() : testsupport::ShownRootView("reader-keys-scene") {}

  reader::TextReaderView* reader() {
    auto* shown = root->screens().readerCover().shownView();
    return shown ? shown->textReader() : nullptr;
  }
  reader::TalvoReaderFindBar* bar() {
    return reader() ? dynamic_cast<reader::TalvoReaderFindBar*>(testsupport::findWidget(*reader(), "reader.find.bar"))
                    : nullptr;
  }
  bool focusWindow() {
    const auto id = std::to_string(gdk_x11_surface_get_xid(window->get_surface()->gobj()));
    return xdotool({"windowfocus", "--sync", id});
  }
};

} // namespace

TEST(WindowReaderKeys, FindInBookFromTheSelectionTakesTheKeysAndEscapeGivesThemBackToThePages) {
  KeysWindow window;
  std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
  window.root->readerLibrary().importBook(window.files.write("Zebra.txt", zebraBook()), std::nullopt,
                                          [&](ReaderLibraryStore::Result<ReaderBook> done) { imported = done; });
  TALVO_WAIT_UNTIL(imported.has_value());
  ASSERT_TRUE(*imported);
  ASSERT_TRUE(window.root->readerSession().openBook(**imported, false));
  TALVO_WAIT_UNTIL(window.reader() && window.reader()->model().pagination().paginationReady() &&
                   !window.reader()->pageArea().currentCells().empty());
  ASSERT_TRUE(window.focusWindow());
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
