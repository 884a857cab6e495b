#pragma once
// The game player over the whole window: a finished game file from the
// downloads list closes the library and the reader and covers the window with
// the player until it is closed; a book opened meanwhile closes the game, as
// its own close button does, and shows in front. Meanwhile the browser beneath is hidden from
// accessibility and its commands are off (the presentation's flag).
#include <gtkmm.h>

#include <functional>
#include <optional>

#include "emulator/EmulatorGame.h"
#include "foundation/URL.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"

namespace gameplayer {
class EmulatorPlayerView;
}
class VirtualControllerSessionModel;

struct BrowserEmulatorCoverInputs {
  const BrowserScreenHost& host;
  BrowserReaderSession& readerSession;
};

class BrowserEmulatorCover : public sigc::trackable {
public:
  explicit BrowserEmulatorCover(BrowserEmulatorCoverInputs inputs);

  // The library's open action for a finished game file; a name of no console does nothing.
  void openGameFile(const foundation::URL& file);
  void openDesktopEmulatorGame(const emulator::EmulatorGame& game);
  void closeDesktopEmulator();

  const std::optional<emulator::EmulatorGame>& desktopEmulatorGame() const { return game; }
  gameplayer::EmulatorPlayerView* shownPlayer() const;
  // The on-screen controller of the game shown, if one is.
  VirtualControllerSessionModel* shownController() const;

private:
  void registerPanel();

  BrowserEmulatorCoverInputs inputs;
  std::optional<emulator::EmulatorGame> game;
  runtime::ScopedConnection bookOpened;
};
