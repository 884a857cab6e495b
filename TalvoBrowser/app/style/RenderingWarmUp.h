#pragma once
// Pays, in the idle turns after a window's first frame, what the first opening
// of a sheet or a long list would otherwise pay inside GTK while a person
// waits: the faces of the interface font in the sizes and weights the sheets
// and the window's screens use (Chinese among them), the readers of the icon
// drawings, and the renderer's programs for blurred shadows, rounded clips,
// borders and text, which are made at their first use (slowly where GL runs in
// software). One kind per idle turn, so that no turn holds the main loop long.
#include <gtkmm.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "app/style/FirstFrameWatch.h"
#include "app/style/InterfaceFace.h"
#include "runtime/ScopedConnection.h"

namespace app {

class RenderingWarmUp {
public:
  // screenFaces: the faces of the screens the window opens, beside the sheets' own.
  explicit RenderingWarmUp(Gtk::Window& window, const std::vector<InterfaceFace>& screenFaces = {});
  RenderingWarmUp(const RenderingWarmUp&) = delete;
  RenderingWarmUp& operator=(const RenderingWarmUp&) = delete;

  bool finished() const { return next >= steps.size(); }

private:
  bool runStep();

  Gtk::Window& window;
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  runtime::ScopedConnection turns;
  FirstFrameWatch firstFrame;
};

} // namespace app
