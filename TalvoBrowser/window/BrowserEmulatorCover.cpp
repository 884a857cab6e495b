#include "window/BrowserEmulatorCover.h"

#include <filesystem>

#include "gameplayer/EmulatorPlayerView.h"

BrowserEmulatorCover::BrowserEmulatorCover(BrowserEmulatorCoverInputs in) : inputs(std::move(in)) {
  registerPanel();
  // A book opened while a game is shown (from the library, or handed over by the desktop) would
  // open behind the game and take its keys unseen: the game closes, saving as its close button does.
  bookOpened = inputs.readerSession.presentationChanged.connect([this] {
    if (inputs.readerSession.presentation()) closeDesktopEmulator();
  });
}

void BrowserEmulatorCover::registerPanel() {
  inputs.host.panels.registry().add<gameplayer::EmulatorPlayerView>(
      BrowserPanel::desktopEmulator,
      {
          .make = [this]() -> std::unique_ptr<gameplayer::EmulatorPlayerView> {
            if (!game) return nullptr;
            return std::make_unique<gameplayer::EmulatorPlayerView>(gameplayer::EmulatorPlayerViewInputs{
                .game = *game,
                // The player's own button is answering: it goes once that has returned.
                .onClose =
                    [this] {
                      Glib::signal_idle().connect_once(sigc::track_obj([this] { closeDesktopEmulator(); }, *this),
                                                       Glib::PRIORITY_HIGH_IDLE);
                    },
            });
          },
          // Another game gets a player of its own.
          .isCurrent =
              [this](const gameplayer::EmulatorPlayerView& player) { return game && player.game().id == game->id; },
      });
}

void BrowserEmulatorCover::openGameFile(const foundation::URL& file) {
  const auto path = file.filePath();
  if (!path) return;
  if (auto made = emulator::EmulatorGame::make(file, std::filesystem::path(*path).filename().string()))
    openDesktopEmulatorGame(*made);
}

void BrowserEmulatorCover::openDesktopEmulatorGame(const emulator::EmulatorGame& next) {
  game = next;
  inputs.host.panels.dropIfStale(BrowserPanel::desktopEmulator);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::collection);
    state.hide(BrowserPanel::readerPresentation);
    state.show(BrowserPanel::desktopEmulator);
  });
  inputs.host.contentCover.hideContent(true);
}

void BrowserEmulatorCover::closeDesktopEmulator() {
  if (!game) return;
  game.reset();
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::desktopEmulator); });
  inputs.host.contentCover.hideContent(false);
}

gameplayer::EmulatorPlayerView* BrowserEmulatorCover::shownPlayer() const {
  return inputs.host.panels.shown<gameplayer::EmulatorPlayerView>(BrowserPanel::desktopEmulator);
}

VirtualControllerSessionModel* BrowserEmulatorCover::shownController() const {
  auto* player = shownPlayer();
  return player ? &player->session().controller() : nullptr;
}
