#pragma once
// The screens' own entry points, each an action of the window's "win" group
// beside the window's commands (BrowserWindowCommand): a screen, a menu entry
// or a toolbar button opens another screen by this name, and the window's
// screens bind one body to each (BrowserScreens).
#include "chrome/commands/BrowserWindowCommand.h"
#include "runtime/CommandTable.h"

enum class BrowserScreenCommand {
  showUserScripts,
  showAllTabsAcceleration, // the page speed every tab starts with
  showAdBlock,
  showClearData,
  showSiteClearData,
  showUserAgent,
  showWebFonts,
  showTranslation,
  translatePage,
  translateInPlace,
  translateByParagraph,
  showTranslationSettings,
  showParagraphLanguage,
  showScreenshots,
  showScanner,
  savePage,
  showDefaultBrowser,
  showReaderImport,
  importEPUB,
  closeLibrary,
  stopWifiTransfer,
  showPageAI,
  chatWithWeb,
  chatWithWebInSplit,
  showAITasks,
  readAloud,
  showReadAloudSettings,
};

inline constexpr auto browserScreenCommands = runtime::CommandGroup<BrowserScreenCommand>{"win"}.withRows({
    {BrowserScreenCommand::showUserScripts, "show-user-scripts"},
    {BrowserScreenCommand::showAllTabsAcceleration, "show-all-tabs-acceleration"},
    {BrowserScreenCommand::showAdBlock, "show-ad-block"},
    {BrowserScreenCommand::showClearData, "show-clear-data"},
    {BrowserScreenCommand::showSiteClearData, "show-site-clear-data"},
    {BrowserScreenCommand::showUserAgent, "show-user-agent"},
    {BrowserScreenCommand::showWebFonts, "show-web-fonts"},
    {BrowserScreenCommand::showTranslation, "show-translation"},
    {BrowserScreenCommand::translatePage, "translate-page"},
    {BrowserScreenCommand::translateInPlace, "translate-in-place"},
    {BrowserScreenCommand::translateByParagraph, "translate-by-paragraph"},
    {BrowserScreenCommand::showTranslationSettings, "show-translation-settings"},
    {BrowserScreenCommand::showParagraphLanguage, "show-paragraph-language"},
    {BrowserScreenCommand::showScreenshots, "show-screenshots"},
    {BrowserScreenCommand::showScanner, "show-scanner"},
    {BrowserScreenCommand::savePage, "save-page"},
    {BrowserScreenCommand::showDefaultBrowser, "show-default-browser"},
    {BrowserScreenCommand::showReaderImport, "show-reader-import"},
    {BrowserScreenCommand::importEPUB, "import-epub"},
    {BrowserScreenCommand::closeLibrary, "close-library"},
    {BrowserScreenCommand::stopWifiTransfer, "stop-wifi-transfer"},
    {BrowserScreenCommand::showPageAI, "show-page-ai"},
    {BrowserScreenCommand::chatWithWeb, "chat-with-web"},
    {BrowserScreenCommand::chatWithWebInSplit, "chat-with-web-in-split"},
    {BrowserScreenCommand::showAITasks, "show-ai-tasks"},
    {BrowserScreenCommand::readAloud, "read-aloud"},
    {BrowserScreenCommand::showReadAloudSettings, "show-read-aloud-settings"},
});

// Both tables fill the one "win" group: no name may stand in both.
consteval bool sharesNoWindowCommandName() {
  for (const auto& screen : browserScreenCommands)
    for (const auto& window : browserWindowCommands)
      if (screen.name == window.name) return false;
  return true;
}
static_assert(sharesNoWindowCommandName(), "a screen command has the name of a window command");
