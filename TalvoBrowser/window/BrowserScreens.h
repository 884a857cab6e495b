#pragma once
// The screens a browser window lays over its page (the more menu, the sheets,
// the reader, the AI panes, the configured toolbar), one collaborator each.
// Each is handed the window's parts it uses and the shared BrowserScreenHost;
// a screen opens another by name, through the screens' commands
// (BrowserScreenCommand) that this binds to the screens' entry points.
#include "chrome/commands/DesktopPageTool.h"
#include "window/BrowserAICenter.h"
#include "window/BrowserAISplits.h"
#include "window/BrowserAITasks.h"
#include "window/BrowserAdBlockSheet.h"
#include "window/BrowserClearData.h"
#include "window/BrowserDownloadsSection.h"
#include "window/BrowserEPUBExport.h"
#include "window/BrowserEmulatorCover.h"
#include "window/BrowserHomePage.h"
#include "window/BrowserLibrarySheet.h"
#include "window/BrowserMoreMenu.h"
#include "window/BrowserNewsAnchorTask.h"
#include "window/BrowserPageSettingsPanels.h"
#include "window/BrowserReaderBookshelf.h"
#include "window/BrowserReaderCover.h"
#include "window/BrowserReaderImport.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserReaderWifiTransfer.h"
#include "window/BrowserSavedPages.h"
#include "window/BrowserScanner.h"
#include "window/BrowserScreenshots.h"
#include "window/BrowserSettingSwitches.h"
#include "window/BrowserSiteControls.h"
#include "window/BrowserToolbar.h"
#include "window/BrowserTouchPaging.h"
#include "window/BrowserTranslationPanels.h"
#include "window/BrowserUserScripts.h"
#include "window/BrowserVirtualController.h"
#include "window/BrowserWebReadAloud.h"

#include <functional>
#include <string>

class BrowserAddressEntry;
class BrowserContextMenuHandling;
class BrowserPageArea;
class BrowserTabCommands;
class BrowserWindowCommands;
class BrowserWorkspace;
class ScreenOrientationController;
class TalvoAIStore;
class WebTranslationController;
struct WebPageViewInputs;
class BrowserPageViews;
struct WindowOverviewConfiguration;
namespace readaloud {
class ReaderSpeechController;
}

struct BrowserScreensInputs {
  // What every screen is given: the panels, notices, the window's "win" and "tab" actions
  // (the screens' own entry points join "win"), the address field, the presentation.
  BrowserScreenHost host;
  // The window's models.
  BrowserWorkspace& workspace;
  BrowserDownloadManager& downloads;
  ExternalRedirectManager& redirects;
  ReaderLibraryStore& library;
  TalvoAIStore& aiStore;
  WebTranslationController& translation;
  readaloud::ReaderSpeechController& speech;
  const ScreenOrientationController& orientation;
  // The book open in the window and the import alert.
  BrowserReaderSession& readerSession;
  BrowserTabCommands& tabs;
  BrowserPageArea& pageArea;
  // What a screen's own view of a tab's page is given.
  BrowserPageViews& pageViews;
  BrowserContextMenuHandling& contextMenu;
  Gtk::Overlay& pageOverlay;
  Gtk::Box& desktopConfiguredActions; // the desktop toolbar's place for configured buttons
};

class BrowserScreens {
public:
  explicit BrowserScreens(BrowserScreensInputs inputs);
  BrowserScreens(const BrowserScreens&) = delete;
  BrowserScreens& operator=(const BrowserScreens&) = delete;

