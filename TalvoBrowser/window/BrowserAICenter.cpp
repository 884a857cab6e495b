/*
 * Runs a window's AI chats in an overlay panel and in tabs. The overlay is driven by
 * aiPageContext: openPageAI sets it, the panel registry builds a view from it, and the page's
 * snapshot later adds the text and the agent. Tab chats live in a map keyed by tab id, with their
 * views in tabLayer_, where refreshTabLayer shows the selected one. Session changes clear the
 * chats of closed tabs. Closings that a view's own button starts are mostly put off until idle,
 * since they drop that view.
 */
#include "window/BrowserAICenter.h"

#include "ai/views/TalvoAICenterView.h"
#include "language/AppLanguage.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserAgentSessions.h"
#include "window/BrowserPageArea.h"
#include "window/BrowserTabCommands.h"
#include "window/BrowserWebReadAloud.h"

namespace {

// Parsed once, on first use, and shared from then on.
const foundation::URL& blankPage() {
  static const foundation::URL url = *foundation::URL::parse("about:blank");
  return url;
}

} // namespace

// The inputs are moved first and splits_ then reads the member, not the emptied parameter, so
// inputs must stay declared before splits_. The owner handed to splits_ is still being built:
// tabs, tabLayer_ and the other later members do not exist yet.
BrowserAICenter::BrowserAICenter(BrowserAICenterInputs in)
    : inputs(std::move(in)), splits_({.host = inputs.host,
                                      .tabs = inputs.tabs,
                                      .store = inputs.store,
                                      .pageArea = inputs.pageArea,
                                      .pageViews = inputs.pageViews,
                                      .touchPaging = inputs.touchPaging},
                                     *this) {
  tabLayer_.set_name("browser.aiTabs");
  tabLayer_.set_hexpand(true);
  tabLayer_.set_vexpand(true);
  tabLayer_.set_visible(false);
  inputs.host.panels.registry().add<TalvoAICenterView>(
      BrowserPanel::aiCenter, {
                                  .make = [this]() -> std::unique_ptr<TalvoAICenterView> { return makeOverlayView(); },
                                  // A centre opened for another page is a new one.
                                  .isCurrent =
                                      [this](const TalvoAICenterView& view) {
                                        // Without a context no view counts as current, so a centre
                                        // that was closed is not reused.
                                        return aiPageContext && view.model().context().id() == aiPageContext->id();
                                      },
                              });
  connections.add(inputs.tabs.sessionChanged.connect([this] { sessionChanged(); }));
}

// The order matters. Ending the lifetime and the connections comes first, so that no late snapshot
// or session change meets a half-dismantled centre. The views are then unparented from tabLayer_
// before the map that owns them is cleared, and background pages are discarded while their
// sessions can still be reached.
BrowserAICenter::~BrowserAICenter() {
  lifetime.end();
  connections.reset();
  // Chats go before the store they record into.
  inputs.pageArea.removeAITabLayer(tabLayer_);
  while (auto* child = tabLayer_.get_first_child()) tabLayer_.remove(*child);
  for (auto& [id, tab] : tabs) discardAgentBackgroundPage(tab.content.agentSession);
  tabs.clear();
  dropAgentSession();
}

// The background page is discarded through the session, so this has to come before the pointer is
// reset.
void BrowserAICenter::dropAgentSession() {
  discardAgentBackgroundPage(aiAgentSession);
  aiAgentSession.reset();
}

// With no tab selected the answer is false, so a chat opened then is a standard one unless its
// caller says otherwise.
bool BrowserAICenter::selectedTabIsPrivate() const {
  const auto tab = inputs.tabs.selectedTab();
  return tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
}

