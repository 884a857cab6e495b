// The app language changes live: every panel and sheet of a real window is
// opened and closed once (each leaves its views and their language watches
// behind it, or not), then the language is switched twice.
#include <gtest/gtest.h>

#include "EveryWindowPanel.h"
#include "OpenTextBook.h"

#include "app/icons/TalvoIcon.h"
#include "chrome/addresstoolbar/TalvoToolbarConfigurationView.h"
#include "language/AppLanguage.h"
#include "language/StringTables.h"
#include "reader/bookshelf/views/ReaderHomeBookshelfView.h"
#include "reader/textreader/TextReaderSettings.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/VisibleTexts.h"
#include "window/BrowserAICenter.h"
#include "window/BrowserScreens.h"
#include "window/BrowserSiteControls.h"
#include "window/BrowserToolbar.h"
#include "window/SceneSnapshotKeeper.h"
#include <functional>
#include <set>

namespace {

using testsupport::everyWindowPanel;
using testsupport::LoopbackResponse;

// Stores the tag where AppLanguage reads it, and the change takes effect at once. An empty tag
// drops the choice, and no particular language is expected after that.
void switchLanguage(const std::string& tag) {
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, tag);
  if (!tag.empty()) {
    EXPECT_EQ(AppLanguage::currentTag(), tag);
  }
}

// English texts that read otherwise in Simplified Chinese: one still on screen
// after the switch was set once and never again.
std::set<std::string> englishOnlyTexts() {
  const auto& english = stringtables::table("en");
  const auto& chinese = stringtables::table("zh-Hans");
  std::set<std::string> chineseTexts;
  for (const auto& [key, text] : chinese) chineseTexts.insert(text);
  std::set<std::string> found;
  for (const auto& [key, text] : english) {
    const auto translated = chinese.find(key);
    // A text counts only if its key is in both tables, its translation differs, and it is not the
    // Chinese text of some other key. Without the last condition, a word that rightly appears in
    // the Chinese interface could be reported as left over.
    if (translated != chinese.end() && translated->second != text && !chineseTexts.contains(text)) found.insert(text);
  }
  return found;
}

// Gathers leftovers over many screens, so that one run can list them together. The English texts
// are worked out once, when the object is made, and the set of lines drops exact repeats.
struct StaleTexts {
  std::set<std::string> englishOnly = englishOnlyTexts();
  std::set<std::string> lines;

  void check(const std::string& screen, Gtk::Widget& root) {
    // Whole texts are compared, so words from the web page or the book count only if they equal an
    // entry of the table.
    for (const auto& [text, where] : testsupport::visibleTexts(root))
      if (englishOnly.contains(text)) lines.insert(screen + ": " + where + ": \"" + text + "\"");
  }
  std::string report() const {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
  }
};

} // namespace

