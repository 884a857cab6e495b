#pragma once
// Reading the selected page aloud in a window: the page's text cut into
// chunks, the read-aloud panel over the page, the floating pill that stands
// for it while speech runs with the panel closed, and the agent's speak hook.
// What is read lives in memory only (private tabs' text included).
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/TalvoReaderPanel.h"
#include "readaloud/views/TalvoReaderTTSFloatingControl.h"
#include "readaloud/views/TalvoReaderTTSSheets.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceTabs.h"

struct BrowserWebReadAloudInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  readaloud::ReaderSpeechController& controller;
  // The pill lies over the page, under the window's panels.
  Gtk::Overlay& pageOverlay;
  // The panel's sheets; an empty one shows the backdrop alone.
  readaloud::TalvoReaderTTSSheetFactories sheets = {};
};

class BrowserWebReadAloud {
public:
  // The page's text read for speech, and the chunks it is cut into.
  static constexpr int visibleTextLimit = 120000;
  static constexpr const char* noTextKey = "webReadAloud.noText";
  static constexpr const char* currentPageKey = "webReadAloud.currentPage";
  static constexpr const char* agentTitleKey = "task.custom";

  // The title shown for the reading: the page's, else the words for the current page.
  static std::string displayTitle(const std::string& title);
  // The whole page reads as one chapter; none without chunks.
  static std::vector<reader::ReaderNavigationChapter> chapters(const std::string& displayTitle, std::size_t chunkCount);

  explicit BrowserWebReadAloud(BrowserWebReadAloudInputs inputs);
  ~BrowserWebReadAloud();
  BrowserWebReadAloud(const BrowserWebReadAloud&) = delete;
  BrowserWebReadAloud& operator=(const BrowserWebReadAloud&) = delete;

  // Reads the selected page (speak) or only prepares its chunks; the same page again restarts.
  void startWebReadAloud(bool speak);
  // The toolbar's read-aloud action and the panel's play without a session.
  void readAloud();
  // The page tool and the toolbar's held read-aloud: the panel opens, nothing is spoken yet.
  void showReadAloudSettings();
  // The site controls' tile (the site controls close themselves).
  void showSiteReadAloud() { readAloud(); }
  // The pill's open.
  void showWebReadAloudPanel();
  // The panel binding: none also hides the panel.
  void setPanel(std::optional<TalvoReaderPanel> panel);
  // The agent's speak tool: a new session, or one more chapter of the running one.
  void speakAgentText(const std::string& text, const std::optional<std::string>& title, const foundation::URL& url,
                      bool isPrivate);
  // Articles read as one session, one chapter each (the news-anchor task); the
  // front page's address stands for them, so reading that page again restarts them.
  void readArticles(const foundation::URL& url, const std::string& pageTitle, std::vector<std::string> chunks,
                    std::vector<reader::ReaderNavigationChapter> chapters, bool isPrivate);
  // The window's presentation changed: the pill follows.
  void presentationChanged() { refreshPill(); }

  const std::optional<foundation::URL>& url() const { return url_; }
  const std::string& title() const { return title_; }
  const std::vector<std::string>& chunks() const { return chunks_; }
  int currentChunkIndex() const { return currentChunkIndex_; }
  const std::optional<TalvoReaderPanel>& panel() const { return panel_; }
  // The pill; visible while speech runs with the panel closed.
  readaloud::TalvoReaderTTSFloatingControl& pill() { return *pill_; }

private:
  void startFromPageText(const std::string& text, nembra::WebPageModel* page, const foundation::URL& url, bool speak);
  void startSession();
  std::vector<reader::ReaderNavigationChapter> shownChapters() const;
  bool selectedTabIsPrivate() const;
  void refreshPill();
  void refreshPanel();

  BrowserWebReadAloudInputs inputs;
  std::optional<foundation::URL> url_;
  std::string title_;
  std::vector<std::string> chunks_;
  // Empty: the page is one chapter under its title.
  std::vector<reader::ReaderNavigationChapter> chapters_;
  int currentChunkIndex_ = 0;
  bool sessionIsPrivate = false;
  bool wasActive = false;
  std::optional<TalvoReaderPanel> panel_ = TalvoReaderPanel::tts;
  std::unique_ptr<readaloud::TalvoReaderTTSFloatingControl> pill_;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection controllerConnection;
};
