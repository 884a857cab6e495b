/*
 * Keeps one paging bridge over the shown page view in step with the shared settings, the settings
 * panel and the hint. The toggles and the panel only write settings; the change signals connected
 * in the constructor then do the work, so a change takes the same path wherever it was made.
 * Showing or hiding the hint ends in refresh, which creates, updates or removes the bridge and
 * hands it the hint flag. The bridge refers to the page view, so pageViewLeaving has to run before
 * that view goes.
 */
#include "window/BrowserTouchPaging.h"

#include "nembra/WebViewOperations.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/touchpaging/TalvoTouchPagingView.h"
#include "web/WebPageView.h"
#include "web/touchpaging/WebTouchPagingSettings.h"
#include "window/BrowserContextMenuHandling.h"
#include "window/BrowserPageArea.h"

BrowserTouchPaging::BrowserTouchPaging(BrowserTouchPagingInputs in) : inputs(std::move(in)) {
  inputs.host.panels.registry().add<TalvoTouchPagingView>(
      BrowserPanel::touchPagingSettings,
      {
          .make =
              [this] {
                // The panel starts from the stored values and writes straight back to them. Its
                // edits return through the signals below, which also bring other shown panels up
                // to date.
                return std::make_unique<TalvoTouchPagingView>(
                    WebTouchPagingSettings::isEnabled(), WebTouchPagingSettings::mode(),
                    [](bool enabled) { WebTouchPagingSettings::setEnabled(enabled); },
                    [](WebTouchPagingMode mode) { WebTouchPagingSettings::setMode(mode); },
                    [this] { closeSettings(); });
              },
          .update =
              [](TalvoTouchPagingView& view) {
                view.update(WebTouchPagingSettings::isEnabled(), WebTouchPagingSettings::mode());
              },
      });
  auto& defaults = runtime::UserDefaults::standard();
  connections.add(defaults.signalChanged(WebTouchPagingSettings::enabledKey).connect([this] { enabledChanged(); }));
  connections.add(defaults.signalChanged(WebTouchPagingSettings::modeKey).connect([this] { modeChanged(); }));
  // A new direction needs no new bridge, because the page actions read the switch at each call;
  // only the chrome has to follow.
  connections.add(defaults.signalChanged(WebTouchPagingSettings::directionSwitchedKey).connect([this] {
    inputs.host.refreshChrome();
  }));
}

// The lifetime ends first so that a pending context menu lookup no longer reaches this object. The
// signals go next, before the bridge, so no settings change can build a bridge again during
// teardown.
BrowserTouchPaging::~BrowserTouchPaging() {
  lifetime.end();
  connections.reset();
  bridge_.reset();
}

void BrowserTouchPaging::toggleTouchPaging() {
  WebTouchPagingSettings::setEnabled(!WebTouchPagingSettings::isEnabled());
}

void BrowserTouchPaging::toggleTouchPagingDirection() {
  WebTouchPagingSettings::setDirectionSwitched(!WebTouchPagingSettings::isDirectionSwitched());
}

void BrowserTouchPaging::showSettings() {
  inputs.host.updatePresentation(
      [](BrowserPresentationState& state) { state.show(BrowserPanel::touchPagingSettings); });
}

void BrowserTouchPaging::showSettingsFromToolbar() {
  // The keys leave whatever holds them (the toolbar button that opened the settings).
  inputs.host.clearKeyFocus();
  showSettings();
}

void BrowserTouchPaging::closeSettings() {
  inputs.host.updatePresentation(
      [](BrowserPresentationState& state) { state.hide(BrowserPanel::touchPagingSettings); });
}

// The settings signals report changes only, so a window that opens with paging already on gets its
// hint from here. In ebook mode no hint appears, but the bridge is still refreshed.
void BrowserTouchPaging::windowStarted() {
  if (WebTouchPagingSettings::isEnabled()) showHint();
}

// Both branches run refresh, so the bridge is already built or gone when the panels and the chrome
// are updated.
void BrowserTouchPaging::enabledChanged() {
  if (WebTouchPagingSettings::isEnabled())
    showHint();
  else
    hideHint();
  inputs.host.panels.updateShown();
  inputs.host.refreshChrome();
}

void BrowserTouchPaging::modeChanged() {
  // A switch to ebook mode while a hint is up takes the hint down, since showHint turns into
  // hideHint there. With paging off only the panel has something to update.
  if (WebTouchPagingSettings::isEnabled()) showHint();
  inputs.host.panels.updateShown();
  refresh();
}