// Each panel and sheet, and each of the reader's panels over an open book, is
// opened in English; the language switches under it and every text it shows
// reads Chinese.
TEST(LanguageSwitch, AnOpenSheetReadsTheNewLanguageAtOnce) {
  // Declared before the window and so destroyed after it: the folder handed to openTextBook
  // outlasts the reader that shows the book.
  testsupport::TempFolder files;
  auto& defaults = runtime::UserDefaults::standard();
  defaults.remove(SceneSnapshotKeeper::regularSessionKey);
  defaults.setBool(reader::TextReaderSettingKeys::operationGuideSeen, true);
  switchLanguage("en");
  testsupport::LoopbackServer server;
  server.handle("/page", LoopbackResponse::html("<title>Harbour log</title><p>Some words to read.</p>"));
  testsupport::ShownRootView shown("language-live-scene", {1000, 760});
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.sceneSnapshots().hasRestoredScene());
  root.address().setAddressText(server.url("/page"));
  root.address().submitAddress();
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() &&
                   shown.workspace().tabs().selectedPage()->title() == "Harbour log");

  StaleTexts stale;
  // Expects the screen to be open and the language to be English already, and leaves the language
  // Chinese. The first frame makes sure that the English texts were really on screen; the two
  // after the switch give the new ones time to arrive. The whole window is checked, so the toolbar
  // around a panel is covered too.
  auto switchUnder = [&](const std::string& screen) {
    testsupport::waitForPaintedFrame(*shown.window);
    switchLanguage("zh-Hans");
    testsupport::waitForPaintedFrame(*shown.window);
    testsupport::waitForPaintedFrame(*shown.window);
    stale.check(screen, *shown.window);
  };
  for (const auto& [name, panel] : everyWindowPanel) {
    // The round before ended in Chinese, so English has to be set again before the panel opens.
    // Otherwise its texts would be built in Chinese and the switch would prove nothing.
    switchLanguage("en");
    root.updatePresentation([panel](BrowserPresentationState& state) { state.show(panel); });
    switchUnder(name);
    root.updatePresentation([panel](BrowserPresentationState& state) { state.hide(panel); });
    testsupport::waitForPaintedFrame(*shown.window);
  }
  // The collection is left out of everyWindowPanel because it needs something to show, so its
  // three forms are opened here by presentation.
  for (const auto& [name, presentation] : {std::pair{"history", BrowserCollectionPresentation::history(std::nullopt)},
                                           std::pair{"bookmarks", BrowserCollectionPresentation::bookmarks()},
                                           std::pair{"downloads", BrowserCollectionPresentation::downloads()}}) {
    switchLanguage("en");
    root.setCollectionPresentation(presentation);
    switchUnder(name);
    root.setCollectionPresentation(std::nullopt);
    testsupport::waitForPaintedFrame(*shown.window);
  }

  switchLanguage("en");
  auto* reader = testsupport::openTextBook(shown, files);
  ASSERT_NE(reader, nullptr);
  // The book is opened once and stays open; each panel takes the place of the one before, and only
  // the last is closed after the loop.
  for (const auto& [name, panel] : {std::pair{"reader controls", TalvoReaderPanel::controls},
                                    std::pair{"reader catalog", TalvoReaderPanel::catalog},
                                    std::pair{"reader settings", TalvoReaderPanel::settings},
                                    std::pair{"reader fonts", TalvoReaderPanel::fontPicker},
                                    std::pair{"reader backgrounds", TalvoReaderPanel::backgroundPicker},
                                    std::pair{"reader automatic paging", TalvoReaderPanel::autoPageSettings},
                                    std::pair{"reader read-aloud", TalvoReaderPanel::tts}}) {
    switchLanguage("en");
    reader->model().overlays().setPanel(panel);
    testsupport::waitForPaintedFrame(*shown.window);
    switchUnder(name);
  }
  reader->model().overlays().setPanel(std::nullopt);
  // Checked once at the end, so that a text left over on one screen does not hide those on the
  // next.
  EXPECT_TRUE(stale.lines.empty()) << "texts left in English:\n" << stale.report();
  switchLanguage("");
}

