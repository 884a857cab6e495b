#pragma once
// Pays, in the idle turns after a window's first frame, what the first opening
// of a sheet or a long list would otherwise pay inside GTK while a person
// waits: the faces of the interface font in the sizes and weights the sheets
// and the window's screens use (Chinese among them), the readers of the icon
// drawings, and the renderer's programs for blurred shadows, rounded clips,
// borders and text, which are made at their first use (slowly where GL runs in
// software), and the memory a frame of the whole window draws into (fresh pages
// cost a first full-window frame about ten milliseconds). One kind per idle
// turn, so that no turn holds the main loop long.
// While the window's page is still coming in, the turns wait for it (at most
// a few seconds): showing that page is what the person waits for first.
#include <gtkmm.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "app/style/FirstFrameWatch.h"
#include "app/style/InterfaceFace.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

namespace app {

class RenderingWarmUp {
public:
  // How long the turns wait at most for the window's page.
  static constexpr std::chrono::seconds longestHold{5};

  // screenFaces: the faces of the screens the window opens, beside the sheets' own.
  // pageComing: whether the window's page is still loading; asked from the first frame on.
  explicit RenderingWarmUp(Gtk::Window& window, const std::vector<InterfaceFace>& screenFaces = {},
                           std::function<bool()> pageComing = {});
  RenderingWarmUp(const RenderingWarmUp&) = delete;
  RenderingWarmUp& operator=(const RenderingWarmUp&) = delete;

  bool finished() const { return next >= steps.size(); }

private:
  // How often the window's page is looked at meanwhile.
  static constexpr std::chrono::milliseconds pageLookInterval{200};

  void startWhenPageShown();
  void startTurns();
  bool runStep();

  Gtk::Window& window;
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  std::function<bool()> pageComing;
  runtime::ScopedConnection turns;
  runtime::SourceHandle pageLooks;
  runtime::SourceHandle holdEnd;
  FirstFrameWatch firstFrame;
};

} // namespace app
