#pragma once
// A toolbar button with two actions: a tap, and a press held for 0.55 s
// that runs only its own action when the finger lifts. Draws an icon or, for
// the tabs button, the tab count. Reconfigured in place on every update.
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "chrome/addresstoolbar/TalvoToolbarIcons.h"
#include "chrome/addresstoolbar/ToolbarPressTracker.h"

struct TalvoToolbarDualActionButtonValues {
  std::optional<TalvoIconAsset> icon;
  std::optional<ToolbarTabCountText> tabCount; // drawn instead of the icon when present
  std::string label;                            // already localised
  std::optional<std::string> accessibilityValue;
  std::optional<std::string> accessibilityHint;
  bool enabled = true;
};

class TalvoToolbarDualActionButton : public Gtk::Button {
public:
  static constexpr int width = 48;
  static constexpr int height = 44;
  static constexpr int iconSize = 24;
  static constexpr double disabledOpacity = 0.36;

  TalvoToolbarDualActionButton();

  void configure(const TalvoToolbarDualActionButtonValues& values, std::function<void()> tap,
                 std::function<void()> longPress);

  // The press as the gesture reports it (tests drive these directly).
  void pressBegan(std::chrono::milliseconds time, double x, double y);
  void pressMoved(double x, double y);
  void pressEnded(std::chrono::milliseconds time);
  void pressCancelled();

  bool showsTabCount() const { return tabIcon.get_visible(); }
  const TalvoToolbarTabIcon& tabCountIcon() const { return tabIcon; }
  TalvoIconAsset iconAsset() const { return icon.asset(); }

private:
  void endPointerPress();

  ToolbarPressTracker tracker;
  bool pointerPress = false;
  std::function<void()> tapAction;
  std::function<void()> longPressAction;
  bool enabled = true;
  Gtk::Box content;
  TalvoIcon icon{TalvoIconAsset::menu, iconSize};
  TalvoToolbarTabIcon tabIcon;
  double startX = 0, startY = 0;
};