  // The more menu, its panels and the text size of pages.
  BrowserMoreMenu& moreMenu() { return moreMenu_; }
  // The user-script manager.
  BrowserUserScripts& userScripts() { return userScripts_; }
  // The content-blocking screen, global or for one site.
  BrowserAdBlockSheet& adBlock() { return adBlock_; }
  // Paging by clicks on regions of the page: the toolbar's touch and direction slots.
  BrowserTouchPaging& touchPaging() { return touchPaging_; }
  // The clear-data sheet and the clearing it runs.
  BrowserClearData& clearData() { return clearData_; }
  // EPUB books from the page: the sheet, the forms, the save dialog, the recent books.
  BrowserEPUBExport& epubExport() { return epubExport_; }
  // Books coming in: the chooser, incoming files, downloads, the import sheet, reader windows.
  BrowserReaderImport& readerImport() { return readerImport_; }
  // The bookshelf page and the home page's bookshelf card.
  BrowserReaderBookshelf& readerBookshelf() { return readerBookshelf_; }
  BrowserReaderCover& readerCover() { return readerCover_; }
  // The native home page, its settings sheet and the default-browser choice.
  BrowserHomePage& homePage() { return homePage_; }
  // The translation panels and the toolbar's translate actions.
  BrowserTranslationPanels& translationPanels() { return translationPanels_; }
  // The AI centre over the page and the AI tabs (page tool "AI", chat with the web).
  BrowserAICenter& aiCenter() { return aiCenter_; }
  // The AI pane beside a tab's page (chat with the web held down).
  BrowserAISplits& aiSplits() { return aiCenter_.splits(); }
  // The AI task menu (page tool "tasks"), the custom task and the task's progress card.
  BrowserAITasks& aiTasks() { return aiTasks_; }
  BrowserNewsAnchorTask& newsAnchorTask() { return aiTasks_.newsAnchor(); }
  // Pages saved for later and their list.
  BrowserSavedPages& savedPages() { return savedPages_; }
  // The screenshot choices, captures and preview.
  BrowserScreenshots& screenshots() { return screenshots_; }
  // The configured toolbar: touch layout, desktop buttons and editor.
  BrowserToolbar& configurableToolbar() { return configurableToolbar_; }
  // The library sheet: bookmarks, history and downloads.
  BrowserLibrarySheet& librarySheet() { return librarySheet_; }
  // The library sheet's downloads section.
  BrowserDownloadsSection& downloadsSection() { return downloadsSection_; }
  // The Wi-Fi transfer of books into the bookshelf and its sheet.
  BrowserReaderWifiTransfer& readerWifiTransfer() { return readerWifiTransfer_; }
  // The game player over the whole window.
  BrowserEmulatorCover& emulatorCover() { return emulatorCover_; }
  // The site controls and the add-to-home sheet.
  BrowserSiteControls& siteControls() { return siteControls_; }
  // The on-screen controller over the page and its View menu command.
  BrowserVirtualController& virtualController() { return virtualController_; }
  // The user-agent, web font and bold weight panels.
  BrowserPageSettingsPanels& pageSettings() { return pageSettings_; }
  // Reading the page aloud: its panel, the floating pill and the agent's speak hook.
  BrowserWebReadAloud& webReadAloud() { return webReadAloud_; }
  // The QR scanner.
  BrowserScanner& scanner() { return scanner_; }

private:
  // One body for each of the screens' commands: a screen's own member, or one below.
  void installCommands();
  void translatePage();
  void translateInPlace();
  void translateByParagraph();
  void showTranslationSettings();
  void showParagraphLanguage();

  // Declared before the screens, which copy their callbacks from it.
  BrowserScreensInputs in;
  const BrowserScreenHost& host = in.host;
  // Made in this order; later screens hold references into earlier ones.
  BrowserSettingSwitches switches_;
  BrowserTouchPaging touchPaging_;
  BrowserWebReadAloud webReadAloud_;
  BrowserAICenter aiCenter_;
  BrowserAITasks aiTasks_;
  BrowserUserScripts userScripts_;
  BrowserAdBlockSheet adBlock_;
  BrowserClearData clearData_;
  BrowserEPUBExport epubExport_;
  BrowserReaderImport readerImport_;
  BrowserEmulatorCover emulatorCover_;
  // The library sheet's downloads section and the downloads it starts.
  BrowserDownloadsSection downloadsSection_;
  BrowserReaderBookshelf readerBookshelf_;
  BrowserReaderCover readerCover_;
  BrowserHomePage homePage_;
  BrowserTranslationPanels translationPanels_;
  BrowserMoreMenu moreMenu_;
  BrowserSavedPages savedPages_;
  BrowserScanner scanner_;
  BrowserScreenshots screenshots_;
  BrowserLibrarySheet librarySheet_;
  BrowserVirtualController virtualController_;
  BrowserReaderWifiTransfer readerWifiTransfer_;
  BrowserPageSettingsPanels pageSettings_;
  BrowserSiteControls siteControls_;
  BrowserToolbar configurableToolbar_;
};
