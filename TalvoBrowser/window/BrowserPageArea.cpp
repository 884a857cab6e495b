/*
 * Decides what fills the page area for the selected tab: its web page, the home view, or neither
 * while an AI chat or split has the tab. refresh() is the centre: it arranges for a missing page
 * to be made, swaps the page view when the tab or page changed, and then tells the owner. What the
 * stage draws at rest is kept as pictures by tab, and the address swipe shows them as the
 * neighbouring page.
 */
#include "window/BrowserPageArea.h"

#include <algorithm>

#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "web/WebPageView.h"

namespace {

Gdk::RGBA plainPageColor(bool isPrivate) {
  const auto look =
      isPrivate ? PaletteLook::privateBrowsing : TalvoPalette::look(palvik::ColorSchemeMonitor::shared().current());
  const auto color = TalvoPalette::canvas.resolved(look);
  Gdk::RGBA rgba;
  // The colour parts are scaled from 0–255 to 0–1, so 51 becomes 0.2; alpha is passed on
  // undivided.
  rgba.set_rgba(color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha);
  return rgba;
}

} // namespace

BrowserPageArea::BrowserPageArea(WorkspaceTabs& tabs, BrowserPageAreaOwner& owner) : tabs(tabs), owner(owner) {
  area.set_hexpand(true);
  area.set_vexpand(true);
  // The callback holds this object, so release() clears it.
  stage.drawnAtRest = [this](const Glib::RefPtr<Gdk::Paintable>& picture) { keepPicture(picture); };
}

BrowserPageArea::~BrowserPageArea() { release(); }

void BrowserPageArea::showHomeView(bool shows) {
  if (shows && !homeView) {
    homeView = owner.makeHomeView();
    // The owner may give no view; homeView then stays empty and the next call asks again.
    if (homeView) area.append(*homeView);
  } else if (!shows && homeView) {
    area.remove(*homeView);
    homeView.reset();
    owner.homeViewGone();
  }
}

void BrowserPageArea::setAITabLayer(Gtk::Widget& layer) { area.append(layer); }

void BrowserPageArea::removeAITabLayer(Gtk::Widget& layer) {
  // A layer that is not in this area is left alone, since only a child may be removed from the
  // box.
  if (layer.get_parent() == &area) area.remove(layer);
}

void BrowserPageArea::setAISplitLayer(Gtk::Widget& layer) { area.append(layer); }

WebPageView* BrowserPageArea::shownPageView() {
  // The view made here comes first. A split tab's view comes from the owner, as this class makes
  // none for it.
  if (pageView) return pageView.get();
  const auto tab = tabs.selectedTab();
  if (tab && owner.showsAISplit(tab->id)) return owner.splitPageView(tab->id);
  return nullptr;
}

void BrowserPageArea::release() {
  // Cleared before rest(), so nothing drawn from here on is kept as a picture while the views are
  // taken down.
  stage.drawnAtRest = nullptr;
  stage.rest();
  pictures.clear();
  homePicture.reset();
  privateHomePicture.reset();
  showHomeView(false);
  // The owner hears of it while the view still exists and is still in the area.
  if (pageView) owner.pageViewLeaving();
  if (pageView) area.remove(*pageView);
  pageView.reset();
}

void BrowserPageArea::refresh() {
  const auto tab = tabs.selectedTab();
  // Every selected tab gets its page, made outside the session's change
  // handlers: the workspace may be about to make the tab's page itself (with
  // a related view for a page opened by script).
  const bool showsAIChat = tab && owner.showsAIChat(tab->id);
  // A chat wins over a split when the owner reports both for a tab.
  const bool showsAISplit = tab && !showsAIChat && owner.showsAISplit(tab->id);
  nembra::WebPageModel* page = tab && !showsAIChat ? tabs.page(tab->id) : nullptr;
  // Several refreshes before the idle call share the one that is pending.
  if (tab && !page && !showsAIChat && !pendingPageCreation.isActive()) {
    pendingPageCreation = runtime::runWhenIdle([this] {
      // Asked again because the selection may have changed by the time the loop is idle.
      const auto selected = tabs.selectedTab();
      if (selected && !owner.showsAIChat(selected->id)) {
        tabs.selectedPage();
        refresh();
      }
    });
  }
  // Comes after the creation step on purpose: a tab on the home page or in a split still gets its
  // page, it is just not shown through a view made here.
  if (owner.isShowingInternalHomePage() || showsAISplit) page = nullptr;
  // The same tab with the same page object keeps its view, so a refresh does not rebuild it.
  // Anything else, also having no page, drops the old view first.
  if (!(page && tab && shownTab == tab->id && shownPage == page)) {
    dropPageView();
    shownTab.reset();
    shownPage = nullptr;
    if (page && tab) {
      pageView = std::make_unique<WebPageView>(*page, owner.pageInputs(*tab));
      area.append(*pageView);
      // Keys that were on the page go to the page that takes its place.
      if (std::exchange(pageHadFocus, false) && (!owner.hasKeyFocus() || owner.keysAreIn(area)))
        gtk_widget_grab_focus(GTK_WIDGET(page->webView()));
      shownTab = tab->id;
      shownPage = page;
    }
  }
  // The home view also stands in while a page is still waiting to be made.
  showHomeView(!pageView && !showsAIChat && !showsAISplit);
  // Unlike shownTab this is also set for the home view, a chat or a split, so that keepPicture()
  // can file their pictures by tab.
  shownContentTab = tab ? std::optional(tab->id) : std::nullopt;
  shownContentIsPrivate = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  forgetPicturesOfClosedTabs();
  owner.refreshAISplits();
  owner.pageAreaRefreshed();
}

