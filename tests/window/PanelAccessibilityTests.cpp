// Every panel a window opens plainly, and the screens that need
// something first (a page, a book, a game), walked as a screen reader would:
// no button, switch, slider or text field without a name; and every tooltip
// shown through the wrapping label that keeps CJK text in lines.
#include <gtest/gtest.h>

#include <functional>

#include "TestRoms.h"
#include "ai/views/TalvoAICenterView.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "palvik/Tooltip.h"
#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/UnnamedControls.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreens.h"
#include "window/panels/BrowserPanelHost.h"

namespace {

// Shown widgets whose tooltip GTK lays out itself, one CJK character per line.
void collectPlainTooltips(Gtk::Widget& widget, std::vector<std::string>& found) {
  // An unmapped widget ends the walk for its whole branch, because GTK maps no child of an
  // unmapped parent. A caller must therefore wait until its root is mapped, or the list comes back
  // empty without anything having been looked at.
  if (!widget.get_mapped()) return;
  if (widget.get_has_tooltip() && !widget.get_tooltip_text().empty() && !palvik::tooltipLabel(widget))
    found.push_back(widget.get_name() + " \"" + widget.get_tooltip_text() + "\"");
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    collectPlainTooltips(*child, found);
}

// Gives back the offenders themselves rather than a count, so a failed comparison with an empty
// vector prints each widget's name and tooltip text.
std::vector<std::string> plainTooltips(Gtk::Widget& root) {
  std::vector<std::string> found;
  collectPlainTooltips(root, found);
  return found;
}

// What a screen reader is given (GTK 4.8 hands over every visible widget that
// is not hidden from it, mapped or not) that breaks the rules: a picture
// without a name, and the navigation cover while it is not shown.
void collectExposedFaults(GtkWidget* widget, std::vector<std::string>& found) {
  // Goes by visibility, not mapping, unlike the tooltip walk above. A widget hidden from the
  // screen reader takes its whole subtree out of the check with it.
  if (!gtk_widget_get_visible(widget) || testsupport::unnamed::isHidden(widget)) return;
  auto* accessible = GTK_ACCESSIBLE(widget);
  // Either a label of its own or a labelled-by relation counts as a name. Only its presence is
  // tested, not its wording.
  const bool named = gtk_test_accessible_has_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL) ||
                     gtk_test_accessible_has_relation(accessible, GTK_ACCESSIBLE_RELATION_LABELLED_BY);
  const std::string what = std::string(G_OBJECT_TYPE_NAME(widget)) + " \"" + gtk_widget_get_name(widget) + "\"";
  if (gtk_accessible_get_accessible_role(accessible) == GTK_ACCESSIBLE_ROLE_IMG && !named)
    found.push_back("nameless picture " + what);
  // Widgets that are invisible or hidden from the screen reader have already returned above, so an
  // unmapped cover that gets this far is one a screen reader could still come upon.
  if (std::string(gtk_widget_get_name(widget)) == "web.navigationTransitionCover" && !gtk_widget_get_mapped(widget))
    found.push_back("hidden cover " + what);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    collectExposedFaults(child, found);
}

std::vector<std::string> exposedFaults(Gtk::Widget& root) {
  std::vector<std::string> found;
  collectExposedFaults(root.gobj(), found);
  return found;
}

struct PanelCase {
  const char* name;
  BrowserPanel panel;
};

