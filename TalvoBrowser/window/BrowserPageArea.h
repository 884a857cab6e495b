#pragma once
// The page area of the window: the selected tab's page view or the native
// home page. While the address capsule
// is swiped, the area follows the finger and the neighbouring tab comes in
// beside it, drawn from the last picture of what it showed.
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/MainLoop.h"
#include "window/BrowserPageAreaStage.h"
#include "workspace/WorkspaceTabs.h"

class WebPageView;
struct WebPageViewInputs;

// What the page area asks of the window that holds it.
class BrowserPageAreaOwner {
public:
  // What the view of a tab's page reports to and asks of the window.
  virtual WebPageViewInputs pageInputs(const ostrel::BrowserTab& tab) = 0;
  // A tab that has loaded nothing shows the home page.
  virtual bool isShowingInternalHomePage() = 0;
  // The window's keys are on this widget or inside it.
  virtual bool keysAreIn(Gtk::Widget& area) = 0;
  // Whether the window's keys are anywhere at all.
  virtual bool hasKeyFocus() = 0;
  // After every refresh.
  virtual void pageAreaRefreshed() = 0;
  // The shown page view is about to go: what hangs on it lets go first.
  virtual void pageViewLeaving() = 0;
  // A tab that shows an AI chat in place of its page (it has no page view).
  virtual bool showsAIChat(const foundation::UUID& tab) = 0;
  // A tab whose page shows beside its AI pane: the split holds the page's view.
  virtual bool showsAISplit(const foundation::UUID& tab) = 0;
  virtual WebPageView* splitPageView(const foundation::UUID& tab) = 0;
  // The splits follow once this area has let go of the page they take.
  virtual void refreshAISplits() = 0;
  // A fresh home page each time it comes on screen, and word when it goes.
  virtual std::unique_ptr<Gtk::Widget> makeHomeView() = 0;
  virtual void homeViewGone() = 0;

protected:
  ~BrowserPageAreaOwner() = default;
};

class BrowserPageArea {
public:
  BrowserPageArea(WorkspaceTabs& tabs, BrowserPageAreaOwner& owner);
  ~BrowserPageArea();
  BrowserPageArea(const BrowserPageArea&) = delete;
  BrowserPageArea& operator=(const BrowserPageArea&) = delete;

  // Pictures of this many tabs are kept for the swipe.
  static constexpr std::size_t keptPictures = 8;

  Gtk::Widget& widget() { return stage; }
  // The chats of AI tabs, shown in place of the page when the selected tab has one.
  void setAITabLayer(Gtk::Widget& layer);
  // Takes the chats' layer out again, before the chats go.
  void removeAITabLayer(Gtk::Widget& layer);
  // The splits of tabs whose page shows beside an AI pane.
  void setAISplitLayer(Gtk::Widget& layer);

  // Shows the selected tab's page, making it first if the tab has none yet.
  void refresh();
  // Lets go of the page before the workspace destroys it.
  void releaseViewsOf(nembra::WebPageModel* page);
  // Drops the view and every followed page (the window is going).
  void release();

  // The selected tab's page view: the page area's own, or the one beside its AI pane.
  WebPageView* shownPageView();
  // The home page shows in place of a page.
  bool isShowingHomePlaceholder() const { return homeView != nullptr; }
  Gtk::Widget* shownHomeView() { return homeView.get(); }
  // The address of the tab whose page is shown, or "" while the home page shows.
  std::string shownURL() const;
  // Keys go to the shown page, or nowhere while the home page shows.
  void focusShownPage();

  // The address swipe as it stands: the layers moved by `offset` with the
  // target tab beside them; no target: at rest.
  void showAddressSwipe(const std::optional<foundation::UUID>& target, bool targetsNextTab, double offset);
  const BrowserPageAreaStage& swipeStage() const { return stage; }
  // The tabs whose last picture is kept.
  std::vector<foundation::UUID> picturedTabs() const;

private:
  void dropPageView();
  void showHomeView(bool shows);
  void keepPicture(const Glib::RefPtr<Gdk::Paintable>& picture);
  void forgetPicturesOfClosedTabs();
  BrowserPageAreaStage::Neighbour neighbourOf(const foundation::UUID& tabID, bool isNext) const;

  WorkspaceTabs& tabs;
  BrowserPageAreaOwner& owner;
  Gtk::Box area{Gtk::Orientation::VERTICAL};
  BrowserPageAreaStage stage{area};
  std::unique_ptr<Gtk::Widget> homeView;
  std::unique_ptr<WebPageView> pageView;
  std::optional<foundation::UUID> shownTab;
  nembra::WebPageModel* shownPage = nullptr;
  bool pageHadFocus = false; // the dropped page view held the keys
  runtime::SourceHandle pendingPageCreation;
  // The tab the area shows since its last refresh.
  std::optional<foundation::UUID> shownContentTab;
  bool shownContentIsPrivate = false;
  std::optional<foundation::UUID> shownSwipeTarget;
  // Oldest first.
  std::vector<std::pair<foundation::UUID, Glib::RefPtr<Gdk::Paintable>>> pictures;
  // The home page as a regular and as a private tab last showed it.
  Glib::RefPtr<Gdk::Paintable> homePicture, privateHomePicture;
};
