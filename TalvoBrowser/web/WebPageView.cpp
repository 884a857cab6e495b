/*
 * Stacks the web content, an error page, a fading cover and a hang notice, and derives their
 * visibility from the page model in refreshLayers. Model signals lead there for as long as the
 * view exists, mapped or not. Mapping adds the second half: answers to the page's requests and
 * listeners that pass commits, scrolls and finished loads to the owner. Unmapping takes most of
 * that away again, so the two sets of connections have different lifetimes.
 */
#include "web/WebPageView.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"

#include <glibmm/main.h>

// The inputs are moved into the member first and read from there afterwards, so that member must
// stay declared before the container and the error view.
WebPageView::WebPageView(nembra::WebPageModel& page, WebPageViewInputs viewInputs)
    : model(page), inputs(std::move(viewInputs)), container(page, inputs.bottomViewportInset),
      errorView([&page] { page.reload(); }, inputs.isPrivate) {
  set_name("web.pageView");
  set_hexpand(true);
  set_vexpand(true);
  set_child(container);

  errorView.set_visible(false);
  add_overlay(errorView);

  cover.set_name("web.navigationTransitionCover");
  cover.set_content_fit(Gtk::ContentFit::FILL);
  cover.set_can_shrink(true);
  coverRevealer.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
  coverRevealer.set_transition_duration(80);
  coverRevealer.set_child(cover);
  // Touches go through the cover to the page below.
  coverRevealer.set_can_target(false);
  cover.set_can_target(false);
  // Hidden, the cover leaves the accessibility tree: a revealer only stops drawing its child.
  coverRevealer.set_visible(false);
  // This fires at the end of a fade in either direction. After a fade-in the cover must stay;
  // after a fade-out it is hidden and its picture released.
  coverRevealer.property_child_revealed().signal_changed().connect([this] {
    if (coverRevealer.get_reveal_child() || coverRevealer.get_child_revealed()) return;
    coverRevealer.set_visible(false);
    cover.set_paintable({});
  });
  add_overlay(coverRevealer);

  // Over the page, under the error page's place: a hung page cannot draw or
  // take clicks, so the way out is here.
  hangNotice.set_name("web.unresponsiveNotice");
  hangNotice.add_css_class("osd");
  hangNotice.add_css_class("toolbar");
  hangNotice.set_halign(Gtk::Align::CENTER);
  hangNotice.set_valign(Gtk::Align::START);
  hangNotice.set_margin_top(12);
  hangMessage.set_name("web.unresponsiveNotice.message");
  hangMessage.set_wrap(true);
  hangStop.set_name("web.unresponsiveNotice.stop");
  hangStop.signal_clicked().connect([this] { model.endHungProcess(); });
  hangNotice.append(hangMessage);
  hangNotice.append(hangStop);
  hangNotice.set_visible(false);
  add_overlay(hangNotice);

  // Starts from the model's present state, so the first signal is compared with a real value.
  seenLoading = model.isLoading();

  connections.add(model.events().loadingChanged.connect([this] {
    // A repeated signal with an unchanged state reports nothing. A change from loading to idle
    // reports the end once; the opposite change also calls the report, which returns because a
    // load is running.
    if (model.isLoading() != seenLoading) {
      seenLoading = model.isLoading();
      if (attached) reportEndedLoad();
    }
    refreshLayers();
  }));
  connections.add(model.events().errorChanged.connect([this] { refreshLayers(); }));
  connections.add(model.events().navigationTransitionSnapshotChanged.connect([this] { refreshLayers(); }));
  connections.add(model.events().responsivenessChanged.connect([this] { refreshLayers(); }));

  signal_map().connect([this] { attachPageHandlers(); });
  signal_unmap().connect([this] { detachPageHandlers(); });
  connections.add(AppLanguage::signalChanged().connect([this] { applyTexts(); }));
  applyTexts();
  refreshLayers();
}

WebPageView::~WebPageView() {
  // Model and language signals are cut first, so none can reach the view while it is being torn
  // down. Handlers still attached are then removed, since their unmap may not have run.
  connections.reset();
  if (attached) detachPageHandlers();
}

void WebPageView::applyTexts() {
  setAccessibleLabel(cover, AppLanguage::localized("web.navigationTransition"));
  errorView.applyTexts();
  hangMessage.set_text(AppLanguage::localized("web.unresponsive.message"));
  hangStop.set_label(AppLanguage::localized("web.unresponsive.stop"));
}

