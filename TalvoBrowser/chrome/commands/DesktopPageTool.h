#pragma once
// The page tools that the desktop menu and toolbar hand to the window.
#include <array>

enum class DesktopPageTool {
  saveForLater,
  exportEPUB,
  screenshot,
  boldWeight,
  paragraphTranslation,
  tasks,
  ai,
  readAloud,
  share,
  bookmark,
  toggleBold,
};

inline constexpr std::array<DesktopPageTool, 11> allDesktopPageTools{
    DesktopPageTool::saveForLater, DesktopPageTool::exportEPUB,  DesktopPageTool::screenshot,
    DesktopPageTool::boldWeight,   DesktopPageTool::paragraphTranslation, DesktopPageTool::tasks,
    DesktopPageTool::ai,           DesktopPageTool::readAloud,   DesktopPageTool::share,
    DesktopPageTool::bookmark,     DesktopPageTool::toggleBold,
};
