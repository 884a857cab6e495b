// Runs with TALVO_PSEUDO_LANGUAGE=1 (tests/window/CMakeLists.txt): every text
// from the string tables shows accented and in brackets, so a plain English
// word on screen was built in code. Every panel, sheet and collection of a real
// window, the link card, a download and the game player it opens, the error
// page, the reader's panels and the menu bar are opened in turn and read as a
// person sees and hears them: labels, tooltips, placeholders, accessible
// labels and window titles.
#include <gtest/gtest.h>

#include "EveryWindowPanel.h"
#include "OpenTextBook.h"

#include <set>
#include <string>
#include <string_view>

#include "TestRoms.h"
#include "chrome/menu/DesktopMenuBar.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "gameplayer/EmulatorPlayerRules.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "home/HomeShortcutCatalog.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "language/PseudoText.h"
#include "library/LibraryLists.h"
#include "reader/textreader/TextReaderSettings.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/RefusingPort.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/VisibleTexts.h"
#include "web/WebPageView.h"
#include "window/BrowserContextMenuHandling.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

using testsupport::LoopbackResponse;
using testsupport::namedButton;
using testsupport::VisibleText;

// What the fixture itself puts on screen (its page, its book, its server) and
// marks shown as they are in every language: the sample glyphs of the font and
// theme pickers, the script badge, a font's licence and the unit ICU gives a size.
const std::set<std::string, std::less<>> fixtureWords = {"Page",  "Chapter", "harbour", "The",       "was",
                                                         "quiet", "that",    "morning", "localhost", "Game",
                                                         "GBA",   "AA",      "JS",      "OFL",       "kB"};

// Names shown as they are: each language's own name, the search engines', the
// default shortcuts' sites, the consoles'; and today as ICU writes a day.
std::set<std::string> namesShownAsTheyAre(BrowserRootView& root) {
  // Needs a live root, because the search engines come from its workspace; the other names come
  // from static catalogs and the clock.
  std::set<std::string> names;
  for (const auto system : {emulator::EmulatorSystem::nes, emulator::EmulatorSystem::gb, emulator::EmulatorSystem::gbc,
                            emulator::EmulatorSystem::gba})
    names.insert(std::string(gameplayer::consoleDisplayName(system)));
  // Built with the same current tag the app uses, since the text of a day follows the language.
  names.insert(dayText(dayKey(foundation::Date::now(), DayKeyCalendar::current()), AppLanguage::currentTag()));
  for (const auto& choice : AppLanguage::choices()) names.insert(choice.nativeName);
  for (const auto& engine : root.workspace().search().availableEngines()) names.insert(engine.name);
  for (const auto& shortcut : HomeShortcutCatalog::defaultShortcuts(std::nullopt)) names.insert(shortcut.title);
  return names;
}

// The text with every bracketed part (a table text and the arguments filled into it) taken out.
std::string outsideTableTexts(std::string_view text) {
  std::string outside;
  // A depth rather than a flag, because a table text can be filled into another: "[a [b] c] d"
  // leaves " d", where a flag would end at the first closing bracket and let " c" through. A
  // closing bracket with none open is kept as ordinary text, and an opening one that is never
  // closed hides the rest.
  int depth = 0;
  for (const char c : text) {
    if (c == '[') {
      ++depth;
    } else if (c == ']' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      outside += c;
    }
  }
  return outside;
}

// Such a text is shown word for word and is full of plain words, so check excuses it whole, by its
// prefix.
bool isUserAgent(std::string_view text) { return text.starts_with("Mozilla/5.0 ("); }

