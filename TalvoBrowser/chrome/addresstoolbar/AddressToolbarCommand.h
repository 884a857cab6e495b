#pragma once
// What the configurable toolbar's buttons (the touch layout's address toolbar
// and the desktop toolbar's configured buttons) run: the window's own command
// where it has one ("win", "tab", a screen's entry point), else one of the toolbar's "toolbar" group
// here, which no window command covers. A slot runs it by name, and a disabled
// or missing action leaves its button disabled. Page up and down and stopping
// a load act on the toolbar's page itself.
#include "chrome/commands/WindowCommandGroups.h"
#include "runtime/CommandTable.h"

enum class AddressToolbarCommand {
  showRecentHistory,
  showHomeSettings,
  togglePrivateBrowsing,
  toggleTouchPaging,
  showTouchPagingSettings,
  toggleTouchPagingDirection,
  copyCurrentPageLink,
  toggleReaderMode,
  toggleVerticalReaderMode,
  rotateScreen,
  duplicateCurrentTab,
  toggleAudioOnlyMode,
};

inline constexpr auto addressToolbarCommands = runtime::CommandGroup<AddressToolbarCommand>{"toolbar"}.withRows({
    {AddressToolbarCommand::showRecentHistory, "show-recent-history"},
    {AddressToolbarCommand::showHomeSettings, "show-home-settings"},
    {AddressToolbarCommand::togglePrivateBrowsing, "toggle-private-browsing"},
    {AddressToolbarCommand::toggleTouchPaging, "toggle-touch-paging"},
    {AddressToolbarCommand::showTouchPagingSettings, "show-touch-paging-settings"},
    {AddressToolbarCommand::toggleTouchPagingDirection, "toggle-touch-paging-direction"},
    {AddressToolbarCommand::copyCurrentPageLink, "copy-current-page-link"},
    {AddressToolbarCommand::toggleReaderMode, "toggle-reader-mode"},
    {AddressToolbarCommand::toggleVerticalReaderMode, "toggle-vertical-reader-mode"},
    {AddressToolbarCommand::rotateScreen, "rotate-screen"},
    {AddressToolbarCommand::duplicateCurrentTab, "duplicate-current-tab"},
    {AddressToolbarCommand::toggleAudioOnlyMode, "toggle-audio-only-mode"},
});

constexpr const auto& commandTable(AddressToolbarCommand) { return addressToolbarCommands; }

// A button's command: the window's own ("win", "tab") or the toolbar's.
using ToolbarCommand = WindowCommandGroups<AddressToolbarCommand>::Command;
