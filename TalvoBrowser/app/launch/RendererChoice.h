#pragma once
// Which of GTK's renderers the program asks for, decided before the display is
// opened. Where GL would only be drawn by the processor (no graphics device,
// or a software rasteriser asked for), GTK's GL renderer costs far more at
// start, in memory and in each new window's first frames than its cairo
// renderer; with a graphics driver GTK keeps its own choice. The decision
// reads files and the environment only: no GL context is made to find out.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RendererFacts {
  // GSK_RENDERER as the user set it.
  std::optional<std::string> requestedRenderer;
  // The kernel drivers of the render nodes under /dev/dri.
  std::vector<std::string> renderNodeDrivers;
  // LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER and MESA_LOADER_DRIVER_OVERRIDE as set.
  std::optional<std::string> alwaysSoftware;
  std::optional<std::string> galliumDriver;
  std::optional<std::string> loaderDriverOverride;
};

enum class RendererChoice {
  userChoice, // GSK_RENDERER is set: it stands
  gtkDefault, // hardware GL: GTK picks
  cairo,      // software GL only
};

struct RendererDecision {
  RendererChoice choice;
  // Why, for the log.
  std::string reason;
  // GL here is drawn by the processor, whichever renderer GTK is given: the web
  // engine then composites pages without GL too.
  bool softwareGL = false;
  // GTK will draw the windows with its cairo renderer: chosen here, or asked for by name.
  bool drawsWithCairo = false;
};

RendererDecision chooseRenderer(const RendererFacts& facts);

// GDK_DEBUG with GDK's GL turned off, keeping the flags already set. With the
// cairo renderer nothing in the program draws with GL, yet GTK 4.8 opens GL
// (EGL, then GLX) as it opens the display, to choose the windows' visual.
std::string gdkDebugWithoutGL(const std::optional<std::string>& current);

// The facts of this machine and environment.
RendererFacts readRendererFacts();

// The windows' part of the decision alone: GSK_RENDERER "cairo" (and GDK's GL
// off) when the decision says so, and cairo kept off X shared memory wherever
// it draws the windows on software GL (also where GSK_RENDERER already says
// "cairo", as in a process this program started). Call before GTK opens the display.
void applyWindowRenderer(const RendererDecision& decision);

// Sets GSK_RENDERER to "cairo" (and turns GDK's GL off) when the decision says
// so, tells the web engine to composite pages without GL (and hand them over in
// shared memory) where GL is software only, and logs the decision once at debug
// level. Call before GTK opens the display.
void applyRendererChoice();

} // namespace app
