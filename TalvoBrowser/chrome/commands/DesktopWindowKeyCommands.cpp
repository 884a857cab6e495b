/*
 * Holds the fixed tables that tie keys to actions. Window key commands sit in one table with their
 * action group, action name, keys and menu title, while extra keys for menu commands are chosen by
 * a switch. Action names for tab steps and text size come from the shared command groups, so a
 * rename there carries through. Lookups return views into static data, so callers own nothing and
 * the results stay valid for the whole run.
 */
#include "chrome/commands/DesktopWindowKeyCommands.h"

#include <array>

#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "language/LocalizationKey.h"

namespace {

using K = DesktopWindowKeyCommand;
using WC = BrowserWindowCommand;
using TC = SelectedTabCommand;
constexpr const auto& W = browserWindowCommands;
constexpr const auto& T = selectedTabCommands;
using namespace std::string_view_literals;

// Shift+Tab arrives as ISO_Left_Tab on X11 and as Tab elsewhere: both are listed.
constexpr std::array nextTabKeys{"<Primary>Tab"sv, "<Primary>Page_Down"sv, "<Primary>KP_Page_Down"sv};
// Order matters, because the first entry is the one shown as the shortcut.
constexpr std::array previousTabKeys{"<Primary><Shift>Tab"sv, "<Primary><Shift>ISO_Left_Tab"sv, "<Primary>Page_Up"sv,
                                     "<Primary>KP_Page_Up"sv};
// Alt and Ctrl with a digit both pick a tab by its place, as in desktop browsers.
constexpr std::array tab1Keys{"<Alt>1"sv, "<Primary>1"sv};
constexpr std::array tab2Keys{"<Alt>2"sv, "<Primary>2"sv};
constexpr std::array tab3Keys{"<Alt>3"sv, "<Primary>3"sv};
constexpr std::array tab4Keys{"<Alt>4"sv, "<Primary>4"sv};
constexpr std::array tab5Keys{"<Alt>5"sv, "<Primary>5"sv};
constexpr std::array tab6Keys{"<Alt>6"sv, "<Primary>6"sv};
constexpr std::array tab7Keys{"<Alt>7"sv, "<Primary>7"sv};
constexpr std::array tab8Keys{"<Alt>8"sv, "<Primary>8"sv};
// Digit 9 goes to the last tab whatever the count: with twelve tabs open it picks the twelfth, not
// the ninth.
constexpr std::array lastTabKeys{"<Alt>9"sv, "<Primary>9"sv};
// Ctrl+plus is Ctrl+Shift+equal on most layouts; Ctrl+equal is taken as well.
constexpr std::array largerKeys{"<Primary>plus"sv, "<Primary>equal"sv, "<Primary>KP_Add"sv};
// Keypad keys have key names of their own in GTK, so they need separate entries.
constexpr std::array smallerKeys{"<Primary>minus"sv, "<Primary>KP_Subtract"sv};
// Zero is free for the text size reset because the tab keys use only 1 to 9.
constexpr std::array resetKeys{"<Primary>0"sv, "<Primary>KP_0"sv};
constexpr std::array cutKeys{"<Primary>x"sv};
constexpr std::array copyKeys{"<Primary>c"sv};
constexpr std::array pasteKeys{"<Primary>v"sv};
constexpr std::array selectAllKeys{"<Primary>a"sv};

// Each row's key span points into the arrays above, which therefore must keep static storage. The
// size has to follow the rows: too small does not compile, and too large leaves blank rows whose
// command reads as nextTab, the enum's first value. The last four rows set keysStayWithFocus, so
// their keys are for display and the focused widget handles them.
constexpr std::array<DesktopWindowKeyCommandInfo, 18> table{{
    {K::nextTab, W.group, W.name(WC::nextTab), nextTabKeys, {}},
    {K::previousTab, W.group, W.name(WC::previousTab), previousTabKeys, {}},
    {K::showTab1, W.group, W.name(WC::showTab1), tab1Keys, {}},
    {K::showTab2, W.group, W.name(WC::showTab2), tab2Keys, {}},
    {K::showTab3, W.group, W.name(WC::showTab3), tab3Keys, {}},
    {K::showTab4, W.group, W.name(WC::showTab4), tab4Keys, {}},
    {K::showTab5, W.group, W.name(WC::showTab5), tab5Keys, {}},
    {K::showTab6, W.group, W.name(WC::showTab6), tab6Keys, {}},
    {K::showTab7, W.group, W.name(WC::showTab7), tab7Keys, {}},
    {K::showTab8, W.group, W.name(WC::showTab8), tab8Keys, {}},
    {K::showLastTab, W.group, W.name(WC::showLastTab), lastTabKeys, {}},
    {K::textLarger, T.group, T.name(TC::textLarger), largerKeys, {}},
    {K::textSmaller, T.group, T.name(TC::textSmaller), smallerKeys, {}},
    {K::textReset, T.group, T.name(TC::textReset), resetKeys, {}},
    {K::cut, W.group, "edit-cut", cutKeys, l10nKey("menu.cut"), true},
    {K::copy, W.group, "edit-copy", copyKeys, l10nKey("menu.copy"), true},
    {K::paste, W.group, "edit-paste", pasteKeys, l10nKey("menu.paste"), true},
    {K::selectAll, W.group, "edit-select-all", selectAllKeys, l10nKey("menu.selectAll"), true},
}};

// These arrays stay out of the table because their commands belong to the menu, which has its own
// main shortcut for a command; they are handed out by desktopMenuAdditionalAccelerators.
constexpr std::array backKeys{"<Alt>Left"sv};
constexpr std::array forwardKeys{"<Alt>Right"sv};
constexpr std::array reloadKeys{"F5"sv};
// Shortcuts of the first release, kept working beside the desktop's usual ones.
constexpr std::array historyKeys{"<Primary>y"sv};
constexpr std::array downloadsKeys{"<Primary><Alt>j"sv};
constexpr std::array privateTabKeys{"<Primary><Shift>p"sv};
constexpr std::array addressKeys{"F6"sv};

} // namespace

std::span<const DesktopWindowKeyCommandInfo> desktopWindowKeyCommands() { return table; }

const DesktopWindowKeyCommandInfo& desktopWindowKeyCommandInfo(DesktopWindowKeyCommand command) {
  for (const auto& info : table)
    if (info.command == command) return info;
  // Every enumerator has a row, so only a value outside the enum gets here; the function returns a
  // reference and must name some row.
  return table.front();
}

std::span<const std::string_view> desktopMenuAdditionalAccelerators(DesktopMenuCommand command) {
  switch (command) {
  case DesktopMenuCommand::back: return backKeys;
  case DesktopMenuCommand::forward: return forwardKeys;
  case DesktopMenuCommand::refresh: return reloadKeys;
  case DesktopMenuCommand::history: return historyKeys;
  case DesktopMenuCommand::downloads: return downloadsKeys;
  case DesktopMenuCommand::newPrivateTab: return privateTabKeys;
  case DesktopMenuCommand::focusAddress: return addressKeys;
  // An empty span means the command has no keys beyond its own.
  default: return {};
  }
}
