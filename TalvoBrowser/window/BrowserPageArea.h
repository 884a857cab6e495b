#pragma once
// The page area of the window: the selected tab's page view or the native
// home page. A page that leaves the screen while its tab lives on is still
// followed, so its tab keeps its title and address. While the address capsule
// is swiped, the area follows the finger and the neighbouring tab comes in
// beside it, drawn from the last picture of what it showed.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserPageAreaStage.h"
#include "workspace/WorkspaceTabs.h"

class WebPageView;
struct WebPageViewInputs;

struct BrowserPageAreaInputs {
  WorkspaceTabs& tabs;
  // What the view of a tab's page reports to and asks of the window.
  std::function<WebPageViewInputs(const ostrel::BrowserTab&)> pageInputs;
  std::function<void(const foundation::UUID&, const std::string&, const std::optional<foundation::URL>&)>
      updateTabMetadata;
  // A tab that has loaded nothing shows the home page.
  std::function<bool()> isShowingInternalHomePage;
  // The window's keys are on this widget or inside it.
  std::function<bool(Gtk::Widget&)> keysAreIn;
  // Whether the window's keys are anywhere at all.
  std::function<bool()> hasKeyFocus;
  // After every refresh.
  std::function<void()> refreshed;
  // The shown page view is about to go: what hangs on it lets go first.
  std::function<void()> pageViewLeaving;
  // A tab that shows an AI chat in place of its page (it has no page view).
  std::function<bool(const foundation::UUID&)> showsAIChat = {};
  // A tab whose page shows beside its AI pane: the split holds the page's view.
  std::function<bool(const foundation::UUID&)> showsAISplit = {};
  std::function<WebPageView*(const foundation::UUID&)> splitPageView = {};
  // The splits follow once this area has let go of the page they take.
  std::function<void()> refreshAISplits = {};
  // A fresh home page each time it comes on screen, and word when it goes.
  std::function<std::unique_ptr<Gtk::Widget>()> makeHomeView;
  std::function<void()> homeViewGone;
};

class BrowserPageArea {
public:
  explicit BrowserPageArea(BrowserPageAreaInputs inputs);
  ~BrowserPageArea();
  BrowserPageArea(const BrowserPageArea&) = delete;
  BrowserPageArea& operator=(const BrowserPageArea&) = delete;

  // Pictures of this many tabs are kept for the swipe.
  static constexpr std::size_t keptPictures = 8;

  Gtk::Widget& widget() { return stage; }
  // The chats of AI tabs, shown in place of the page when the selected tab has one.
  void setAITabLayer(Gtk::Widget& layer);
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
  void followOffscreenPage(nembra::WebPageModel* page, const foundation::UUID& tabID);
  void stopFollowingOffscreenPage(nembra::WebPageModel* page);
  void keepPicture(const Glib::RefPtr<Gdk::Paintable>& picture);
  void forgetPicturesOfClosedTabs();
  BrowserPageAreaStage::Neighbour neighbourOf(const foundation::UUID& tabID, bool isNext) const;

  BrowserPageAreaInputs inputs;
  Gtk::Box area{Gtk::Orientation::VERTICAL};
  BrowserPageAreaStage stage{area};
  std::unique_ptr<Gtk::Widget> homeView;
  std::unique_ptr<WebPageView> pageView;
  std::optional<foundation::UUID> shownTab;
  nembra::WebPageModel* shownPage = nullptr;
  bool pageHadFocus = false; // the dropped page view held the keys
  std::map<nembra::WebPageModel*, runtime::ConnectionSet> offscreenPages;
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