// Tests ASCII ranges only, so the UTF-8 bytes of an accented letter count as a break: "café"
// yields the word "caf".
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The first word of two or more plain letters outside the table texts that is
// not an address, a file name or the fixture's own.
std::string plainWord(std::string_view text) {
  // Works in three steps: bracketed parts go first, the rest is split at white space, and each
  // token is split into runs of letters. The first run that breaks the rules is returned, and an
  // empty result means the text is fine.
  const std::string outside = outsideTableTexts(text);
  std::size_t at = 0;
  while (at < outside.size()) {
    const std::size_t start = outside.find_first_not_of(" \t\n", at);
    if (start == std::string::npos) break;
    std::size_t end = outside.find_first_of(" \t\n", start);
    if (end == std::string::npos) end = outside.size();
    // A view into outside, which therefore has to stay unchanged until the loop ends.
    const std::string_view token(outside.data() + start, end - start);
    at = end;
    // The whole token is passed over, not just the matching part: the lower-case "page" at the end
    // of an address would otherwise be reported, as fixtureWords is case-sensitive and has only
    // "Page".
    if (token.find("://") != std::string_view::npos || token.find("127.0.0.1") != std::string_view::npos ||
        token.find(".txt") != std::string_view::npos)
      continue;
    std::string word;
    // Runs one step past the last character, so that a word reaching the end of the token is
    // checked as well. With a plain less-than, "Close" would be gathered and never tested.
    for (std::size_t index = 0; index <= token.size(); ++index) {
      if (index < token.size() && isLetter(token[index])) {
        word += token[index];
        continue;
      }
      // Single letters pass, and digits and punctuation split words: "Game.GBA" is tested as
      // "Game" and "GBA", while "B2B" is only two single letters.
      if (word.size() >= 2 && !fixtureWords.contains(word)) return word;
      word.clear();
    }
  }
  return {};
}

// Gathers stray texts over the whole run instead of failing at the first. Since lines is a set, a
// text found again on the same screen in the same place is reported once, and the report comes out
// sorted.
struct Findings {
  std::set<std::string> names;
  std::set<std::string> lines;

  // A name alone, or beside table texts (a tile's tooltip: its site and what it does).
  bool isName(const std::string& text) const {
    // A name followed by a line break and a bracketed text leaves the name and the break, which
    // the loop trims off. Only the end is trimmed, and what remains must equal a name exactly, so
    // a known name inside a longer plain sentence is not excused.
    std::string rest = outsideTableTexts(text);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.pop_back();
    return names.contains(rest);
  }

  void check(const std::string& screen, const std::vector<VisibleText>& texts) {
    // A text becomes a finding only if it has a plain word and neither exemption covers it; the
    // screen and the place go into the line so the source can be found.
    for (const auto& [text, where] : texts)
      if (!plainWord(text).empty() && !isName(text) && !isUserAgent(text))
        lines.insert(screen + ": " + where + ": \"" + text + "\"");
  }
  void checkWindows(const std::string& screen) {
    // Goes over all toplevel windows, not only the fixture's, so a screen that opens a window of
    // its own is read too. Unmapped windows are skipped, as nobody sees them.
    for (auto* window : Gtk::Window::list_toplevels()) {
      if (!window->get_mapped()) continue;
      check(screen, testsupport::visibleTexts(*window));
      if (const auto title = window->get_title(); !title.empty()) check(screen, {{title.raw(), "window title"}});
    }
  }
  std::string report() const {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
  }
};

TEST(PseudoLanguageWindow, PlainWordRulesTellTableTextsFromBuiltOnes) {
  // Stops at once when the pseudo language is off: table texts would then come without brackets,
  // and the checks below would say nothing about the rules.
  ASSERT_TRUE(pseudotext::enabled());
  EXPECT_EQ(plainWord(AppLanguage::localizedIn("en", "common.close")), "");
  // The argument is filled in inside the brackets, so it goes out with the table text around it.
  EXPECT_EQ(plainWord(AppLanguage::localizedIn("en", "addressInput.engineHeaderFormat", "Example")), "");
  EXPECT_EQ(plainWord("Page \u2014 " + AppLanguage::localizedIn("en", "app.name")), "");
  EXPECT_EQ(plainWord("http://127.0.0.1:8080/page 42 %"), "");
  EXPECT_EQ(plainWord("Close"), "Close");
  // Taking out the bracketed part leaves " Tab 3", whose first word of two letters or more is
  // "Tab".
  EXPECT_EQ(plainWord(AppLanguage::localizedIn("en", "common.close") + " Tab 3"), "Tab");
}

