#pragma once
// A browser window's orientation lock. The program never rotates a window: the
// window lays its content out by the published mode.
#include <sigc++/signal.h>

#include <optional>
#include <string>
#include <string_view>

enum class ScreenOrientationMode { automatic, portrait, landscape };

std::string_view toRaw(ScreenOrientationMode mode);
std::optional<ScreenOrientationMode> screenOrientationModeFromRaw(std::string_view raw);
inline constexpr ScreenOrientationMode allScreenOrientationModes[] = {
    ScreenOrientationMode::automatic, ScreenOrientationMode::portrait, ScreenOrientationMode::landscape};

class ScreenOrientationController {
public:
  ScreenOrientationController() = default;
  ScreenOrientationController(const ScreenOrientationController&) = delete;
  ScreenOrientationController& operator=(const ScreenOrientationController&) = delete;

  ScreenOrientationMode mode() const { return current; }
  // Every write is published, also of the same value.
  void setMode(ScreenOrientationMode mode);

  // Called once the window knows its scene identifier; the identifier does not matter.
  void bind(const std::optional<std::string>& sceneIdentifier);
  // The window's rotate-screen action.
  void resetMode(const std::optional<std::string>& sceneIdentifier);

  sigc::signal<void(ScreenOrientationMode)>& modeChanged() { return changed; }

private:
  ScreenOrientationMode current = ScreenOrientationMode::portrait;
  sigc::signal<void(ScreenOrientationMode)> changed;
};
