/*
 * Gives each page tool a string name and turns such a name back into the tool. The names live in
 * one switch, toRaw, and desktopPageToolFromRaw compares its input with that switch's results for
 * the listed tools, so both directions share one spelling.
 */
#pragma once
// The page tools that the desktop menu and toolbar hand to the window.
#include <array>
#include <optional>
#include <string_view>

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

// A tool added to the enum must be added here too, with the size raised: desktopPageToolFromRaw
// searches only this list.
inline constexpr std::array<DesktopPageTool, 11> allDesktopPageTools{
    DesktopPageTool::saveForLater, DesktopPageTool::exportEPUB,  DesktopPageTool::screenshot,
    DesktopPageTool::boldWeight,   DesktopPageTool::paragraphTranslation, DesktopPageTool::tasks,
    DesktopPageTool::ai,           DesktopPageTool::readAloud,   DesktopPageTool::share,
    DesktopPageTool::bookmark,     DesktopPageTool::toggleBold,
};

// The tool's name as the window's page-tool action takes it.
constexpr std::string_view toRaw(DesktopPageTool tool) {
  switch (tool) {
  case DesktopPageTool::saveForLater: return "save-for-later";
  case DesktopPageTool::exportEPUB: return "export-epub";
  case DesktopPageTool::screenshot: return "screenshot";
  case DesktopPageTool::boldWeight: return "bold-weight";
  case DesktopPageTool::paragraphTranslation: return "paragraph-translation";
  case DesktopPageTool::tasks: return "tasks";
  case DesktopPageTool::ai: return "ai";
  case DesktopPageTool::readAloud: return "read-aloud";
  case DesktopPageTool::share: return "share";
  case DesktopPageTool::bookmark: return "bookmark";
  case DesktopPageTool::toggleBold: return "toggle-bold";
  }
  return {};
}

// The match is exact and case-sensitive: "ai" fits the seventh entry, while "AI" fits none and
// gives nullopt.
constexpr std::optional<DesktopPageTool> desktopPageToolFromRaw(std::string_view raw) {
  for (const auto tool : allDesktopPageTools)
    if (toRaw(tool) == raw) return tool;
  return std::nullopt;
}