// Called by the panel registry when it needs a view. It takes whatever aiPageContext and
// aiAgentSession hold at that moment: before the snapshot arrives that is the title and address
// without an agent, and openPageAI's callback updates the model later.
std::unique_ptr<TalvoAICenterView> BrowserAICenter::makeOverlayView() {
  if (!aiPageContext) return nullptr;
  const auto context = *aiPageContext;
  const bool isPrivate = aiPageContextIsPrivate;
  auto model = std::make_unique<TalvoAICenterModel>(TalvoAICenterModelInputs{
      .store = inputs.store,
      .context = context,
      .isPrivate = isPrivate,
      .initialActionID = std::nullopt,
      .initialPrompt = std::nullopt,
      .supportedActionDisplays =
          std::set{TalvoAIActionDisplay::popup, TalvoAIActionDisplay::newTab, TalvoAIActionDisplay::splitScreen},
      .openActionInNewTab =
          [this, isPrivate](const TalvoAIAction& action) {
            if (!aiPageContext) return;
            // Read at click time, not when the view was built, because the snapshot may have
            // filled in the text since. It is a copy, as closeAICenter resets the member. Tracking
            // tabLayer_ cancels the idle call if the centre is destroyed first.
            const auto shown = *aiPageContext;
            // After the chip's click: closing the centre drops the view that holds it.
            Glib::signal_idle().connect_once(sigc::track_obj(
                [this, action, shown, isPrivate] {
                  openAIActionInTab(action, shown, isPrivate);
                  closeAICenter();
                },
                tabLayer_));
          },
      .openActionInSplitScreen =
          [this](const TalvoAIAction& action) {
            if (!aiPageContext || action.display != TalvoAIActionDisplay::splitScreen) return;
            const auto shown = *aiPageContext;
            Glib::signal_idle().connect_once(sigc::track_obj(
                [this, action, shown] {
                  // The split is opened before the centre closes, from the copied context, so it
                  // does not depend on the state that closing clears.
                  splits_.openAISplit(shown, action.id, std::nullopt);
                  closeAICenter();
                },
                tabLayer_));
          },
      .clientOptions = clientOptions,
      .agentSession = aiAgentSession,
      .openScriptManager = [this] { inputs.host.run(BrowserScreenCommand::showUserScripts); },
  });
  auto view = std::make_unique<TalvoAICenterView>(
      std::move(model), TalvoAICenterViewInputs{
                            .dismiss = [this] { closeAICenter(); },
                            .openURL = [this](const foundation::URL& url) { submitFromAI(url); },
                            .showsCloseButton = true,
                            .isModalPresentation = true,
                        });
  view->start();
  return view;
}

TalvoAICenterView* BrowserAICenter::centerView() {
  return inputs.host.panels.shown<TalvoAICenterView>(BrowserPanel::aiCenter);
}

// Does nothing without a selected page that has an address, or when the tab already shows a chat.
// The rest runs in two stages: the panel is shown at once, and the snapshot's callback completes
// the context and creates the agent.
void BrowserAICenter::openPageAI() {
  const auto tab = inputs.tabs.selectedTab();
  auto* page = inputs.tabs.selectedPage();
  if (!tab || !page || !page->currentURL() || hasAITab(tab->id)) return;
  // The centre opens at once with the title and address; the text and the agent follow.
  dropAgentSession();
  TalvoAIPageContext context(page->title(), *page->currentURL());
  // Set before the panel is shown, because makeOverlayView returns no view without a context.
  aiPageContext = context;
  aiPageContextIsPrivate = tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::aiCenter); });
  // Goes before the refresh, so that a view left from an earlier context is judged by isCurrent
  // against the new one and is not shown again.
  inputs.host.panels.dropIfStale(BrowserPanel::aiCenter);
  inputs.host.refreshPanels();
  const auto tabID = tab->id;
  page->scripts().aiPageSnapshot(
      snapshotTextLength, snapshotLinkCount, snapshotHTMLLength,
      lifetime.guard([this, context, tabID, page](nembra::WebAIPageSnapshot snapshot) mutable {
        // Closed, or opened for another page meanwhile.
        if (!aiPageContext || aiPageContext->id() != context.id()) return;
        // The captured pointer is only compared here; it is used further down once the tab is
        // known to still hold that page.
        if (inputs.tabs.page(tabID) != page) return;
        context.visibleText = std::move(snapshot.text);
        context.links = std::move(snapshot.links);
        context.sanitizedHTML = std::move(snapshot.html);
        // Stored back so that actions chosen from now on, and a view built later, get the page
        // text too.
        aiPageContext = context;
        // Privacy is the one noted at opening; the selected tab may be another by now.
        const auto privacy =
            aiPageContextIsPrivate ? ostrel::TabPrivacy::privateBrowsing : ostrel::TabPrivacy::standard;
        aiAgentSession = newAgentSession(context, privacy, *page, tabID, clientOptions);
        // There may be no view at this point. A later one then takes the context and the agent
        // from the members.
        if (auto* view = centerView()) {
          view->model().updateContext(context);
          view->model().setAgentSession(aiAgentSession);
        }
      }));
}

// Resetting the context also disarms a snapshot still on its way: openPageAI's callback finds no
// context and returns.
void BrowserAICenter::closeAICenter() {
  dropAgentSession();
  aiPageContext.reset();
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::aiCenter); });
}

void BrowserAICenter::submitFromAI(const foundation::URL& url) {
  // An address that cannot be opened is dropped without a word.
  (void)inputs.tabs.submitAddress(url.string());
  inputs.host.address.syncAddressText();
  closeAICenter();
  inputs.pageArea.refresh();
}

