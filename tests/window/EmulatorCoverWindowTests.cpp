// The game player over a real window: a generated ROM served by the loopback
// server, downloaded, then opened from the downloads list. The suite has an X
// display of its own: one test types real keys through the X server.
#include "window/BrowserRootView.h"

#include "TestRoms.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "gameplayer/DesktopEmulatorInputView.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "ledrum/BrowserDownloadStore.h"
#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/GLibOwnership.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/Xdotool.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

#include <array>

// Last: X11's headers define Status, a name the browser's own headers use.
#include "support/XdotoolClick.h"
#undef Status

namespace {

using testsupport::LoopbackResponse;
using Status = ostrel::BrowserDownloadStatus;
using testsupport::clickOn;
using testsupport::namedButton;

void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Holds every game core's start until the test opens the gate: a bubblewrap
// that waits for a file before it runs the real one (its probe goes straight
// through). It opens by itself after about fifty seconds, within the core's
// start deadline that the held time counts against, should the test never
// open it; on a busy machine the steps before the test opens it take long.
class CoreStartGate {
public:
  explicit CoreStartGate(const std::string& bubblewrap) {
    const auto script = folder.write("bwrap", "#!/bin/sh\n"
                                              "for word in \"$@\"; do [ \"$word\" = --probe ] && exec '" +
                                                  bubblewrap +
                                                  "' \"$@\"; done\n"
                                                  ": > '" +
                                                  held.string() + "'\nwaited=0\nwhile [ ! -e '" + opened.string() +
                                                  "' ]; do sleep 0.05; waited=$((waited + 1)); "
                                                  "[ $waited -gt 1000 ] && break; done\n"
                                                  "exec '" +
                                                  bubblewrap + "' \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    g_setenv("TALVO_GRIVLO_BWRAP", script.c_str(), TRUE);
  }
  ~CoreStartGate() {
    open();
    g_unsetenv("TALVO_GRIVLO_BWRAP");
  }
  CoreStartGate(const CoreStartGate&) = delete;
  CoreStartGate& operator=(const CoreStartGate&) = delete;

  bool holdsACore() const { return std::filesystem::exists(held); }
  void open() const { folder.write("open", ""); }

private:
  testsupport::TempFolder folder;
  std::filesystem::path held = folder.path() / "held";
  std::filesystem::path opened = folder.path() / "open";
};

TEST(EmulatorCoverWindowTest, AFinishedGameFromTheDownloadsListCoversTheWindowUntilClosed) {
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  ASSERT_TRUE(ledrum::BrowserDownloadStore().save({}));
  testsupport::LoopbackServer server;
  server.handle("/page", LoopbackResponse::html("<title>Page</title><p>page</p>"));
  auto rom = LoopbackResponse::text(testroms::gameBoyAdvanceRom());
  rom.headers.emplace_back("Content-Disposition", "attachment; filename=\"Game.GBA\"");
  server.handle("/Game.GBA", rom);

  testsupport::ShownRootView shown("emulator-cover-1");
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.sceneSnapshots().hasRestoredScene());
  root.address().setAddressText(server.url("/page"));
  root.address().submitAddress();
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() && shown.workspace().tabs().selectedPage()->currentURL() &&
                   !shown.workspace().tabs().selectedPage()->isLoading());

  root.screens().downloadsSection().startDownload(*foundation::URL::parse(server.url("/Game.GBA")));
  auto& downloads = root.downloadManager();
  TALVO_WAIT_UNTIL(downloads.pendingConfirmation().has_value());
  downloads.resolveConfirmation(true);
  TALVO_WAIT_UNTIL(!downloads.downloads().empty() && downloads.downloads().front().status == Status::completed);
  TALVO_WAIT_UNTIL(root.screens().downloadsSection().shownList() &&
                   !root.screens().downloadsSection().shownList()->shownRows().empty());

