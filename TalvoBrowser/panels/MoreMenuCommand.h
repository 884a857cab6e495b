#pragma once
// What the more menu's entries ask the window for. Each is an action of the
// window's "more" group under one name here; an entry runs it by name, and a
// disabled or missing action leaves the entry disabled.
#include "runtime/CommandTable.h"

enum class MoreMenuCommand {
  setFlashNativeEnabled, // takes the wanted state as its boolean parameter
  decreaseFont,
  increaseFont,
  showUserAgent,
  showUserScripts,
  showAcceleration,
  showAdBlock,
  showTranslation,
  showLanguage,
  showSearchSettings,
  showWebFontSettings,
  openDefaultBrowserSettings,
  toggleNightMode,
  showLibrary,
  showReaderLibrary,
  showScreenshot,
  showSchemeHelp,
  showFeedback,
  showPrivacy,
  showTerms,
  showClearData,
  dismiss,
};

inline constexpr auto moreMenuCommands = runtime::CommandGroup<MoreMenuCommand>{"more"}.withRows({
    {MoreMenuCommand::setFlashNativeEnabled, "set-flash-native-enabled"},
    {MoreMenuCommand::decreaseFont, "decrease-font"},
    {MoreMenuCommand::increaseFont, "increase-font"},
    {MoreMenuCommand::showUserAgent, "show-user-agent"},
    {MoreMenuCommand::showUserScripts, "show-user-scripts"},
    {MoreMenuCommand::showAcceleration, "show-acceleration"},
    {MoreMenuCommand::showAdBlock, "show-ad-block"},
    {MoreMenuCommand::showTranslation, "show-translation"},
    {MoreMenuCommand::showLanguage, "show-language"},
    {MoreMenuCommand::showSearchSettings, "show-search-settings"},
    {MoreMenuCommand::showWebFontSettings, "show-web-font-settings"},
    {MoreMenuCommand::openDefaultBrowserSettings, "open-default-browser-settings"},
    {MoreMenuCommand::toggleNightMode, "toggle-night-mode"},
    {MoreMenuCommand::showLibrary, "show-library"},
    {MoreMenuCommand::showReaderLibrary, "show-reader-library"},
    {MoreMenuCommand::showScreenshot, "show-screenshot"},
    {MoreMenuCommand::showSchemeHelp, "show-scheme-help"},
    {MoreMenuCommand::showFeedback, "show-feedback"},
    {MoreMenuCommand::showPrivacy, "show-privacy"},
    {MoreMenuCommand::showTerms, "show-terms"},
    {MoreMenuCommand::showClearData, "show-clear-data"},
    {MoreMenuCommand::dismiss, "dismiss"},
});
