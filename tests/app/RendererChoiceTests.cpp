// Which renderer the program asks GTK for, from the machine's facts.
#include <gtest/gtest.h>

#include "app/launch/CairoXSharedMemory.h"
#include "app/launch/RendererChoice.h"

#include <dlfcn.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

namespace {

using app::RendererChoice;
using app::RendererFacts;

std::optional<std::string> set(const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; }

RendererFacts facts(std::vector<std::string> renderNodes, const char* alwaysSoftware = nullptr,
                    const char* galliumDriver = nullptr, const char* loaderOverride = nullptr,
                    const char* requested = nullptr) {
  RendererFacts made;
  made.renderNodeDrivers = std::move(renderNodes);
  made.alwaysSoftware = set(alwaysSoftware);
  made.galliumDriver = set(galliumDriver);
  made.loaderDriverOverride = set(loaderOverride);
  made.requestedRenderer = set(requested);
  return made;
}

TEST(RendererChoice, SoftwareOnlyGLGetsCairoAndHardwareKeepsGTKsChoice) {
  struct Case {
    const char* name;
    RendererFacts facts;
    RendererChoice expected;
    // Whether the web engine is told to composite pages without GL.
    bool softwareGL;
    bool drawsWithCairo;
  };
  const Case cases[] = {
      {"no render node (a VM, a container, a server)", facts({}), RendererChoice::cairo, true, true},
      {"a graphics driver's render node", facts({"i915"}), RendererChoice::gtkDefault, false, false},
      {"an unknown driver counts as hardware", facts({"unknown"}), RendererChoice::gtkDefault, false, false},
      {"only a virtual GEM node", facts({"vgem"}), RendererChoice::cairo, true, true},
      {"a virtual node beside a real one", facts({"vgem", "amdgpu"}), RendererChoice::gtkDefault, false, false},
      {"software GL asked for", facts({"i915"}, "1"), RendererChoice::cairo, true, true},
      {"software GL turned off again", facts({"i915"}, "false"), RendererChoice::gtkDefault, false, false},
      {"llvmpipe named", facts({"i915"}, nullptr, "LLVMpipe"), RendererChoice::cairo, true, true},
      {"a hardware gallium driver named", facts({"i915"}, nullptr, "iris"), RendererChoice::gtkDefault, false, false},
      {"swrast loaded", facts({"i915"}, nullptr, nullptr, "swrast"), RendererChoice::cairo, true, true},
      // The user's own choice stands, also one GTK does not know (GTK then falls back and says so).
      {"GSK_RENDERER=gl without hardware", facts({}, nullptr, nullptr, nullptr, "gl"), RendererChoice::userChoice,
       true, false},
      {"GSK_RENDERER=nonsense", facts({"i915"}, nullptr, nullptr, nullptr, "nonsense"), RendererChoice::userChoice,
       false, false},
      // As a process started by the program inherits it.
      {"GSK_RENDERER=cairo without hardware", facts({}, nullptr, nullptr, nullptr, "cairo"),
       RendererChoice::userChoice, true, true},
      {"GSK_RENDERER=Cairo with hardware", facts({"i915"}, nullptr, nullptr, nullptr, "Cairo"),
       RendererChoice::userChoice, false, true},
  };
  for (const auto& c : cases) {
    const auto decision = app::chooseRenderer(c.facts);
    EXPECT_EQ(decision.choice, c.expected) << c.name;
    EXPECT_EQ(decision.softwareGL, c.softwareGL) << c.name;
    EXPECT_EQ(decision.drawsWithCairo, c.drawsWithCairo) << c.name;
    EXPECT_FALSE(decision.reason.empty()) << c.name;
  }
}

TEST(RendererChoice, GDKsGLIsTurnedOffBesideTheFlagsAlreadySet) {
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "gl-disable"},
      {"", "gl-disable"},
      {"events", "events,gl-disable"},
      {"events:gl-disable", "events:gl-disable"},
      {"all", "all"},
      {"gl-disabled", "gl-disabled,gl-disable"},
  };
  for (const auto& [current, expected] : cases)
    EXPECT_EQ(app::gdkDebugWithoutGL(set(current)), expected) << (current ? current : "(unset)");
}

// cairo binds XShmQueryExtension by the process's global lookup: once the
// cairo renderer is chosen, that lookup must reach the program's answer (no
// shared memory), while libXext itself still sees the server's extension.
TEST(RendererChoice, CairoIsToldTheServerHasNoSharedMemoryOnceChosen) {
  auto* display = GDK_IS_X11_DISPLAY(gdk_display_get_default()) ? gdk_display_get_default() : nullptr;
  if (!display) GTEST_SKIP() << "not on X11";
  void* xDisplay = gdk_x11_display_get_xdisplay(GDK_X11_DISPLAY(display));
  using Query = int (*)(void*);
  void* libXext = ::dlopen("libXext.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(libXext, nullptr) << "GTK's X11 backend loads libXext";
  const auto serverAnswer = reinterpret_cast<Query>(::dlsym(libXext, "XShmQueryExtension"));
  const auto cairosAnswer = reinterpret_cast<Query>(::dlsym(RTLD_DEFAULT, "XShmQueryExtension"));
  ASSERT_NE(serverAnswer, nullptr);
  ASSERT_NE(cairosAnswer, nullptr);
  if (!serverAnswer(xDisplay)) GTEST_SKIP() << "this X server has no shared memory";

  // Run alone, without the suite's GSK_RENDERER, the suite's start may have chosen cairo already.
  if (!app::cairoKeptOffXSharedMemory()) {
    EXPECT_NE(cairosAnswer(xDisplay), 0) << "before the choice, the server's answer passes through";
  }
  app::keepCairoOffXSharedMemory();
  EXPECT_EQ(cairosAnswer(xDisplay), 0);
  EXPECT_NE(serverAnswer(xDisplay), 0);
  ::dlclose(libXext);
}

} // namespace