  // What the player will cover, and where it lies.
  Gtk::Widget& chrome = testsupport::namedWidget<Gtk::Widget>(root, "browser.desktopChrome");
  Gtk::Widget& page = root.pageArea().widget();
  const auto placeOf = [&](Gtk::Widget& widget) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(root.gobj()), &bounds));
    return std::array{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
  };
  const auto chromePlace = placeOf(chrome);
  const auto pagePlace = placeOf(page);

  // Open: the library closes and the player covers the window; the browser's commands are off.
  click(namedButton(*root.screens().downloadsSection().shownList()->shownRows().front(), "downloads.desktop.primary"));
  EXPECT_FALSE(root.collectionPresentation().has_value());
  EXPECT_TRUE(root.presentation().isShowing(BrowserPanel::desktopEmulator));
  EXPECT_FALSE(isDesktopChromeEnabled(root.presentation()));
  auto* player = root.screens().emulatorCover().shownPlayer();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->game().fileName, "Game.GBA");
  EXPECT_EQ(player->game().system, emulator::EmulatorSystem::gba);
  TALVO_WAIT_UNTIL(player->session().isReady() && player->session().image());
  EXPECT_FALSE(!root.commands().isEnabled(SelectedTabCommand::closeTab));
  // What it covers is not drawn under each of the game's frames.
  EXPECT_FALSE(chrome.get_mapped());
  EXPECT_FALSE(page.get_mapped());

  // Close: the cover goes once its button has returned, and the browser is back where it was.
  click(player->controls().closeButton());
  TALVO_WAIT_UNTIL(!root.screens().emulatorCover().shownPlayer());
  EXPECT_FALSE(root.presentation().isShowing(BrowserPanel::desktopEmulator));
  EXPECT_TRUE(isDesktopChromeEnabled(root.presentation()));
  EXPECT_TRUE(chrome.get_mapped());
  EXPECT_TRUE(page.get_mapped());
  TALVO_WAIT_UNTIL(placeOf(chrome) == chromePlace && placeOf(page) == pagePlace);
  TALVO_WAIT_UNTIL(gameplayer::EmulatorSaveGuard::pending() == 0);
}

TEST(EmulatorCoverWindowTest, AGameGivenOnTheCommandLineOpensInThePlayerNotOnTheBookshelf) {
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  testsupport::TempFolder folder;
  const auto rom = folder.write("Quest.gba", testroms::gameBoyAdvanceRom());
  testsupport::ShownRootView shown("emulator-cover-2", {}, {foundation::URL::fileURL(rom.string())});
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.presentation().isShowing(BrowserPanel::desktopEmulator) &&
                   root.screens().emulatorCover().shownPlayer());
  auto* player = root.screens().emulatorCover().shownPlayer();
  EXPECT_EQ(player->game().fileName, "Quest.gba");
  EXPECT_EQ(player->game().system, emulator::EmulatorSystem::gba);
  TALVO_WAIT_UNTIL(player->session().isReady() && player->session().image());
  EXPECT_TRUE(root.readerLibrary().books().empty()) << "a game is no book";
  EXPECT_FALSE(root.presentation().isShowing(BrowserPanel::readerPresentation));
  click(player->controls().closeButton());
  TALVO_WAIT_UNTIL(!root.screens().emulatorCover().shownPlayer());
  TALVO_WAIT_UNTIL(gameplayer::EmulatorSaveGuard::pending() == 0);
}

// A book handed over while a game is shown, as a file manager does: the game closes as its Close does,
// the book shows in front with the keys, and the window is named after it.
TEST(EmulatorCoverWindowTest, ABookOpenedWhileAGameIsShownComesToTheFrontWithTheKeys) {
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  testsupport::TempFolder folder;
  const auto rom = folder.write("Quest.gba", testroms::gameBoyAdvanceRom());
  std::string text;
  for (int line = 0; line < 200; ++line)
    text += "The harbour woke slowly, one boat after another, line " + std::to_string(line) + ".\n";
  const auto book = folder.write("Harbour.txt", text);
  testsupport::ShownRootView shown("emulator-cover-4", {}, {foundation::URL::fileURL(rom.string())});
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.screens().emulatorCover().shownPlayer() != nullptr);
  auto* player = root.screens().emulatorCover().shownPlayer();
  TALVO_WAIT_UNTIL(player->session().isReady() && player->session().image());

  shown.queue.append(foundation::URL::fileURL(book.string()));
  shown.appended.emit();
  TALVO_WAIT_UNTIL(root.screens().readerCover().shownView() && root.screens().readerCover().shownView()->textReader());
  EXPECT_FALSE(root.presentation().isShowing(BrowserPanel::desktopEmulator));
  EXPECT_EQ(root.screens().emulatorCover().shownPlayer(), nullptr);
  EXPECT_TRUE(root.presentation().isShowing(BrowserPanel::readerPresentation));
  auto* reader = root.screens().readerCover().shownView()->textReader();
  TALVO_WAIT_UNTIL(shown.window->get_focus() &&
                   (shown.window->get_focus() == reader || shown.window->get_focus()->is_ancestor(*reader)));
  EXPECT_NE(shown.window->get_title().raw().find("Harbour"), std::string::npos);
  TALVO_WAIT_UNTIL(gameplayer::EmulatorSaveGuard::pending() == 0);
}