// Other displays are ignored here. No agent session is passed on, so a chat opened through an
// action starts without one.
void BrowserAICenter::openAIActionInTab(const TalvoAIAction& action, const TalvoAIPageContext& context,
                                        bool isPrivate) {
  if (action.display != TalvoAIActionDisplay::newTab) return;
  openAIChatTab(context, action.id, std::nullopt, isPrivate);
}

// The address, tab id and privacy are noted before the snapshot is requested, since the user may
// select another tab meanwhile. The callback works from these and never from the selection.
void BrowserAICenter::chatWithWeb() {
  const auto tab = inputs.tabs.selectedTab();
  auto* page = inputs.tabs.selectedPage();
  if (!tab || !page || !page->currentURL() || hasAITab(tab->id)) return;
  const auto url = *page->currentURL();
  const auto tabID = tab->id;
  const bool isPrivate = tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  page->scripts().aiPageSnapshot(
      snapshotTextLength, snapshotLinkCount, snapshotHTMLLength,
      lifetime.guard([this, page, tabID, url, isPrivate](nembra::WebAIPageSnapshot snapshot) {
        // A page that went, or moved on while the snapshot was taken, opens nothing.
        if (inputs.tabs.page(tabID) != page || page->currentURL() != url) return;
        TalvoAIPageContext context(page->title(), url);
        context.visibleText = std::move(snapshot.text);
        context.links = std::move(snapshot.links);
        context.sanitizedHTML = std::move(snapshot.html);
        const auto privacy = isPrivate ? ostrel::TabPrivacy::privateBrowsing : ostrel::TabPrivacy::standard;
        // Has to come before the next line, which moves the context away.
        auto session = newAgentSession(context, privacy, *page, tabID, clientOptions);
        openAIChatTab(std::move(context), std::nullopt, std::nullopt, isPrivate, std::move(session));
      }));
}

// The agent works on the page of the given tab, while its chat appears in a new one. The
// instruction goes in as the chat's initial prompt.
void BrowserAICenter::openCustomTaskTab(TalvoAIPageContext context, const std::string& instruction, bool isPrivate,
                                        nembra::WebPageModel& page, const foundation::UUID& tabID) {
  const auto privacy = isPrivate ? ostrel::TabPrivacy::privateBrowsing : ostrel::TabPrivacy::standard;
  auto session = newAgentSession(context, privacy, page, tabID, clientOptions);
  openAIChatTab(std::move(context), std::nullopt, instruction, isPrivate, std::move(session));
}

// Builds the content and model, adds the tab, then creates the view, since its callbacks need the
// new tab's id. Only then are the map, the layer and the page area brought up to date.
void BrowserAICenter::openAIChatTab(TalvoAIPageContext context, std::optional<foundation::UUID> actionID,
                                    std::optional<std::string> prompt, std::optional<bool> isPrivate,
                                    std::shared_ptr<TalvoBrowserAgentSession> agentSession) {
  // When the caller gives no privacy, that of the selected tab counts, so it is read before a new
  // tab is added.
  const bool makesPrivate = isPrivate.value_or(selectedTabIsPrivate());
  const auto privacy = makesPrivate ? ostrel::TabPrivacy::privateBrowsing : ostrel::TabPrivacy::standard;
  // The content is in place before the tab is selected, so the page area shows the chat at once.
  AITab entry{TalvoAITabContent{std::move(context), actionID, std::move(prompt), makesPrivate, std::move(agentSession)},
              nullptr};
  // A copy of its own for the callback below, as entry is moved into the map later.
  const auto contentContext = entry.content.context;
  auto model = std::make_unique<TalvoAICenterModel>(TalvoAICenterModelInputs{
      .store = inputs.store,
      .context = entry.content.context,
      .isPrivate = makesPrivate,
      .initialActionID = entry.content.initialActionID,
      .initialPrompt = entry.content.initialPrompt,
      .supportedActionDisplays = {TalvoAIActionDisplay::popup, TalvoAIActionDisplay::newTab},
      .openActionInNewTab =
          [this, contentContext, makesPrivate](const TalvoAIAction& action) {
            openAIActionInTab(action, contentContext, makesPrivate);
          },
      .openActionInSplitScreen = {},
      .clientOptions = clientOptions,
      .agentSession = entry.content.agentSession,
      .openScriptManager = [this] { inputs.host.run(BrowserScreenCommand::showUserScripts); },
  });
  const auto newTab = inputs.tabs.addTab(privacy, false);
  entry.view = std::make_unique<TalvoAICenterView>(
      std::move(model), TalvoAICenterViewInputs{
                            .dismiss =
                                [this, newTab] {
                                  // The close button lives in the view the close drops.
                                  Glib::signal_idle().connect_once(sigc::track_obj(
                                      [this, newTab] { inputs.tabCommands.closeTab(newTab); }, tabLayer_));
                                },
                            .openURL = [this, newTab](const foundation::URL& url) { openAITabLink(url, newTab); },
                            .showsCloseButton = true,
                            .isModalPresentation = false,
                        });
  // Taken before entry is moved. The move hands over ownership but leaves the view where it is, so
  // the pointer stays good.
  auto* view = entry.view.get();
  // Entered after the tab exists: sessionChanged clears a chat whose id the session does not know.
  tabs.emplace(newTab, std::move(entry));
  tabLayer_.append(*view);
  inputs.tabs.updateTab(newTab, AppLanguage::localized("ai.chat"), blankPage());
  inputs.host.address.prepareAITab();
  refreshTabLayer();
  inputs.pageArea.refresh();
  // Started last, when the map and the layer already hold the view and its tab can be found by id.
  view->start();
}

