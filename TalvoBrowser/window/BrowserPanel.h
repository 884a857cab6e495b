#pragma once
// The window's overlay panels, one line each, bottom to top: a later panel lies
// above an earlier one. The line also says what a shown panel does to the page
// beneath it; how its view is made is its row in BrowserPanelRegistry.
#include <array>
#include <cstddef>

// What a shown panel does to the page beneath it.
enum class BrowserPanelBlocking {
  none,  // the page keeps its input
  cover, // the page loses its input; the keys stay where they are when it goes
  panel, // the page loses its input and gets the keys back when the last such panel goes
};

// PANEL(name, what it does to the page beneath)
#define TALVO_BROWSER_PANELS(PANEL)                                                                  \
  PANEL(homeBookshelf, none)         /* the bookshelf page in place of the page content */           \
  PANEL(searchSettings, panel)       /* a layer of the page area, under the window's own panels */   \
  PANEL(wifiTransfer, panel)         /* a layer of the page area, above search settings */           \
  PANEL(tabs, panel)                                                                                 \
  PANEL(collection, cover)           /* the library over the page area, with its presentation */     \
  PANEL(httpAuthentication, cover)                                                                   \
  PANEL(moreMenu, panel)                                                                             \
  PANEL(feedback, panel)                                                                             \
  PANEL(touchPagingSettings, panel)                                                                  \
  PANEL(homeSettings, panel)                                                                         \
  PANEL(adBlock, panel)                                                                              \
  PANEL(userScripts, panel)                                                                          \
  PANEL(savedPages, panel)                                                                           \
  PANEL(schemeHelp, panel)                                                                           \
  PANEL(legalDocument, cover)                                                                        \
  PANEL(userAgent, panel)                                                                            \
  PANEL(orientation, panel)                                                                          \
  PANEL(acceleration, panel)                                                                         \
  PANEL(language, panel)                                                                             \
  PANEL(siteControls, panel)                                                                         \
  PANEL(addHome, cover)                                                                              \
  PANEL(webFontSettings, panel)                                                                      \
  PANEL(webBoldWeight, panel)                                                                        \
  PANEL(translation, panel)                                                                          \
  PANEL(paragraphTranslationLanguage, panel)                                                         \
  PANEL(aiCenter, cover)             /* the AI centre over the page */                               \
  PANEL(webReadAloud, panel)                                                                         \
  PANEL(taskMenu, panel)                                                                             \
  PANEL(customTask, panel)                                                                           \
  PANEL(browserTaskProgress, panel)  /* the AI task's progress card */                               \
  PANEL(screenshotChoices, panel)                                                                    \
  PANEL(screenshotResult, cover)     /* progress, preview and error of a capture */                  \
  PANEL(scanner, panel)                                                                              \
  PANEL(externalRedirect, cover)     /* a page asks to open another application */                   \
  PANEL(clearData, panel)            /* over the whole page area */                                  \
  PANEL(readerPresentation, cover)   /* the book opened in the reader */                             \
  PANEL(epubOperation, none)         /* the EPUB sheets lie over a request that holds the page */    \
  PANEL(epubExport, none)                                                                            \
  PANEL(epubAppend, none)                                                                            \
  PANEL(epubProgress, none)                                                                          \
  PANEL(readerImportSheet, panel)    /* how a book comes in, over the whole browsing area */         \
  PANEL(toolbarConfiguration, panel) /* the toolbar editor, over the whole window */                 \
  PANEL(desktopEmulator, panel)      /* the game player, over the whole window */

enum class BrowserPanel {
#define TALVO_BROWSER_PANEL_NAME(name, blocking) name,
  TALVO_BROWSER_PANELS(TALVO_BROWSER_PANEL_NAME)
#undef TALVO_BROWSER_PANEL_NAME
};

inline constexpr std::array browserPanelBlocking{
#define TALVO_BROWSER_PANEL_BLOCKING(name, blocking) BrowserPanelBlocking::blocking,
    TALVO_BROWSER_PANELS(TALVO_BROWSER_PANEL_BLOCKING)
#undef TALVO_BROWSER_PANEL_BLOCKING
};

inline constexpr std::size_t browserPanelCount = browserPanelBlocking.size();

constexpr BrowserPanelBlocking blocksPage(BrowserPanel panel) {
  return browserPanelBlocking[static_cast<std::size_t>(panel)];
}

// Every panel, bottom to top.
constexpr std::array<BrowserPanel, browserPanelCount> everyBrowserPanel() {
  std::array<BrowserPanel, browserPanelCount> panels{};
  for (std::size_t index = 0; index < browserPanelCount; ++index) panels[index] = static_cast<BrowserPanel>(index);
  return panels;
}
