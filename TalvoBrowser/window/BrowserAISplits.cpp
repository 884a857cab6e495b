/*
 * Keeps one split per tab id and brings its widgets in line with the workspace. Opening a split
 * only stores its content; refresh() builds the views once the tab and its page both exist, and
 * shows the selected tab's. Tearing down drops the views but keeps the content, so a later
 * refresh() can build them again. Closing a split, replacing it or losing its tab also discards
 * the agent and erases the entry, in the order agent, views, entry.
 */
#include "window/BrowserAISplits.h"

#include "ai/views/TalvoAICenterView.h"
#include "web/WebPageView.h"
#include "window/BrowserAIPageCapture.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserAgentSessions.h"
#include "window/BrowserPageArea.h"
#include "window/BrowserPageViews.h"
#include "window/BrowserTouchPaging.h"

BrowserAISplits::BrowserAISplits(BrowserAISplitsInputs in, BrowserAISplitsOwner& owner)
    : inputs(std::move(in)), owner(owner) {
  layer_.set_name("browser.aiSplits");
  layer_.set_hexpand(true);
  layer_.set_vexpand(true);
  layer_.set_visible(false);
  connections.add(inputs.tabs.sessionChanged.connect([this] { sessionChanged(); }));
}

BrowserAISplits::~BrowserAISplits() {
  // The token and the connections end first, so no late answer or session change reaches the map
  // while its views are going.
  lifetime.end();
  connections.reset();
  for (auto& [id, split] : splits) tearDown(split);
  splits.clear();
}

void BrowserAISplits::chatWithWebInSplit() {
  const auto request = selectedAIPageCapture(inputs.tabs);
  // Checked here to spare a useless snapshot; openAISplit() checks again, because the snapshot
  // answers later.
  if (!request || owner.hasAITab(request->tabID)) return;
  captureAIPageContext(inputs.tabs, lifetime, *request, [this](TalvoAIPageContext context) {
    openAISplit(std::move(context), std::nullopt, std::nullopt);
  });
}

void BrowserAISplits::openAISplit(TalvoAIPageContext context, std::optional<foundation::UUID> actionID,
                                  std::optional<std::string> prompt,
                                  std::shared_ptr<TalvoBrowserAgentSession> agentSession) {
  const auto tab = inputs.tabs.selectedTab();
  auto* page = tab ? inputs.tabs.page(tab->id) : nullptr;
  const bool usable = page && !owner.hasAITab(tab->id);
  if (!usable) {
    // Nobody keeps it: its background page goes now.
    discardAgentBackgroundPage(agentSession);
    return;
  }
  const bool isPrivate = tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  // Must come before the emplace below, which moves the context away.
  if (!agentSession) agentSession = owner.newAgentSession(context, tab->privacy, *page, tab->id, clientOptions);
  // A new context is a new split with fresh state.
  if (auto found = splits.find(tab->id); found != splits.end()) {
    discardAgent(found->second);
    tearDown(found->second);
    splits.erase(found);
  }
  // The old entry has to be erased by now: emplace leaves an existing key as it is, and the new
  // content would be lost. The three null views mean "not built yet".
  splits.emplace(tab->id, Split{TalvoAISplitContent{std::move(context), actionID, std::move(prompt),
                                                    std::move(agentSession), isPrivate},
                                nullptr, nullptr, nullptr});
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::tabs); });
  inputs.pageArea.refresh();
}

void BrowserAISplits::closeAISplit(const foundation::UUID& tabID) {
  auto found = splits.find(tabID);
  // Closing is posted to the idle loop, so the split may already be gone when this runs; that is
  // no error.
  if (found == splits.end()) return;
  discardAgent(found->second);
  tearDown(found->second);
  splits.erase(found);
  inputs.pageArea.refresh();
}

void BrowserAISplits::closeAll() {
  for (auto& [id, split] : splits) {
    discardAgent(split);
    tearDown(split);
  }
  splits.clear();
  refresh();
}

void BrowserAISplits::openAISplitLink(const foundation::URL& url, const foundation::UUID& tabID) {
  inputs.tabs.selectTab(tabID);
  // An address that cannot be opened is dropped without a word.
  (void)inputs.tabs.submitAddress(url.string());
  inputs.host.address.syncAddressText();
  inputs.pageArea.refresh();
}

void BrowserAISplits::openAIActionInNewTab(const TalvoAIAction& action, const foundation::UUID& tabID,
                                           const TalvoAIPageContext& context) {
  inputs.tabs.selectTab(tabID);
  const auto found = splits.find(tabID);
  const bool isPrivate = found != splits.end() && found->second.content.isPrivate;
  owner.openAIActionInTab(action, context, isPrivate);
}

// Content and tab are copied, but the agent session stays shared and the page pointer is borrowed,
// so use the result at once and do not store it.
std::optional<TalvoAISplitPresentation> BrowserAISplits::presentation(const foundation::UUID& tabID) const {
  const auto found = splits.find(tabID);
  if (found == splits.end()) return std::nullopt;
  const auto tab = inputs.tabs.session().tab(tabID);
  if (!tab) return std::nullopt;
  // Only the page the workspace already keeps: none is made here.
  auto* page = inputs.tabs.page(tabID);
  if (!page) return std::nullopt;
  return TalvoAISplitPresentation{found->second.content, *tab, page};
}

// Null for a tab without a split and also for a split whose views are not built; the two getters
// below do the same.
TalvoAISplitView* BrowserAISplits::splitView(const foundation::UUID& tabID) {
  const auto found = splits.find(tabID);
  return found == splits.end() ? nullptr : found->second.view.get();
}