void WebPageView::setInert(bool value) {
  inert = value;
  set_can_target(!inert);
  // Only the web view inside takes the keys; the view itself is never a focus stop.
  set_can_focus(!inert);
  // The web view may not exist yet, in which case only this overlay's own flags change.
  GtkWidget* web = GTK_WIDGET(model.webView());
  if (web) {
    gtk_widget_set_can_target(web, !inert);
    gtk_widget_set_can_focus(web, !inert);
  }
}

bool WebPageView::isShowingErrorPage() const { return errorView.get_visible(); }
bool WebPageView::isShowingTransitionCover() const { return coverRevealer.get_reveal_child(); }
bool WebPageView::isShowingUnresponsiveNotice() const { return hangNotice.get_visible(); }

void WebPageView::refreshLayers() {
  const auto& loadError = model.loadError();
  const bool failed = loadError.has_value();
  // Opacity hides the content but keeps it mapped and in the layout. Assistive tools ignore
  // opacity, so the hidden state is set separately.
  container.set_opacity(failed ? 0.0 : 1.0);
  gtk_accessible_update_state(GTK_ACCESSIBLE(container.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, failed, -1);
  // A page that recovered and fails again starts a new game.
  if (failed && !errorView.get_visible()) errorView.resetGame();
  errorView.set_visible(failed);
  if (failed) {
    // The address that failed; a load that committed nothing leaves the old (or no) current one.
    const auto failedURL = loadError->address ? loadError->address : model.currentURL();
    errorView.update({failedURL, loadError->kind, model.isLoading(), inputs.isPrivate});
  }
  // A failed page shows the error page instead, so the two are not offered together.
  hangNotice.set_visible(!model.isResponsive() && !failed);
  GdkTexture* snapshot = model.navigationTransitionSnapshot();
  if (snapshot) {
    // The wrapper takes a reference of its own, so the cover can keep drawing the texture during
    // the fade-out after the model has dropped it.
    cover.set_paintable(Glib::wrap(GDK_PAINTABLE(snapshot), true));
    coverRevealer.set_visible(true);
  }
  coverRevealer.set_reveal_child(snapshot != nullptr);
  // With no fade-out left to run, no later notification can be counted on to clear the cover, so
  // it is cleared here. Otherwise the handler in the constructor does it when the fade ends.
  if (!snapshot && !coverRevealer.get_child_revealed()) {
    coverRevealer.set_visible(false);
    cover.set_paintable({});
  }
}

void WebPageView::attachPageHandlers() {
  attached = true;
  auto& events = model.events();
  // The answers capture the owner's address and copies of the tab and private flag, not this view.
  // The external navigation answer stays set after detaching and may run once the view is gone.
  auto* owner = &inputs.owner;
  const auto tab = inputs.tabID;
  nembra::answerWith(events.externalNavigationRequested,
                     [owner, isPrivate = inputs.isPrivate](const foundation::URL& target,
                                                           const std::optional<foundation::URL>& source) {
                       owner->requestExternalNavigation(target, source, isPrivate);
                     });
  nembra::answerWith(events.newWindowRequested,
                     [owner, tab](const nembra::WebURLRequest& request) { owner->requestNewWindow(tab, request); });
  nembra::answerWith(events.newWebViewRequested,
                     [owner, tab](const nembra::WebViewConfiguration& configuration, WebKitNavigationAction* action) {
                       return owner->requestNewWebView(tab, configuration, action);
                     });
  nembra::answerWith(events.contextMenuRequested,
                     [owner](const nembra::WebPageContextElement& element) { owner->requestContextMenu(element); });
  // Clears earlier listeners, so attaching twice does not report each commit or scroll twice.
  shownHappenings.reset();
  shownHappenings.add(events.navigationCommitted.connect([owner, tab] { owner->shownPageCommitted(tab); }));
  shownHappenings.add(events.verticallyScrolled.connect(
      [owner, tab](const nembra::WebPageScrollSample& sample) { owner->pageScrolled(tab, sample); }));
  // The model may have changed while the view was off screen. Syncing here keeps the next signal
  // from being misread, and a load that already ended is reported now.
  seenLoading = model.isLoading();
  reportEndedLoad();
}

void WebPageView::detachPageHandlers() {
  attached = false;
  shownHappenings.reset();
  auto& events = model.events();
  nembra::answerWith(events.contextMenuRequested, {});
  nembra::answerWith(events.newWindowRequested, {});
  nembra::answerWith(events.newWebViewRequested, {});
}

void WebPageView::reportEndedLoad() {
  // A load counts as ended only when nothing is loading, no error is set and the page has an
  // address; a blank new tab therefore reports nothing.
  if (model.isLoading() || model.loadError() || !model.currentURL()) return;
  inputs.owner.pageLoaded(model);
}
