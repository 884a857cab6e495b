#pragma once
// The window's AI centre in its two places: over the page, opened for the
// selected page (its title and address at once, its text once the page's
// snapshot arrives), and as AI tabs, which show a chat in place of their
// page. An AI tab's chat lives while other tabs are selected; it goes when a
// link chosen in it, going home, a submitted address or closing the tab turns
// it back into a page tab. A private tab's chats are never recorded.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAIStore.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserAISplits.h"
#include "window/BrowserAgentSessions.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceTabs.h"
#include "workspace/WorkspaceUserScripts.h"

class BrowserPageArea;
class BrowserPageViews;
class BrowserTabCommands;
class BrowserTouchPaging;
class BrowserWebReadAloud;
class TalvoAICenterView;
class TalvoBrowserAgentSession;

struct BrowserAICenterInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WorkspaceSiteSettings& siteSettings;
  WorkspaceUserScripts& userScripts;
  TalvoAIStore& store;
  // Follows a tab that starts or stops showing a chat.
  BrowserPageArea& pageArea;
  BrowserTabCommands& tabCommands;
  // The agent's speak tool.
  BrowserWebReadAloud& readAloud;
  // For the AI panes beside pages (BrowserAISplitsInputs).
  BrowserPageViews& pageViews;
  BrowserTouchPaging& touchPaging;
};

// What an AI tab shows: the page it is about and what it runs first.
struct TalvoAITabContent {
  TalvoAIPageContext context;
  std::optional<foundation::UUID> initialActionID;
  std::optional<std::string> initialPrompt;
  bool isPrivate = false;
  std::shared_ptr<TalvoBrowserAgentSession> agentSession = nullptr;
};

// It owns the AI panes beside pages, which answer an action asked for beside the page.
class BrowserAICenter final : private BrowserAISplitsOwner {
public:
  // The limits of the page text, links and markup handed to the AI.
  static constexpr int snapshotTextLength = 24000;
  static constexpr int snapshotLinkCount = 60;
  static constexpr int snapshotHTMLLength = 16000;

  explicit BrowserAICenter(BrowserAICenterInputs inputs);
  ~BrowserAICenter();
  BrowserAICenter(const BrowserAICenter&) = delete;
  BrowserAICenter& operator=(const BrowserAICenter&) = delete;

  // The centre over the page, for the selected page; nothing without its address.
  void openPageAI();
  void closeAICenter();
  const std::optional<TalvoAIPageContext>& pageContext() const { return aiPageContext; }
  // The shown centre over the page, if any.
  TalvoAICenterView* centerView();

  // Chat with the web: an AI tab about the selected page, once its snapshot arrived
  // and only if the page still shows the same address.
  void chatWithWeb();
  void openAIChatTab(TalvoAIPageContext context, std::optional<foundation::UUID> actionID,
                     std::optional<std::string> prompt, std::optional<bool> isPrivate,
                     std::shared_ptr<TalvoBrowserAgentSession> agentSession = nullptr);
  // A custom task: a new AI tab about the tab's page whose agent runs the instruction.
  void openCustomTaskTab(TalvoAIPageContext context, const std::string& instruction, bool isPrivate,
                         nembra::WebPageModel& page, const foundation::UUID& tabID);
  // The browsing agent of the centre over the page; none until the page's snapshot arrived.
  const std::shared_ptr<TalvoBrowserAgentSession>& agentSession() const { return aiAgentSession; }
  bool hasAITab(const foundation::UUID& tabID) const override { return tabs.contains(tabID); }
  // The browsing agent for a context on the tab's page, speaking through the window's read-aloud.
  std::shared_ptr<TalvoBrowserAgentSession> newAgentSession(const TalvoAIPageContext& context,
                                                            ostrel::TabPrivacy privacy, nembra::WebPageModel& page,
                                                            const foundation::UUID& tabID,
                                                            TalvoAIClientOptions options) override;
  void clearAITabContent(const foundation::UUID& tabID);
  TalvoAICenterView* tabView(const foundation::UUID& tabID);
  // Holds the chats of AI tabs; the page area shows it in place of a page.
  Gtk::Widget& tabLayer() { return tabLayer_; }
  BrowserAISplits& splits() { return splits_; }

  // Tests point the client at their own certificates.
  void setClientOptions(TalvoAIClientOptions options) { clientOptions = options; }

private:
  // The agent speaks through the window's page read-aloud.
  AgentSpeakHook speakHook();
  struct AITab {
    TalvoAITabContent content;
    std::unique_ptr<TalvoAICenterView> view;
  };
  std::unique_ptr<TalvoAICenterView> makeOverlayView();
  void submitFromAI(const foundation::URL& url);
  void openAIActionInTab(const TalvoAIAction& action, const TalvoAIPageContext& context, bool isPrivate) override;
  void openAITabLink(const foundation::URL& url, const foundation::UUID& tabID);
  void sessionChanged();
  void refreshTabLayer();
  bool selectedTabIsPrivate() const;

  BrowserAICenterInputs inputs;
  // Goes after every other member, as it went after the whole centre.
  BrowserAISplits splits_;
  std::optional<TalvoAIPageContext> aiPageContext;
  bool aiPageContextIsPrivate = false;
  std::shared_ptr<TalvoBrowserAgentSession> aiAgentSession;
  void dropAgentSession();
  std::map<foundation::UUID, AITab> tabs;
  Gtk::Box tabLayer_{Gtk::Orientation::VERTICAL};
  TalvoAIClientOptions clientOptions;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
