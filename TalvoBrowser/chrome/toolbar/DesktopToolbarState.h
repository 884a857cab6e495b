#pragma once
// What the desktop toolbar shows for its inputs and the page: plain decisions
// the view draws and tests check.
#include <cstdint>
#include <optional>
#include <string>

#include "chrome/commands/DesktopPageState.h"

struct DesktopBrowserToolbarValues {
  std::string addressText;
  bool isEditingAddress = false;
  std::int64_t addressFocusRequest = 0;
  std::int64_t tabCount = 0;
  bool isEnabled = true;
  bool isWebContentActive = false;
  bool canLeaveWithBack = false;
  bool canShowSiteControls = false;
  std::int64_t accelerationPercent = 100;
  std::optional<std::string> inputError;
  bool isPrivate = false;          // the shown tab is private: the toolbar takes the private look
  bool isNightModeEnabled = false; // night mode darkens the toolbar as it darkens pages

  bool operator==(const DesktopBrowserToolbarValues&) const = default;
};

struct DesktopToolbarState {
  bool backEnabled = false;
  bool forwardEnabled = false;
  bool showsStop = false;        // Stop stands in Reload's place
  bool reloadEnabled = false;
  bool speedEnabled = false;
  bool siteControlsEnabled = false;
  bool showsLoadingBar = false;
  double loadingFraction = 0;
  std::string speedText;         // "1.00x"
  bool speedIsNormal = true;     // exactly 100 percent
  bool showsError = false;
  bool showsNotSecure = false; // the address field marks a page that came over plain http

  bool operator==(const DesktopToolbarState&) const = default;
};

// A progress that is not a number counts as 0; the rest is limited to 0...1.
double clampedLoadingProgress(double progress);

// "%.2fx" of the percentage.
std::string desktopSpeedText(std::int64_t accelerationPercent);

// The row's isEnabled switch is applied by the view to every control.
DesktopToolbarState desktopToolbarState(const DesktopBrowserToolbarValues& values,
                                        const std::optional<DesktopPageState>& page);