void BrowserTouchPaging::showHint() {
  if (WebTouchPagingSettings::mode() == WebTouchPagingMode::ebook) {
    hideHint();
    return;
  }
  // The number ties a timer to its own showing. Shown at 0 ms as 1, hidden at 400 ms as 2 and
  // shown again at 600 ms as 3, the hint ends at 1600 ms; a timer from showing 1 would find
  // another number and return.
  const auto generation = ++hintGeneration;
  hintShown = true;
  // A newer showing or hiding wins.
  hintTimer = runtime::runAfter(hintDuration, [this, generation] {
    if (hintGeneration != generation) return;
    hintShown = false;
    refresh();
  });
  refresh();
}

void BrowserTouchPaging::hideHint() {
  // The timer is not stopped here, so the number has to move on to make its callback do nothing.
  ++hintGeneration;
  hintShown = false;
  refresh();
}

void BrowserTouchPaging::pageViewLeaving() { bridge_.reset(); }

// Can be called at any time and repeatedly. Without a page view, with paging off or with the
// settings panel open there is no bridge, so the regions do not lie over the page while its
// settings are being changed.
void BrowserTouchPaging::refresh() {
  WebPageView* view = inputs.pageArea.shownPageView();
  const bool wanted = view && WebTouchPagingSettings::isEnabled() &&
                      !inputs.host.presentation().isShowing(BrowserPanel::touchPagingSettings);
  if (!wanted) {
    bridge_.reset();
    return;
  }
  const auto mode = WebTouchPagingSettings::mode();
  auto actions = makeTouchPagingActions(view->page(), *view);
  // The same view keeps its bridge and gets only the new mode and actions. For another view the
  // old bridge is removed first, so two never exist at once.
  if (bridge_ && &bridge_->pageView() == view) {
    bridge_->update(mode, std::move(actions));
  } else {
    bridge_.reset();
    // The error page is no web content: presses there stay with it.
    bridge_ = std::make_unique<WebTouchPagingBridge>(*view, mode, std::move(actions),
                                                     [view] { return !view->isShowingErrorPage(); });
  }
  bridge_->setHintShown(hintShown);
}

// With the direction switched, pageUp runs the page's pageDown and jumpToTop runs its
// jumpToBottom. The actions keep plain pointers to the page and the view, so they must not be
// called after either is gone.
WebTouchPagingActions BrowserTouchPaging::makeTouchPagingActions(nembra::WebPageModel& page, Gtk::Widget& pageView) {
  auto switched = [] { return WebTouchPagingSettings::isDirectionSwitched(); };
  auto* model = &page;
  auto* view = &pageView;
  return WebTouchPagingActions{
      .pageUp = [model, switched] { switched() ? model->scripts().pageDown() : model->scripts().pageUp(); },
      .pageDown = [model, switched] { switched() ? model->scripts().pageUp() : model->scripts().pageDown(); },
      .jumpToTop = [model, switched] { switched() ? model->scripts().jumpToBottom() : model->scripts().jumpToTop(); },
      .jumpToBottom = [model,
                       switched] { switched() ? model->scripts().jumpToTop() : model->scripts().jumpToBottom(); },
      .requestContextMenu =
          [this, model, view](double x, double y, std::function<void(bool)> answer) {
            requestContextMenu(x, y, *model, *view, std::move(answer));
          },
  };
}

void BrowserTouchPaging::requestContextMenu(double x, double y, nembra::WebPageModel& page, Gtk::Widget& pageView,
                                            std::function<void(bool)> answer) {
  // The page looks the point up in its own CSS pixels.
  GtkWidget* web = GTK_WIDGET(page.webView());
  graphene_point_t inView = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
  graphene_point_t inWeb = inView;
  // Without a web widget, or when GTK finds no common ancestor for the two, the point is used as
  // given in the page view.
  if (web && !gtk_widget_compute_point(pageView.gobj(), web, &inView, &inWeb)) inWeb = inView;
  const double zoom = nembra::viewZoom(page.webView());
  // At zoom 2 a press at x = 300 becomes 150 in the page; a zoom of zero or less counts as 1,
  // which avoids dividing by zero.
  const double scale = zoom > 0 ? zoom : 1.0;
  // The card still shows when another tab was selected meanwhile; the answer
  // reaches only a bridge that is still there.
  page.scripts().contextMenuElement(
      inWeb.x / scale, inWeb.y / scale,
      lifetime.guard([this, answer = std::move(answer)](std::optional<nembra::WebPageContextElement> element) {
        if (element) inputs.contextMenu.presentWebContextMenu(*element);
        // The caller is answered in both cases, with false when nothing was found at the point.
        if (answer) answer(element.has_value());
      }));
}
