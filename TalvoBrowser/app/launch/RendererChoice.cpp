#include "app/launch/RendererChoice.h"

#include "app/launch/CairoXSharedMemory.h"

#include "nembra/WebPageModel.h"
#include "runtime/GLibOwnership.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace app {

namespace {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = g_getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

bool isOneOf(const std::optional<std::string>& value, std::initializer_list<std::string_view> names) {
  if (!value) return false;
  return std::ranges::any_of(
      names, [&](std::string_view name) { return g_ascii_strcasecmp(value->c_str(), name.data()) == 0; });
}

// Mesa reads any value but these as "yes".
bool isSetToYes(const std::optional<std::string>& value) {
  return value && !isOneOf(value, {"0", "false", "no", "n", "f", "off"});
}

// Render nodes that draw nothing themselves: a virtual GEM device and a kernel mode-setting stand-in.
bool isSoftwareNodeDriver(std::string_view driver) { return driver == "vgem" || driver == "vkms"; }

// Why GL here would be drawn by the processor, or nothing when a graphics driver draws it.
std::optional<std::string> softwareGLReason(const RendererFacts& facts) {
  if (isSetToYes(facts.alwaysSoftware)) return "LIBGL_ALWAYS_SOFTWARE asks for software GL";
  if (isOneOf(facts.galliumDriver, {"llvmpipe", "softpipe", "swr"}))
    return fmt::format("GALLIUM_DRIVER names the software rasteriser {}", *facts.galliumDriver);
  if (isOneOf(facts.loaderDriverOverride, {"swrast", "kms_swrast", "llvmpipe", "softpipe"}))
    return fmt::format("MESA_LOADER_DRIVER_OVERRIDE names the software driver {}", *facts.loaderDriverOverride);
  const bool hardware = std::ranges::any_of(facts.renderNodeDrivers,
                                            [](const std::string& driver) { return !isSoftwareNodeDriver(driver); });
  if (!hardware) return "no hardware render node under /dev/dri";
  return std::nullopt;
}

} // namespace

RendererDecision chooseRenderer(const RendererFacts& facts) {
  const auto software = softwareGLReason(facts);
  if (facts.requestedRenderer)
    return {RendererChoice::userChoice, fmt::format("GSK_RENDERER is set to {}", *facts.requestedRenderer),
            software.has_value(), isOneOf(facts.requestedRenderer, {"cairo"})};
  if (software) return {RendererChoice::cairo, *software, true, true};
  return {RendererChoice::gtkDefault, "a hardware render node draws GL", false, false};
}

std::string gdkDebugWithoutGL(const std::optional<std::string>& current) {
  constexpr std::string_view flag = "gl-disable";
  if (!current || current->empty()) return std::string(flag);
  // GDK reads the flags separated by commas, colons, semicolons or spaces.
  const runtime::GLibStrings flags(g_strsplit_set(current->c_str(), ",:; ", -1));
  for (char** each = flags.get(); each && *each; ++each)
    if (flag == *each || std::string_view("all") == *each) return *current;
  return *current + "," + std::string(flag);
}

RendererFacts readRendererFacts() {
  namespace fs = std::filesystem;
  RendererFacts facts{
      .requestedRenderer = environmentValue("GSK_RENDERER"),
      .renderNodeDrivers = {},
      .alwaysSoftware = environmentValue("LIBGL_ALWAYS_SOFTWARE"),
      .galliumDriver = environmentValue("GALLIUM_DRIVER"),
      .loaderDriverOverride = environmentValue("MESA_LOADER_DRIVER_OVERRIDE"),
  };
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
    const std::string node = entry.path().filename().string();
    if (!node.starts_with("renderD")) continue;
    // The driver's name is the link target's last part; an unknown one counts as hardware.
    const auto driver = fs::read_symlink(fs::path("/sys/class/drm") / node / "device" / "driver", error);
    facts.renderNodeDrivers.push_back(error ? std::string("unknown") : driver.filename().string());
  }
  return facts;
}

void applyWindowRenderer(const RendererDecision& decision) {
  if (decision.drawsWithCairo && decision.softwareGL) keepCairoOffXSharedMemory();
  if (decision.choice != RendererChoice::cairo) return;
  g_setenv("GSK_RENDERER", "cairo", TRUE);
  // About half a second at start on software GL, in the program and in each
  // process started only to hand a request to it.
  g_setenv("GDK_DEBUG", gdkDebugWithoutGL(environmentValue("GDK_DEBUG")).c_str(), TRUE);
}

void applyRendererChoice() {
  const auto decision = chooseRenderer(readRendererFacts());
  applyWindowRenderer(decision);
  // The engine's compositor on software GL compiles its programs in every web
  // process before the first page shows (about a second here) and keeps a GL
  // context per page; drawn by the processor directly, the page shows sooner.
  nembra::setPagesCompositedWithGL(!decision.softwareGL);
  if (decision.softwareGL) nembra::sharePagesInMemory();
  const char* renderer = decision.choice == RendererChoice::cairo        ? "cairo"
                         : decision.choice == RendererChoice::userChoice ? "the one asked for"
                                                                         : "GTK's default";
  g_debug("Renderer: %s (%s)%s", renderer, decision.reason.c_str(),
          decision.softwareGL ? "; pages composited without GL, shared in memory" : "");
}

} // namespace app
