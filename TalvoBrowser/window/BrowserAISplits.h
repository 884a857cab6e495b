#pragma once
// The AI pane beside a tab's page: per tab, the page's own view and an AI
// centre laid out by a TalvoAISplitView. The tab's one web view moves from
// the page area into the split's first pane and back; it is never reloaded.
// Splits of other tabs stay built, hidden and without input, so each keeps
// its divider, axis and swap across tab switches. Closing the split, or its
// tab, drops the pane, its chat and the agent's background page.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAIStore.h"
#include "ai/split/TalvoAISplitView.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "workspace/WorkspaceTabs.h"

class TalvoAICenterView;
class TalvoBrowserAgentSession;
class WebPageView;
struct WebPageViewInputs;

// What a tab's AI pane works on and runs first.
struct TalvoAISplitContent {
  TalvoAIPageContext context;
  std::optional<foundation::UUID> initialActionID;
  std::optional<std::string> initialPrompt;
  std::shared_ptr<TalvoBrowserAgentSession> agentSession;
  bool isPrivate = false;
};

// Everything one split is made of; the page is the workspace's, not owned here.
struct TalvoAISplitPresentation {
  TalvoAISplitContent content;
  ostrel::BrowserTab tab;
  nembra::WebPageModel* page = nullptr;
};

class BrowserPageArea;
class BrowserPageViews;
class BrowserTouchPaging;

struct BrowserAISplitsInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  TalvoAIStore& store;
  // Its width now (a new split starts stacked below 700); it follows a split that opens or closes.
  BrowserPageArea& pageArea;
  // The split's view of the page answers to the window as the page area's does.
  BrowserPageViews& pageViews;
  // A shown page view is about to go: touch paging, which may hang on it, lets go first.
  BrowserTouchPaging& touchPaging;
};

// What the splits ask of the AI centre that owns them.
class BrowserAISplitsOwner {
public:
  // A tab that shows a chat in place of its page gets no split.
  virtual bool hasAITab(const foundation::UUID& tabID) const = 0;
  // The browsing agent for a new split's context.
  virtual std::shared_ptr<TalvoBrowserAgentSession>
  newAgentSession(const TalvoAIPageContext& context, ostrel::TabPrivacy privacy, nembra::WebPageModel& page,
                  const foundation::UUID& tabID, TalvoAIClientOptions options) = 0;
  // An action of a split's chat answered in a new AI tab.
  virtual void openAIActionInTab(const TalvoAIAction& action, const TalvoAIPageContext& context, bool isPrivate) = 0;

protected:
  ~BrowserAISplitsOwner() = default;
};

class BrowserAISplits {
public:
  BrowserAISplits(BrowserAISplitsInputs inputs, BrowserAISplitsOwner& owner);
  ~BrowserAISplits();
  BrowserAISplits(const BrowserAISplits&) = delete;
  BrowserAISplits& operator=(const BrowserAISplits&) = delete;

  // Chat with the web beside the page: the selected page's snapshot, then its split.
  void chatWithWebInSplit();
  // Attaches the pane to the selected tab; nothing for an AI tab or a tab without a page.
  // Without a session the split makes its own for the tab's page.
  void openAISplit(TalvoAIPageContext context, std::optional<foundation::UUID> actionID,
                   std::optional<std::string> prompt, std::shared_ptr<TalvoBrowserAgentSession> agentSession = nullptr);
  // The split's close and the pane's dismissal: the agent's background page goes, then the split.
  void closeAISplit(const foundation::UUID& tabID);
  // A link chosen in the pane loads in the page beside it; the split stays.
  void openAISplitLink(const foundation::URL& url, const foundation::UUID& tabID);
  void openAIActionInNewTab(const TalvoAIAction& action, const foundation::UUID& tabID,
                            const TalvoAIPageContext& context);
  // Drops every split (the window's tabs all close).
  void closeAll();

  bool hasSplit(const foundation::UUID& tabID) const { return splits.contains(tabID); }
  std::optional<TalvoAISplitPresentation> presentation(const foundation::UUID& tabID) const;
  // The split of a tab shows in place of its page: it has content, its tab and its page.
  bool showsSplit(const foundation::UUID& tabID) const { return presentation(tabID).has_value(); }
  TalvoAISplitView* splitView(const foundation::UUID& tabID);
  WebPageView* pageView(const foundation::UUID& tabID);
  TalvoAICenterView* centerView(const foundation::UUID& tabID);

  // The page area holds this layer; refresh builds, shows and hides the splits.
  Gtk::Widget& layer() { return layer_; }
  void refresh();
  // Lets go of the page before the workspace destroys it.
  void releaseViewsOf(nembra::WebPageModel* page);

  void setClientOptions(TalvoAIClientOptions options) { clientOptions = options; }

private:
  struct Split {
    TalvoAISplitContent content;
    // The panes go after the split view that holds them.
    std::unique_ptr<WebPageView> page;
    std::unique_ptr<TalvoAICenterView> center;
    std::unique_ptr<TalvoAISplitView> view;
  };
  void build(Split& split, const TalvoAISplitPresentation& presentation);
  void tearDown(Split& split);
  void discardAgent(Split& split);
  void sessionChanged();

  BrowserAISplitsInputs inputs;
  BrowserAISplitsOwner& owner;
  std::map<foundation::UUID, Split> splits;
  Gtk::Box layer_{Gtk::Orientation::VERTICAL};
  TalvoAIClientOptions clientOptions;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