TEST(PseudoLanguageWindow, EveryScreenShowsOnlyTextsFromTheTables) {
  // Declared before the window, so it is destroyed after it: the folder handed to openTextBook is
  // still there while the window closes.
  testsupport::TempFolder files;
  // Set before the window is built, so that the game player and read-aloud panels opened later
  // need no sound device; fakesink is the GStreamer sink that discards what it gets.
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  auto& defaults = runtime::UserDefaults::standard();
  // The stored session and the settings below are put in place before ShownRootView builds the
  // window, so that it starts without earlier tabs and in a known language.
  defaults.remove(SceneSnapshotKeeper::regularSessionKey);
  defaults.setString(AppLanguage::storedTagKey, "en");
  defaults.setBool(reader::TextReaderSettingKeys::operationGuideSeen, true);
  testsupport::LoopbackServer server;
  // The title is listed in fixtureWords because tabs and window titles repeat it. The words of the
  // paragraph are not, so only the title is expected among the window's own texts.
  server.handle("/page", LoopbackResponse::html("<title>Page</title><p>Some words to read.</p>"));
  auto rom = LoopbackResponse::text(testroms::gameBoyAdvanceRom());
  // The attachment header turns the address into a download under a known file name, whose two
  // parts are both in fixtureWords.
  rom.headers.emplace_back("Content-Disposition", "attachment; filename=\"Game.GBA\"");
  server.handle("/Game.GBA", rom);
  testsupport::ShownRootView shown("pseudo-language-scene", {1000, 760});
  auto& root = *shown.root;
  // The names are gathered and the first screen is read only once the scene has settled.
  TALVO_WAIT_UNTIL(root.sceneSnapshots().hasRestoredScene());
  Findings findings{.names = namesShownAsTheyAre(root), .lines = {}};
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("home page");
  // The menus are read from the model of a menu bar made just for this, without opening them one
  // by one.
  findings.check("menu bar", testsupport::menuTexts(DesktopMenuBar("").menuModel()));

  root.address().setAddressText(server.url("/page"));
  root.address().submitAddress();
  // The page is tested for null first, since none may be selected until the address has been
  // submitted and taken up.
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() &&
                   shown.workspace().tabs().selectedPage()->title() == "Page");
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("page");
  findings.check("page", {{root.windowTitle(), "window title"}});

  // The card of a right-clicked linked image: every row it has.
  nembra::WebPageContextElement element;
  // Filled in by hand instead of by a real right click. Giving both a link and an image address
  // brings up the rows for each, and the element's text has to be one of the fixtureWords because
  // the card may show it.
  element.kind = nembra::WebPageContextElement::Kind::linkedImage;
  element.url = foundation::URL::parse(server.url("/page"));
  element.imageURL = foundation::URL::parse(server.url("/picture.png"));
  element.text = "Page";
  root.contextMenu().presentWebContextMenu(element);
  TALVO_WAIT_UNTIL(root.contextMenu().shownWebContextMenu() != nullptr);
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("link card");
  // Closed before the next step, so the card's texts are not read again under another screen's
  // name.
  root.contextMenu().dismissWebContextMenu();
  testsupport::waitForPaintedFrame(*shown.window);

  // A game downloaded: its confirmation, the downloads list with its row, then the player.
  root.screens().downloadsSection().startDownload(*foundation::URL::parse(server.url("/Game.GBA")));
  auto& downloads = root.downloadManager();
  // The download waits for an answer, so the confirmation stays up to be read until
  // resolveConfirmation is called.
  TALVO_WAIT_UNTIL(downloads.pendingConfirmation().has_value());
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("download confirmation");
  downloads.resolveConfirmation(true);
  // The empty check has to come first, because front on an empty list is undefined; the same holds
  // for the rows further down.
  TALVO_WAIT_UNTIL(!downloads.downloads().empty() &&
                   downloads.downloads().front().status == ostrel::BrowserDownloadStatus::completed);
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("download finished");
  TALVO_WAIT_UNTIL(root.screens().downloadsSection().shownList() &&
                   !root.screens().downloadsSection().shownList()->shownRows().empty());
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("downloads list");
  // The game is the only download started here, so the first row is the one whose button opens the
  // player.
  g_signal_emit_by_name(
      namedButton(*root.screens().downloadsSection().shownList()->shownRows().front(), "downloads.desktop.primary")
          .gobj(),
      "clicked");
  TALVO_WAIT_UNTIL(root.screens().emulatorCover().shownPlayer() &&
                   root.screens().emulatorCover().shownPlayer()->session().isReady());
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("game player");
  g_signal_emit_by_name(root.screens().emulatorCover().shownPlayer()->controls().closeButton().gobj(), "clicked");
  TALVO_WAIT_UNTIL(!root.screens().emulatorCover().shownPlayer());
  // The player can be gone from the screen while its saves are still pending, so the test waits
  // for the count to reach zero before it goes on.
  TALVO_WAIT_UNTIL(gameplayer::EmulatorSaveGuard::pending() == 0);

  // A server gone: the page's error page shows.
  const testsupport::RefusingPort refusing;
  const std::string closed = refusing.url("/nothing");
  root.address().setAddressText(closed);
  root.address().submitAddress();
  // Waits for the error page itself: the earlier page stays loaded until the refused connection
  // has been noticed.
  TALVO_WAIT_UNTIL(root.pageArea().shownPageView() && root.pageArea().shownPageView()->isShowingErrorPage());
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("error page");

  // Panels are opened one at a time and hidden again, so every finding carries the name of the
  // panel it belongs to and none lies hidden under another.
  for (const auto& [name, panel] : testsupport::everyWindowPanel) {
    root.updatePresentation([panel](BrowserPresentationState& state) { state.show(panel); });
    testsupport::waitForPaintedFrame(*shown.window);
    findings.checkWindows(name);
    root.updatePresentation([panel](BrowserPresentationState& state) { state.hide(panel); });
    testsupport::waitForPaintedFrame(*shown.window);
  }
  // The list is deduced from its elements, so each pair must have the same type: a C string and a
  // BrowserCollectionPresentation.
  for (const auto& [name, presentation] : {std::pair{"history", BrowserCollectionPresentation::history(std::nullopt)},
                                           std::pair{"bookmarks", BrowserCollectionPresentation::bookmarks()},
                                           std::pair{"downloads", BrowserCollectionPresentation::downloads()}}) {
    root.setCollectionPresentation(presentation);
    testsupport::waitForPaintedFrame(*shown.window);
    findings.checkWindows(name);
    root.setCollectionPresentation(std::nullopt);
    testsupport::waitForPaintedFrame(*shown.window);
  }

  auto* reader = testsupport::openTextBook(shown, files);
  // The loop below goes through this pointer, so a book that did not open ends the test here.
  ASSERT_NE(reader, nullptr);
  testsupport::waitForPaintedFrame(*shown.window);
  findings.checkWindows("reader");
  for (const auto& [name, panel] : {std::pair{"reader controls", TalvoReaderPanel::controls},
                                    std::pair{"reader catalog", TalvoReaderPanel::catalog},
                                    std::pair{"reader settings", TalvoReaderPanel::settings},
                                    std::pair{"reader fonts", TalvoReaderPanel::fontPicker},
                                    std::pair{"reader backgrounds", TalvoReaderPanel::backgroundPicker},
                                    std::pair{"reader automatic paging", TalvoReaderPanel::autoPageSettings},
                                    std::pair{"reader read-aloud", TalvoReaderPanel::tts},
                                    std::pair{"reader read-aloud chapters", TalvoReaderPanel::ttsPlaylist},
                                    std::pair{"reader read-aloud timer", TalvoReaderPanel::ttsTimer},
                                    std::pair{"reader read-aloud speed", TalvoReaderPanel::ttsSpeed},
                                    std::pair{"reader read-aloud voices", TalvoReaderPanel::ttsVoices}}) {
    // Setting a panel replaces the one before it, so unlike the window's panels these need no
    // hiding in between; a single reset after the loop takes the last one away.
    reader->model().overlays().setPanel(panel);
    testsupport::waitForPaintedFrame(*shown.window);
    testsupport::waitForPaintedFrame(*shown.window);
    findings.checkWindows(name);
  }
  reader->model().overlays().setPanel(std::nullopt);
  testsupport::waitForPaintedFrame(*shown.window);

  // Checked once, after the last screen, so a single run lists every stray text together with its
  // screen and place.
  EXPECT_TRUE(findings.lines.empty()) << "texts built in code:\n" << findings.report();
  defaults.setString(AppLanguage::storedTagKey, "");
}

} // namespace