TEST(LanguageSwitch, EveryPanelOpenedAndClosedOnceThenTheLanguageChangesTwice) {
  runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "en");
  testsupport::LoopbackServer server;
  server.handle("/page", LoopbackResponse::html("<title>Page</title><p>Some words to read.</p>"));
  testsupport::ShownRootView shown("language-scene", {1000, 760});
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.sceneSnapshots().hasRestoredScene());
  root.address().setAddressText(server.url("/page"));
  root.address().submitAddress();
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() &&
                   shown.workspace().tabs().selectedPage()->title() == "Page");

  // The toolbar editor as a person opens and leaves it: its own command, its own cancel button.
  root.screens().configurableToolbar().showToolbarConfiguration();
  TALVO_WAIT_UNTIL(root.panels().shownPanel(BrowserPanel::toolbarConfiguration) != nullptr);
  // This pointer is good only while the editor is shown; nothing uses it after the cancel button
  // has done its work.
  auto* editor =
      dynamic_cast<TalvoToolbarConfigurationView*>(root.panels().shownPanel(BrowserPanel::toolbarConfiguration));
  ASSERT_NE(editor, nullptr);
  testsupport::waitForPaintedFrame(*shown.window);
  editor->cancelButton().activate();
  // The click need not have landed when activate returns, so the panel's going is waited for.
  TALVO_WAIT_UNTIL(root.panels().shownPanel(BrowserPanel::toolbarConfiguration) == nullptr);
  testsupport::waitForPaintedFrame(*shown.window);

  // Nothing is checked inside the loop. Its purpose is to build and drop every view once, so that
  // any language watch left behind is run by the switches further down.
  for (const auto& [name, panel] : everyWindowPanel) {
    SCOPED_TRACE(name);
    root.updatePresentation([panel](BrowserPresentationState& state) { state.show(panel); });
    // Without a painted frame between show and hide, both changes could fall together and the
    // panel might never be laid out.
    testsupport::waitForPaintedFrame(*shown.window);
    root.updatePresentation([panel](BrowserPresentationState& state) { state.hide(panel); });
    testsupport::waitForPaintedFrame(*shown.window);
  }
  // Sheets with commands of their own: the page's AI, the screenshot choices, site controls.
  root.screens().aiCenter().openPageAI();
  testsupport::waitForPaintedFrame(*shown.window);
  root.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::aiCenter); });
  testsupport::waitForPaintedFrame(*shown.window);
  root.screens().siteControls().showSiteControls();
  testsupport::waitForPaintedFrame(*shown.window);
  root.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::siteControls); });
  testsupport::waitForPaintedFrame(*shown.window);

  for (const auto& presentation :
       {BrowserCollectionPresentation::history(std::nullopt), BrowserCollectionPresentation::bookmarks(),
        BrowserCollectionPresentation::downloads()}) {
    // Each collection is closed before the next opens, so three separate views come and go instead
    // of one changing its content.
    root.setCollectionPresentation(presentation);
    testsupport::waitForPaintedFrame(*shown.window);
    root.setCollectionPresentation(std::nullopt);
    testsupport::waitForPaintedFrame(*shown.window);
  }

  // Panels that stay up while the language changes follow it too.
  root.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  testsupport::waitForPaintedFrame(*shown.window);
  switchLanguage("zh-Hans");
  testsupport::waitForPaintedFrame(*shown.window);
  // Only the program's name is translated; "Page" is the web page's own title and has to stay as
  // it is.
  EXPECT_EQ(root.windowTitle(), "Page \u2014 " + AppLanguage::localizedIn("zh-Hans", "app.name"));
  switchLanguage("en");
  testsupport::waitForPaintedFrame(*shown.window);
  EXPECT_EQ(root.windowTitle(), "Page \u2014 TalvoBrowser");

  // And the toolbar editor opened again reads in the language of the moment.
  root.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::moreMenu); });
  // Switched while the editor is closed, unlike the menu above: this asks whether a view built
  // after a switch starts in the new language.
  switchLanguage("zh-Hans");
  root.screens().configurableToolbar().showToolbarConfiguration();
  TALVO_WAIT_UNTIL(root.panels().shownPanel(BrowserPanel::toolbarConfiguration) != nullptr);
  auto* title = dynamic_cast<Gtk::Label*>(
      testsupport::findWidget(*root.panels().shownPanel(BrowserPanel::toolbarConfiguration), "toolbar.editor.title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->get_text().raw(), AppLanguage::localizedIn("zh-Hans", "toolbar.configuration"));
  // The stored tag outlives the window, so it is emptied for the tests that follow.
  switchLanguage("");
}

// Right to left, as the program lays out Arabic: the bookshelf's back arrow and
// the collection's back button point the other way and the home page's tiles
// run from the right; left to right again, the arrow points back.
TEST(LanguageSwitch, ArrowsAndTilesFollowTheWritingDirection) {
  runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  testsupport::ShownRootView shown("language-direction-scene", {1000, 760});
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.sceneSnapshots().hasRestoredScene());
  // Left to right again however the test ends.
  struct DirectionRestore {
    // The default direction belongs to the whole process. A destructor puts it back even when a
    // failed assertion leaves the test early, and it runs before the window is destroyed, being
    // declared after it.
    ~DirectionRestore() { Gtk::Widget::set_default_direction(Gtk::TextDirection::LTR); }
  } restore;
  // The home page's shortcut tiles in their reading order.
  auto tiles = [&] {
    std::vector<Gtk::Widget*> found;
    // Walks the widget tree depth first, so the tiles come in the order of their parents'
    // children, wherever they stand on screen. That lets index 0 mean the first tile in both
    // directions. The lambda calls itself, hence the std::function.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (widget.get_name() == "home.shortcutTile") found.push_back(&widget);
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(*shown.window);
    return found;
  };
  // Gives the tile's left edge in the window's coordinates, so tiles can be compared whatever
  // containers they sit in.
  auto leftOf = [&](Gtk::Widget& tile) {
    double x = 0, y = 0;
    tile.translate_coordinates(*shown.window, 0, 0, x, y);
    return x;
  };
  testsupport::waitForPaintedFrame(*shown.window);
  // The comparison reads the first two tiles, so the test stops here if there are fewer.
  ASSERT_GE(tiles().size(), 2u);
  EXPECT_LT(leftOf(*tiles()[0]), leftOf(*tiles()[1])) << "left to right, the first tile stands at the left";
  root.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::homeBookshelf); });
  TALVO_WAIT_UNTIL(root.panels().shownPanel(BrowserPanel::homeBookshelf) != nullptr);
  auto* back = testsupport::findWidget(*root.panels().shownPanel(BrowserPanel::homeBookshelf),
                                       ReaderHomeBookshelfView::backIdentifier);
  ASSERT_NE(back, nullptr);
  // The arrow is expected as the button's first child. The pointer is used again after both
  // changes of direction, so the bookshelf stays open under the collection until then.
  auto* arrow = dynamic_cast<TalvoIcon*>(back->get_first_child());
  ASSERT_NE(arrow, nullptr);
  EXPECT_FALSE(arrow->isDrawnMirrored());

  root.setCollectionPresentation(BrowserCollectionPresentation::bookmarks());
  testsupport::waitForPaintedFrame(*shown.window);
  auto* collectionBack = dynamic_cast<Gtk::Button*>(testsupport::findWidget(*shown.window, "collection.back"));
  ASSERT_NE(collectionBack, nullptr);
  auto* collectionArrow = dynamic_cast<Gtk::Image*>(collectionBack->get_child());
  ASSERT_NE(collectionArrow, nullptr);
  // The theme's drawing for the image's name in the direction the image has now.
  auto drawnFile = [&] {
    // Looks the icon up afresh on every call with the image's present direction, as the theme may
    // hold a separate "-rtl" drawing for it. An icon without a file gives an empty name, which
    // cannot satisfy the right-to-left check.
    auto icon = Gtk::IconTheme::get_for_display(shown.window->get_display())
                    ->lookup_icon(collectionArrow->get_icon_name(), 16, 1, collectionArrow->get_direction());
    return icon && icon->get_file() ? icon->get_file()->get_basename() : std::string();
  };
  EXPECT_EQ(drawnFile().find("-rtl"), std::string::npos) << drawnFile();

  Gtk::Widget::set_default_direction(Gtk::TextDirection::RTL);
  // The arrow is asked how it was drawn, so a frame has to be painted after the change before the
  // answer means anything.
  testsupport::waitForPaintedFrame(*shown.window);
  EXPECT_TRUE(arrow->isDrawnMirrored());
  EXPECT_NE(drawnFile().find("-rtl"), std::string::npos) << drawnFile();

  Gtk::Widget::set_default_direction(Gtk::TextDirection::LTR);
  testsupport::waitForPaintedFrame(*shown.window);
  // Going back matters as much as going over: an arrow that only ever switched to mirrored would
  // pass the check above and fail here.
  EXPECT_FALSE(arrow->isDrawnMirrored());

  // The home page again, with the bookshelf and the collection gone.
  root.setCollectionPresentation(std::nullopt);
  root.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); });
  Gtk::Widget::set_default_direction(Gtk::TextDirection::RTL);
  testsupport::waitForPaintedFrame(*shown.window);
  // The tiles are collected again, since the home page may have been rebuilt while the other views
  // were open. The indexes keep their meaning and only the places swap, so the first tile must now
  // have the larger x.
  ASSERT_GE(tiles().size(), 2u);
  EXPECT_GT(leftOf(*tiles()[0]), leftOf(*tiles()[1])) << "right to left, the first tile stands at the right";
}