// Panels that the presentation state can show with nothing prepared first. The test walks just the
// rows listed here, so a new panel of this kind needs a row; one that needs a page, a book or a
// game belongs in the table of DataScreenCase rows further down.
constexpr PanelCase panels[] = {
    {"tabs", BrowserPanel::tabs},
    {"more menu", BrowserPanel::moreMenu},
    {"feedback", BrowserPanel::feedback},
    {"touch paging", BrowserPanel::touchPagingSettings},
    {"home settings", BrowserPanel::homeSettings},
    {"ad blocking", BrowserPanel::adBlock},
    {"user scripts", BrowserPanel::userScripts},
    {"saved pages", BrowserPanel::savedPages},
    {"scheme help", BrowserPanel::schemeHelp},
    {"user agent", BrowserPanel::userAgent},
    {"page speed", BrowserPanel::acceleration},
    {"language", BrowserPanel::language},
    {"site controls", BrowserPanel::siteControls},
    {"web fonts", BrowserPanel::webFontSettings},
    {"bold weight", BrowserPanel::webBoldWeight},
    {"translation", BrowserPanel::translation},
    {"read aloud", BrowserPanel::webReadAloud},
    {"task menu", BrowserPanel::taskMenu},
    {"screenshot choices", BrowserPanel::screenshotChoices},
    {"clear data", BrowserPanel::clearData},
    {"toolbar editor", BrowserPanel::toolbarConfiguration},
};

// One window serves all the rows: each panel is shown through the presentation state, walked once
// mapped, and hidden again before the next, so that a fault is reported under the name of the
// panel it belongs to.
TEST(PanelAccessibility, EveryControlOfEveryPanelHasAName) {
  testsupport::ShownRootView shown("panel-accessibility", {1000, 760});
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // The toolbar and the home page, before any panel opens.
  EXPECT_EQ(plainTooltips(*shown.root), std::vector<std::string>{});
  for (const auto& [name, panel] : panels) {
    SCOPED_TRACE(name);
    shown.root->updatePresentation([panel](BrowserPresentationState& state) { state.show(panel); });
    Gtk::Widget* view = shown.root->panels().shownPanel(panel);
    // A missing view is recorded without leaving the test, so the panel is still hidden below and
    // the remaining rows still run.
    if (!view) {
      ADD_FAILURE() << "no view for the panel";
    } else {
      // Without this wait the tooltip walk could meet an unmapped panel, skip it whole and pass
      // with an empty list.
      TALVO_WAIT_UNTIL(view->get_mapped());
      EXPECT_EQ(testsupport::unnamedControls(*view), std::vector<std::string>{});
      EXPECT_EQ(plainTooltips(*view), std::vector<std::string>{});
    }
    shown.root->updatePresentation([panel](BrowserPresentationState& state) { state.hide(panel); });
  }
}

struct AccessibilityHome {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder files;
  AccessibilityHome() {
    // Members are built before this body runs, so the reset happens with the temporary home
    // already in place. The flag has to be set after the reset, and before a window reads it.
    runtime::UserDefaults::resetStandard();
    // The reader's first-use guide would cover the controls walked here.
    runtime::UserDefaults::standard().setBool(reader::TextReaderSettingKeys::operationGuideSeen, true);
  }
  ~AccessibilityHome() { runtime::UserDefaults::resetStandard(); }
};

// The order of the bases matters: AccessibilityHome is built first and destroyed last, so the
// temporary home and the prepared settings exist before the window is made and outlast it.
struct AccessibilityDataWindow : AccessibilityHome, testsupport::ShownRootView {
  AccessibilityDataWindow() : ShownRootView("panel-accessibility-data", {1000, 760}) {}

