#pragma once
// What the more menu's entries ask the window for that no window command
// covers. Each is an action of the window's "more" group under one name here;
// an entry runs it by name (or the window's own "win" or "tab" command where
// one does what it does), and a disabled or missing action leaves the entry
// disabled.
#include "chrome/commands/WindowCommandGroups.h"
#include "runtime/CommandTable.h"

enum class MoreMenuCommand {
  setFlashNativeEnabled, // takes the wanted state as its boolean parameter
  showLanguage,
  showSearchSettings,
  showSchemeHelp,
  showFeedback,
  showPrivacy,
  showTerms,
  dismiss,
};

inline constexpr auto moreMenuCommands = runtime::CommandGroup<MoreMenuCommand>{"more"}.withRows({
    {MoreMenuCommand::setFlashNativeEnabled, "set-flash-native-enabled"},
    {MoreMenuCommand::showLanguage, "show-language"},
    {MoreMenuCommand::showSearchSettings, "show-search-settings"},
    {MoreMenuCommand::showSchemeHelp, "show-scheme-help"},
    {MoreMenuCommand::showFeedback, "show-feedback"},
    {MoreMenuCommand::showPrivacy, "show-privacy"},
    {MoreMenuCommand::showTerms, "show-terms"},
    {MoreMenuCommand::dismiss, "dismiss"},
});

constexpr const auto& commandTable(MoreMenuCommand) { return moreMenuCommands; }

// An entry's command: the window's own ("win", a screen's entry point, "tab") or the menu's ("more").
using MoreMenuEntryCommand = WindowCommandGroups<MoreMenuCommand>::Command;