TalvoAICenterView* BrowserAICenter::tabView(const foundation::UUID& tabID) {
  const auto found = tabs.find(tabID);
  return found == tabs.end() ? nullptr : found->second.view.get();
}

// Does nothing for a tab without a chat, so callers need not check first.
void BrowserAICenter::clearAITabContent(const foundation::UUID& tabID) {
  auto found = tabs.find(tabID);
  if (found == tabs.end()) return;
  // Moved out so that erasing the entry does not destroy the view at once. The background page is
  // discarded before the erase too, because the entry holds the session.
  auto leaving = std::move(found->second.view);
  discardAgentBackgroundPage(found->second.content.agentSession);
  tabs.erase(found);
  tabLayer_.remove(*leaving);
  // Its own button may be what led here: it goes once that event is over.
  runtime::deleteWhenIdle(leaving.release());
  refreshTabLayer();
}

// Turns the chat's tab back into a page tab and opens the link there. The chat goes first. tabID
// is held by the view's own callback, so the lines after the clearing rely on the view being
// deleted only when idle.
void BrowserAICenter::openAITabLink(const foundation::URL& url, const foundation::UUID& tabID) {
  clearAITabContent(tabID);
  inputs.tabs.selectTab(tabID);
  (void)inputs.tabs.submitAddress(url.string());
  inputs.host.address.syncAddressText();
  inputs.pageArea.refresh();
}

void BrowserAICenter::sessionChanged() {
  // Closed tabs take their chats with them.
  std::vector<foundation::UUID> gone;
  // Ids are collected first because clearAITabContent erases from the map, which would invalidate
  // the iterator of this loop.
  for (const auto& [id, tab] : tabs)
    if (!inputs.tabs.session().tab(id)) gone.push_back(id);
  for (const auto& id : gone) clearAITabContent(id);
  // Needed even when no tab was closed, as the selection may have changed.
  refreshTabLayer();
}

// With chats in tabs A and B and tab C selected, both views and the layer itself are hidden;
// selecting A shows the layer with A's view alone.
void BrowserAICenter::refreshTabLayer() {
  const auto selected = inputs.tabs.selectedTab();
  bool showsAny = false;
  for (auto& [id, tab] : tabs) {
    const bool shown = selected && selected->id == id;
    // Hidden chats keep their state; only the selected one is drawn and takes input.
    tab.view->set_visible(shown);
    showsAny = showsAny || shown;
  }
  tabLayer_.set_visible(showsAny);
}

AgentSpeakHook BrowserAICenter::speakHook() {
  return [this](const std::string& text, const std::optional<std::string>& title, const foundation::URL& url,
                bool isPrivate) { inputs.readAloud.speakAgentText(text, title, url, isPrivate); };
}

// Sessions for the overlay, for chat tabs and for custom tasks are made here, and it also
// overrides the owner interface given to splits_. That gives them the same workspace services and
// speak hook; the client options come from the caller.
std::shared_ptr<TalvoBrowserAgentSession> BrowserAICenter::newAgentSession(const TalvoAIPageContext& context,
                                                                           ostrel::TabPrivacy privacy,
                                                                           nembra::WebPageModel& page,
                                                                           const foundation::UUID& tabID,
                                                                           TalvoAIClientOptions options) {
  return makeAgentSession({inputs.tabs, inputs.siteSettings, inputs.userScripts}, context, privacy, page, tabID,
                          options, speakHook());
}
