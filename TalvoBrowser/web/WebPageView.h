#pragma once
// Shows one tab's page: its web content, the navigation-transition cover and
// the error page, and hands what the page reports to the owner's callbacks.
// It keeps no browser state: everything shown is read from the page model.
//
// The view answers the page's requests (nembra::answerWith) when it is mapped
// and most answers go when it is unmapped; downloads and requests to open
// other applications stay with the view that attached last, so a page off
// screen still hands them on. The answers capture copies of the callbacks,
// never the view.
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

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the icon a page declares is kept; the shared favicon store when there is one.
struct WebPageIconStore {
  std::function<void(const std::string& data, const foundation::URL& page)> storePageFavicon;
  std::function<void(const foundation::URL& page, const std::vector<foundation::URL>& declared)> recordDeclaredIcons;
};

struct WebPageViewInputs {
  foundation::UUID tabID;
  bool isPrivate = false;
  std::function<void(const foundation::UUID&, const std::string&, const std::optional<foundation::URL>&)> updateMetadata;
  // A load failed: the tab stands for the address that failed, not the page before it.
  std::function<void(const foundation::UUID&, const foundation::URL&)> showFailedAddress;
  std::function<void(const foundation::UUID&, const std::string&, const foundation::URL&)> recordVisit;
  std::function<void(WebKitDownload*)> beginDownload;
  std::function<void(const foundation::URL&, const std::optional<foundation::URL>&, bool)> requestExternalNavigation;
  std::function<void(const nembra::WebURLRequest&)> requestNewWindow;
  std::function<WebKitWebView*(const nembra::WebViewConfiguration&, WebKitNavigationAction*)> requestNewWebView;
  std::function<void(const foundation::UUID&)> pageCommitted;
  std::function<void(const nembra::WebPageContextElement&)> requestContextMenu;
  std::function<void(nembra::WebPageModel&)> pageLoaded;
  std::function<void(const foundation::UUID&, const nembra::WebPageScrollSample&)> pageScrolled;
  bool ignoresHorizontalSafeArea = false;
  double bottomViewportInset = 0;
  bool isFullscreen = false;
  WebPageIconStore iconStore;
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
  void recordVisitIfNeeded();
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
};
