// The game player over a real window: a generated ROM served by the loopback
// server, downloaded, then opened from the downloads list.
#include "window/BrowserRootView.h"

#include "TestRoms.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "ledrum/BrowserDownloadStore.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;
using Status = ostrel::BrowserDownloadStatus;
using testsupport::namedButton;

void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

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

  // Close: the cover goes once its button has returned, and the browser is back.
  click(player->controls().closeButton());
  TALVO_WAIT_UNTIL(!root.screens().emulatorCover().shownPlayer());
  EXPECT_FALSE(root.presentation().isShowing(BrowserPanel::desktopEmulator));
  EXPECT_TRUE(isDesktopChromeEnabled(root.presentation()));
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

} // namespace