  // The wait compares whole strings, so the address must be written just as the page will report
  // it. One that redirects, or that the engine rewrites, would never match.
  void load(const std::string& address) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    TALVO_WAIT_UNTIL(workspace().tabs().selectedPage() && workspace().tabs().selectedPage()->currentURL() &&
                     workspace().tabs().selectedPage()->currentURL()->string() == address &&
                     !workspace().tabs().selectedPage()->isLoading());
  }
  // The wait ends when the callback runs, on success and on error alike. With no answer or with an
  // error, the caller gets a default ReaderBook.
  ReaderBook import(const std::filesystem::path& file) {
    std::optional<ReaderLibraryStore::Result<ReaderBook>> result;
    root->readerLibrary().importBook(file, std::nullopt,
                                     [&](ReaderLibraryStore::Result<ReaderBook> done) { result = done; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    if (!result || !*result) return {};
    return **result;
  }
  // Null while the cover shows no view, so the pointer is asked for each time and not kept.
  reader::TextReaderView* reader() {
    auto* shown = root->screens().readerCover().shownView();
    return shown ? shown->textReader() : nullptr;
  }
};

// Makes 3 chapters of one heading and 30 paragraphs, 93 lines in all. The second chapter, for
// example, starts with "Chapter 2" and then "Paragraph 0 of chapter 2".
std::string accessibilityBook() {
  std::string text;
  for (int chapter = 1; chapter <= 3; ++chapter) {
    text += "Chapter " + std::to_string(chapter) + "\n";
    for (int paragraph = 0; paragraph < 30; ++paragraph)
      text += "Paragraph " + std::to_string(paragraph) + " of chapter " + std::to_string(chapter) +
              " goes on for a line or two, so the pages fill up.\n";
  }
  return text;
}

// One step of a sequence, not a case that stands alone: a row may rely on what earlier rows left
// open.
struct DataScreenCase {
  const char* name;
  // Opens the screen; the widget to walk once it is shown.
  std::function<void()> open;
  // Polled until it gives a mapped widget; null just means not shown yet.
  std::function<Gtk::Widget*()> shown;
  // Left empty where the next rows go on using the same screen.
  std::function<void()> close;
};

// The toolbar and a loaded page as a screen reader meets them: every picture
// named or left out, and the page's navigation cover out of the tree while hidden.
TEST(PanelAccessibility, TheToolbarAndThePageExposeNoNamelessPictureNorAHiddenCover) {
  // Declared before the window so that it is destroyed after it, and the page's server is there
  // for as long as the window is.
  testsupport::LoopbackServer server;
  server.handle("/article", testsupport::LoopbackResponse::html("<title>Herons</title><p>Herons wait.</p>"));
  AccessibilityDataWindow window;
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  window.load(server.url("/article"));
  ASSERT_NE(window.root->pageArea().shownPageView(), nullptr);
  EXPECT_EQ(exposedFaults(window.root->desktopToolbar()), std::vector<std::string>{});
  EXPECT_EQ(exposedFaults(*window.root->pageArea().shownPageView()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::unnamedControls(window.root->desktopToolbar()), std::vector<std::string>{});
}

TEST(PanelAccessibility, ScreensThatNeedAPageABookOrAGameHaveNamedControls) {
  // Set before the window and the game player exist, replacing any value from outside, so the
  // game's sound goes to GStreamer's fakesink, which discards it, and the test needs no sound
  // device.
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  testsupport::LoopbackServer server;
  server.handle("/article", testsupport::LoopbackResponse::html(
                                "<title>Herons</title><h1>Herons</h1><p>Herons wait at the water's edge.</p>"));
  AccessibilityDataWindow window;
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  window.load(server.url("/article"));
  BrowserRootView& root = *window.root;
  // These helpers return functions that run later, from the table, so the argument is captured by
  // value; a reference to it would dangle once the helper had returned.
  auto panel = [&](BrowserPanel which) { return [&root, which] { return root.panels().shownPanel(which); }; };
  // Uses the reader without a null check, so its rows must come after the one that opens the book.
  // An empty optional closes the panel.
  auto readerPanel = [&](std::optional<TalvoReaderPanel> which) {
    return [&window, which] { window.reader()->model().overlays().setPanel(which); };
  };
  // Needs the AI centre to be open already, which the first row of the table sees to.
  auto aiTab = [&](TalvoAICenterTab tab) {
    return [&root, tab] { root.screens().aiCenter().centerView()->model().selectTab(tab); };
  };
  auto readerShown = [&] { return window.root->screens().readerCover().shownView(); };
  const ReaderBook book = window.import(window.files.write("herons.txt", accessibilityBook()));
  const auto rom = window.files.write("Walk.gba", testroms::gameBoyAdvanceRom());

  // The order of rows is part of the test. The first AI row opens the centre, the next two switch
  // its tabs, and the provider editor row closes it. Likewise "reader pages" opens the book that
  // the reader panel rows work on, and the last of those clears the panel.
  const DataScreenCase screens[] = {
      {"AI centre", [&] { root.performPageTool(DesktopPageTool::ai); }, panel(BrowserPanel::aiCenter), [] {}},
      {"AI history", aiTab(TalvoAICenterTab::history), panel(BrowserPanel::aiCenter), [] {}},
      {"AI settings", aiTab(TalvoAICenterTab::settings), panel(BrowserPanel::aiCenter), [] {}},
      {"AI provider editor",
       [&] {
         // Searches the centre that the rows before left open, on the settings tab the previous
         // row selected.
         auto* add = testsupport::findWidget(*root.screens().aiCenter().centerView(), "ai.provider.add");
         ASSERT_NE(add, nullptr);
         g_signal_emit_by_name(add->gobj(), "clicked");
       },
       panel(BrowserPanel::aiCenter), [&] { root.screens().aiCenter().closeAICenter(); }},
      {"EPUB choices", [&] { root.performPageTool(DesktopPageTool::exportEPUB); }, panel(BrowserPanel::epubOperation),
       [] {}},
      {"EPUB new book", [&] { root.screens().epubExport().chooseEPUBExport(); }, panel(BrowserPanel::epubExport),
       [&] { root.screens().epubExport().closeEPUBExport(); }},
      {"scanner", [&] { root.screens().scanner().showScanner(); }, panel(BrowserPanel::scanner),
       [&] { root.screens().scanner().closeScanner(); }},
      {"reader pages",
       [&] {
         // An ASSERT inside these functions leaves only the function, not the test; the loop then
         // goes on to its own wait for the screen. Pages must be laid out here because the
         // following rows open their panels over them.
         ASSERT_TRUE(root.readerSession().openBook(book, false).has_value());
         TALVO_WAIT_UNTIL(window.reader() && window.reader()->model().pagination().paginationReady() &&
                          !window.reader()->pageArea().pageViews().empty());
       },
       readerShown, [] {}},
      {"reader controls", readerPanel(TalvoReaderPanel::controls), readerShown, [] {}},
      {"reader contents", readerPanel(TalvoReaderPanel::catalog), readerShown, [] {}},
      {"reader settings", readerPanel(TalvoReaderPanel::settings), readerShown, [] {}},
      {"reader fonts", readerPanel(TalvoReaderPanel::fontPicker), readerShown, [] {}},
      {"reader backgrounds", readerPanel(TalvoReaderPanel::backgroundPicker), readerShown, [] {}},
      {"reader automatic paging", readerPanel(TalvoReaderPanel::autoPageSettings), readerShown,
       [&] { window.reader()->model().overlays().setPanel(std::nullopt); }},
      {"game player",
       [&] {
         root.screens().emulatorCover().openGameFile(foundation::URL::fileURL(rom.string()));
         auto* player = root.screens().emulatorCover().shownPlayer();
         ASSERT_NE(player, nullptr);
         // A start that fails ends the wait at once, with the player's own words.
         TALVO_WAIT_UNTIL((player->session().isReady() && player->session().image()) || player->session().error());
         ASSERT_TRUE(player->session().isReady()) << player->session().error().value_or("");
       },
       [&]() -> Gtk::Widget* { return root.screens().emulatorCover().shownPlayer(); },
       [&] {
         // Waits until no save is pending before the row ends, as the temporary home goes away
         // soon after with the window.
         root.screens().emulatorCover().closeDesktopEmulator();
         TALVO_WAIT_UNTIL(gameplayer::EmulatorSaveGuard::pending() == 0);
       }},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    screen.open();
    Gtk::Widget* view = nullptr;
    // Keeps the widget from the last poll for the walk below. This ASSERT stands in the test body,
    // so a screen that never appears ends the whole test, and later rows do not run on a state
    // that was never reached.
    ASSERT_TRUE(testsupport::spinUntil([&] { return (view = screen.shown()) && view->get_mapped(); }));
    // A mapped screen may still have work waiting in the main loop; running it first lets the walk
    // see the controls as that work leaves them.
    testsupport::runQueuedWork();
    EXPECT_EQ(testsupport::unnamedControls(*view), std::vector<std::string>{});
    EXPECT_EQ(plainTooltips(*view), std::vector<std::string>{});
    screen.close();
  }
}

} // namespace
