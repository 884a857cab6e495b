#pragma once
// Shows one tab's page: its web content, the navigation-transition cover and
// the error page, and hands what the page reports to its owner.
// It keeps no browser state: everything shown is read from the page model.
//
// The view answers the page's requests (nembra::answerWith) when it is mapped
// and most answers go when it is unmapped; requests to open other applications
// stay with the view that attached last, so a page off screen still hands them
// on. While mapped it also listens to what happens to the shown page (a commit,
// a scroll) beside the page's other listeners. What it hears goes to the owner,
// never through the view; the owner outlives the page.
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "web/TalvoWebErrorView.h"

#include <gtkmm/overlay.h>
#include <gtkmm/picture.h>
#include <gtkmm/revealer.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a tab's page reports to and asks of the window, each with the tab it concerns.
class WebPageViewOwner {
public:
  virtual void updateTabMetadata(const foundation::UUID& tab, const std::string& title,
                                 const std::optional<foundation::URL>& url) = 0;
  // A load failed: the tab stands for the address that failed, not the page before it.
  virtual void showFailedAddress(const foundation::UUID& tab, const foundation::URL& url) = 0;
  virtual void requestExternalNavigation(const foundation::URL& target, const std::optional<foundation::URL>& source,
                                         bool isPrivate) = 0;
  virtual void requestNewWindow(const foundation::UUID& source, const nembra::WebURLRequest& request) = 0;
  virtual WebKitWebView* requestNewWebView(const foundation::UUID& source,
                                           const nembra::WebViewConfiguration& configuration,
                                           WebKitNavigationAction* action) = 0;
  // The shown page committed a navigation.
  virtual void shownPageCommitted(const foundation::UUID& tab) = 0;
  virtual void requestContextMenu(const nembra::WebPageContextElement& element) = 0;
  virtual void pageLoaded(nembra::WebPageModel& page) = 0;
  virtual void pageScrolled(const foundation::UUID& tab, const nembra::WebPageScrollSample& sample) = 0;
  // Where the icon a page that is not private declares is kept.
  virtual void storePageFavicon(const std::string& data, const foundation::URL& page) = 0;
  virtual void recordDeclaredIcons(const foundation::URL& page, const std::vector<foundation::URL>& declared) = 0;

protected:
  ~WebPageViewOwner() = default;
};

struct WebPageViewInputs {
  WebPageViewOwner& owner;
  foundation::UUID tabID;
  bool isPrivate = false;
  bool ignoresHorizontalSafeArea = false;
  double bottomViewportInset = 0;
  bool isFullscreen = false;
};

class WebPageView : public Gtk::Overlay {
public:
  static constexpr std::size_t maximumIconBytes = 2 * 1024 * 1024;
  static constexpr int maximumDeclaredIcons = 12;

  WebPageView(nembra::WebPageModel& page, WebPageViewInputs inputs);
  ~WebPageView() override;

  nembra::WebPageModel& page() const { return model; }
  const foundation::UUID& tabID() const { return inputs.tabID; }

  // While a panel covers the page, the page takes no pointer or keyboard input.
  void setInert(bool inert);
  bool isInert() const { return inert; }

  void attachPageHandlers();
  void detachPageHandlers();
  void reportMetadata();
  void reportEndedLoad();
  void loadTabIcon();

  // For tests and the window: what the layers show now.
  bool isShowingErrorPage() const;
  bool isShowingTransitionCover() const;
  const TalvoWebErrorView& errorPage() const { return errorView; }
  void applyTexts();

private:
  void refreshLayers();
  void pageChanged();

  nembra::WebPageModel& model;
  WebPageViewInputs inputs;
  bool attached = false;
  bool inert = false;
  runtime::LifetimeToken lifetime;

  // Values seen by the change actions; an action runs when its value differs.
  std::string seenTitle;
  std::optional<foundation::URL> seenCurrentURL;
  std::optional<foundation::URL> seenRestorationURL;
  bool seenLoading = false;
  // The tab was last told of a failed address, not of the page in the view.
  bool reportedFailure = false;

  nembra::WebViewContainer container;
  TalvoWebErrorView errorView;
  Gtk::Revealer coverRevealer;
  Gtk::Picture cover;
  runtime::ConnectionSet connections;
  // The shown page's happenings, heard while the view is mapped.
  runtime::ConnectionSet shownHappenings;
};