// The player appears while the focus is on a control of the page it covers: the
// game's keys belong to the game from then on, before its core has loaded, and
// Space or Return never reach the bar's Close.
TEST(EmulatorCoverWindowTest, KeysPressedWhileTheGameLoadsStayWithTheGameAndCloseIsReachedByTab) {
  const runtime::GLibText bubblewrap(g_find_program_in_path("bwrap"));
  if (!bubblewrap) GTEST_SKIP() << "the core start is held through bubblewrap, which is not installed";
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  ASSERT_TRUE(ledrum::BrowserDownloadStore().save({}));
  CoreStartGate gate(bubblewrap.str());
  testsupport::LoopbackServer server;
  auto rom = LoopbackResponse::text(testroms::gameBoyAdvanceRom());
  rom.headers.emplace_back("Content-Disposition", "attachment; filename=\"Held.gba\"");
  server.handle("/Held.gba", rom);

  testsupport::ShownRootView shown("emulator-cover-3");
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.sceneSnapshots().hasRestoredScene());
  root.screens().downloadsSection().startDownload(*foundation::URL::parse(server.url("/Held.gba")));
  auto& downloads = root.downloadManager();
  TALVO_WAIT_UNTIL(downloads.pendingConfirmation().has_value());
  downloads.resolveConfirmation(true);
  TALVO_WAIT_UNTIL(!downloads.downloads().empty() && downloads.downloads().front().status == Status::completed);
  TALVO_WAIT_UNTIL(root.screens().downloadsSection().shownList() &&
                   !root.screens().downloadsSection().shownList()->shownRows().empty());
  auto& open =
      namedButton(*root.screens().downloadsSection().shownList()->shownRows().front(), "downloads.desktop.primary");
  TALVO_WAIT_UNTIL(open.get_mapped() && open.get_width() > 0);

  // Opened with a real click, as a person does: the row's button had the keys.
  ASSERT_TRUE(clickOn(open));
  TALVO_WAIT_UNTIL(root.screens().emulatorCover().shownPlayer() && gate.holdsACore());
  auto* player = root.screens().emulatorCover().shownPlayer();
  ASSERT_FALSE(player->session().isReady());
  // The player takes the keys as it appears; on a busy machine the main loop
  // never idles while the player draws, so this waits for the focus itself.
  TALVO_WAIT_UNTIL(shown.window->get_focus() == &player->inputView());
  auto* focus = shown.window->get_focus();
  const std::string focusName = focus ? std::string(focus->get_name()) : "nothing";

  ASSERT_TRUE(testsupport::xdotool({"key", "space", "key", "Return"}));
  testsupport::spinFor(std::chrono::milliseconds(300));
  ASSERT_EQ(root.screens().emulatorCover().shownPlayer(), player)
      << "a key closed the loading player; the keys went to " << focusName;
  EXPECT_FALSE(player->session().isReady());
  EXPECT_EQ(shown.window->get_focus(), &player->inputView()) << focusName;

  gate.open();
  ASSERT_TRUE(testsupport::spinUntil([&] {
    return !root.screens().emulatorCover().shownPlayer() || (player->session().isReady() && player->session().image());
  })) << "the game did not start after the gate opened: ready "
      << player->session().isReady() << ", can run " << player->session().canRun() << ", error "
      << player->session().error().value_or("none");
  ASSERT_EQ(root.screens().emulatorCover().shownPlayer(), player);
  EXPECT_FALSE(player->session().isPaused()) << "a Space pressed while loading does not pause the game";
  // The game has the keys: Space pauses it.
  TALVO_WAIT_UNTIL(player->inputView().state().isAvailable() && player->inputView().state().isFocused());
  ASSERT_TRUE(testsupport::xdotool({"key", "space"}));
  TALVO_WAIT_UNTIL(player->session().isPaused());

  // Tab reaches Close, and Return there closes the player.
  Gtk::Widget* closeButton = &player->controls().closeButton();
  for (int press = 0; press < 12 && shown.window->get_focus() != closeButton; ++press) {
    ASSERT_TRUE(testsupport::xdotool({"key", "Tab"}));
    testsupport::runQueuedWork();
  }
  ASSERT_EQ(shown.window->get_focus(), closeButton);
  ASSERT_TRUE(testsupport::xdotool({"key", "Return"}));
  TALVO_WAIT_UNTIL(!root.screens().emulatorCover().shownPlayer());
  TALVO_WAIT_UNTIL(gameplayer::EmulatorSaveGuard::pending() == 0);
}

} // namespace