WebPageView* BrowserAISplits::pageView(const foundation::UUID& tabID) {
  const auto found = splits.find(tabID);
  return found == splits.end() ? nullptr : found->second.page.get();
}

TalvoAICenterView* BrowserAISplits::centerView(const foundation::UUID& tabID) {
  const auto found = splits.find(tabID);
  return found == splits.end() ? nullptr : found->second.center.get();
}

void BrowserAISplits::build(Split& split, const TalvoAISplitPresentation& presentation) {
  const auto tabID = presentation.tab.id;
  auto pageInputs = inputs.pageViews.inputsFor(presentation.tab);
  // Beside the pane the page never goes fullscreen and keeps no room below.
  pageInputs.ignoresHorizontalSafeArea = false;
  pageInputs.bottomViewportInset = 0;
  pageInputs.isFullscreen = false;
  split.page = std::make_unique<WebPageView>(*presentation.page, std::move(pageInputs));

  // A copy, so the new-tab action below keeps its own context and holds no reference into the map
  // entry.
  const auto context = split.content.context;
  auto model = std::make_unique<TalvoAICenterModel>(TalvoAICenterModelInputs{
      .store = inputs.store,
      .context = context,
      .isPrivate = split.content.isPrivate,
      .initialActionID = split.content.initialActionID,
      .initialPrompt = split.content.initialPrompt,
      // Never another split from inside one.
      .supportedActionDisplays = {TalvoAIActionDisplay::popup, TalvoAIActionDisplay::newTab},
      .openActionInNewTab = [this, tabID,
                             context](const TalvoAIAction& action) { openAIActionInNewTab(action, tabID, context); },
      .openActionInSplitScreen = {},
      .clientOptions = clientOptions,
      .agentSession = split.content.agentSession,
      .openScriptManager = [this] { inputs.host.run(BrowserScreenCommand::showUserScripts); },
  });
  // Closing drops the view whose control led here: after the event.
  auto closeLater = [this, tabID] {
    // Ahead of redraws, as the task cards' closures (TalvoTaskCardView::afterEvent).
    Glib::signal_idle().connect_once(sigc::track_obj([this, tabID] { closeAISplit(tabID); }, layer_),
                                     Glib::PRIORITY_HIGH_IDLE);
  };
  split.center = std::make_unique<TalvoAICenterView>(
      std::move(model), TalvoAICenterViewInputs{
                            .dismiss = closeLater,
                            .openURL = [this, tabID](const foundation::URL& url) { openAISplitLink(url, tabID); },
                            .showsCloseButton = false,
                            .isModalPresentation = false,
                        });
  // Measured once per build and used only for the starting axis.
  const double width = inputs.pageArea.widget().get_width();
  split.view = std::make_unique<TalvoAISplitView>(
      TalvoAISplitViewInputs{.initialAxis = talvoAISplitInitialAxis(width), .bottomInset = 0, .close = closeLater},
      *split.page, *split.center);
  layer_.append(*split.view);
  split.center->start();
}

// Undoes build() from the outside in: the split view leaves the layer and goes before the panes it
// holds. Views that are null are skipped, so a second call, or one for a split never built, does
// nothing. The content is left alone.
void BrowserAISplits::tearDown(Split& split) {
  if (split.view) {
    layer_.remove(*split.view);
    split.view.reset();
  }
  split.center.reset();
  if (split.page) {
    inputs.touchPaging.pageViewLeaving();
    split.page.reset();
  }
}

// Needs the session for its background page, so the pointer is cleared last. The pane's model was
// given the same session, which may therefore live until tearDown().
void BrowserAISplits::discardAgent(Split& split) {
  discardAgentBackgroundPage(split.content.agentSession);
  split.content.agentSession.reset();
}

// Goes through every split, not just the selected one. With splits on tabs A and B and A selected,
// both are built if needed, A is shown and B hidden; selecting a tab C that has no split hides
// both, and the layer with them.
void BrowserAISplits::refresh() {
  const auto selected = inputs.tabs.selectedTab();
  bool showsAny = false;
  for (auto& [id, split] : splits) {
    const auto shown = presentation(id);
    if (!shown) {
      // A tab whose page is gone for now shows no split until the page is back.
      tearDown(split);
      continue;
    }
    // A page view belongs to one page object. If the workspace now has another for this tab,
    // tearDown() empties split.view, and the next line builds the split anew in the same pass.
    if (split.page && &split.page->page() != shown->page) tearDown(split);
    if (!split.view) build(split, *shown);
    const bool isSelected = selected && selected->id == id;
    // Hidden splits keep their state; only the selected one is drawn and takes input.
    split.view->set_visible(isSelected);
    showsAny = showsAny || isSelected;
  }
  layer_.set_visible(showsAny);
}

// Only compares addresses. The entry and its agent stay, so refresh() can build the split again
// when the tab has a page.
void BrowserAISplits::releaseViewsOf(nembra::WebPageModel* page) {
  for (auto& [id, split] : splits)
    if (split.page && &split.page->page() == page) tearDown(split);
}

void BrowserAISplits::sessionChanged() {
  // Closed tabs take their splits with them.
  std::vector<foundation::UUID> gone;
  // Ids are collected first, because erasing inside this loop would invalidate the iterator it
  // stands on.
  for (const auto& [id, split] : splits)
    if (!inputs.tabs.session().tab(id)) gone.push_back(id);
  for (const auto& id : gone) {
    auto& split = splits.at(id);
    discardAgent(split);
    tearDown(split);
    splits.erase(id);
  }
}