// --- Address swipe -----------------------------------------------------------

void BrowserPageArea::keepPicture(const Glib::RefPtr<Gdk::Paintable>& picture) {
  // A home view's picture serves other tabs too, one for normal and one for private tabs; below it
  // is also kept for this tab.
  if (homeView) (shownContentIsPrivate ? privateHomePicture : homePicture) = picture;
  if (!shownContentTab) return;
  // The list runs from the least to the most recently drawn tab. With A, B, C, drawing A gives B,
  // C, A; if the list is then full, a new tab D pushes out B.
  const auto kept = std::ranges::find(pictures, *shownContentTab, &decltype(pictures)::value_type::first);
  if (kept != pictures.end() && kept + 1 == pictures.end()) {
    kept->second = picture;
    return;
  }
  if (kept != pictures.end())
    pictures.erase(kept);
  else if (pictures.size() >= keptPictures)
    pictures.erase(pictures.begin());
  pictures.emplace_back(*shownContentTab, picture);
}

void BrowserPageArea::forgetPicturesOfClosedTabs() {
  const auto& session = tabs.session();
  std::erase_if(pictures, [&](const auto& kept) { return !session.tab(kept.first); });
}

std::vector<foundation::UUID> BrowserPageArea::picturedTabs() const {
  std::vector<foundation::UUID> pictured;
  for (const auto& kept : pictures) pictured.push_back(kept.first);
  return pictured;
}

BrowserPageAreaStage::Neighbour BrowserPageArea::neighbourOf(const foundation::UUID& tabID, bool isNext) const {
  const auto tab = tabs.session().tab(tabID);
  const bool isPrivate = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  // The plain colour is always filled in, because the picture can stay empty: the tab's page may
  // have an address but no kept picture, or no home view was drawn yet.
  BrowserPageAreaStage::Neighbour neighbour{.picture = {}, .plain = plainPageColor(isPrivate), .isNext = isNext};
  if (const auto kept = std::ranges::find(pictures, tabID, &decltype(pictures)::value_type::first);
      kept != pictures.end()) {
    neighbour.picture = kept->second;
    return neighbour;
  }
  // Never drawn here: a tab without a page, or whose page has gone nowhere, is the home page;
  // the swipe never makes a page.
  const auto* page = tab ? tabs.page(tabID) : nullptr;
  const bool showsPage = page && (tab->url || page->currentURL());
  if (!showsPage) neighbour.picture = isPrivate ? privateHomePicture : homePicture;
  return neighbour;
}

void BrowserPageArea::showAddressSwipe(const std::optional<foundation::UUID>& target, bool targetsNextTab,
                                       double offset) {
  if (!target) return stage.rest();
  // The neighbour's picture is looked up once per swipe; the finger only moves it.
  const auto& shown = stage.neighbour();
  // The stage's own neighbour is reused only while target and direction are both unchanged;
  // turning back the other way looks the picture up anew.
  if (shown && shownSwipeTarget == target && shown->isNext == targetsNextTab) return stage.showSwipe(offset, *shown);
  shownSwipeTarget = target;
  stage.showSwipe(offset, neighbourOf(*target, targetsNextTab));
}

std::string BrowserPageArea::shownURL() const {
  // Empty whenever no page view is shown here, as on the home page or in a split.
  if (!shownTab) return {};
  const auto tab = tabs.session().tab(*shownTab);
  return tab && tab->url ? tab->url->string() : std::string();
}

void BrowserPageArea::focusShownPage() {
  if (auto* shown = shownPageView())
    gtk_widget_grab_focus(GTK_WIDGET(shown->page().webView()));
  else if (auto* root = area.get_root())
    gtk_root_set_focus(root->gobj(), nullptr);
}

void BrowserPageArea::dropPageView() {
  if (!pageView) return;
  owner.pageViewLeaving();
  // Must be asked before the view is removed, since a widget outside the window no longer holds
  // its keys. refresh() reads the answer when the next page view is made.
  pageHadFocus = owner.keysAreIn(*pageView);
  area.remove(*pageView);
  pageView.reset();
}

void BrowserPageArea::releaseViewsOf(nembra::WebPageModel* page) {
  // Other pages have no view here, so nothing happens for them. For the shown one the pointer is
  // forgotten too, and a later refresh() cannot mistake a new page for it.
  if (shownPage == page && pageView) {
    dropPageView();
    shownTab.reset();
    shownPage = nullptr;
    showHomeView(true);
  }
}
