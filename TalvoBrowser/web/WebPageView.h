#pragma once
// Shows one tab's page: its web content, the navigation-transition cover, the
// error page and the notice of a page that does not answer, and hands what the
// shown page asks to its owner.
// It keeps no browser state: everything shown is read from the page model,
// and what changes the model (the tab's title and address, the visit, the
// icon) the workspace hears from every page itself, shown or not.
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
#include "runtime/ScopedConnection.h"
#include "web/TalvoWebErrorView.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/picture.h>
#include <gtkmm/revealer.h>

#include <memory>
#include <optional>
#include <string>

// What a tab's shown page asks of the window, and what the window's chrome hears of it.
class WebPageViewOwner {
public:
  virtual void requestExternalNavigation(const foundation::URL& target, const std::optional<foundation::URL>& source,
                                         bool isPrivate) = 0;
  virtual void requestNewWindow(const foundation::UUID& source, const nembra::WebURLRequest& request) = 0;
  virtual WebKitWebView* requestNewWebView(const foundation::UUID& source,
                                           const nembra::WebViewConfiguration& configuration,
                                           WebKitNavigationAction* action) = 0;
  virtual void requestContextMenu(const nembra::WebPageContextElement& element) = 0;
  // The shown page ended a load, or came on screen with one ended.
  virtual void pageLoaded(nembra::WebPageModel& page) = 0;
  // The shown page committed a navigation.
  virtual void shownPageCommitted(const foundation::UUID& tab) = 0;
  virtual void pageScrolled(const foundation::UUID& tab, const nembra::WebPageScrollSample& sample) = 0;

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
  WebPageView(nembra::WebPageModel& page, WebPageViewInputs inputs);
  ~WebPageView() override;

  nembra::WebPageModel& page() const { return model; }
  const foundation::UUID& tabID() const { return inputs.tabID; }

  // While a panel covers the page, the page takes no pointer or keyboard input.
  void setInert(bool inert);
  bool isInert() const { return inert; }

  void attachPageHandlers();
  void detachPageHandlers();

  // For tests and the window: what the layers show now.
  bool isShowingErrorPage() const;
  bool isShowingTransitionCover() const;
  // The page's process does not answer: the notice over the page offers to stop it.
  bool isShowingUnresponsiveNotice() const;
  const TalvoWebErrorView& errorPage() const { return errorView; }
  void applyTexts();

private:
  void refreshLayers();
  void reportEndedLoad();

  nembra::WebPageModel& model;
  WebPageViewInputs inputs;
  bool attached = false;
  bool inert = false;
  // Whether the page was loading when last seen; the owner hears a load's end once.
  bool seenLoading = false;

  nembra::WebViewContainer container;
  TalvoWebErrorView errorView;
  Gtk::Revealer coverRevealer;
  Gtk::Picture cover;
  Gtk::Box hangNotice{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Label hangMessage;
  Gtk::Button hangStop;
  runtime::ConnectionSet connections;
  // The shown page's happenings, heard while the view is mapped.
  runtime::ConnectionSet shownHappenings;
};
