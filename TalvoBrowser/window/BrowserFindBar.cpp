#include "window/BrowserFindBar.h"

#include "web/find/TalvoFindInPageBar.h"

BrowserFindBar::BrowserFindBar(BrowserFindBarInputs inputs_) : inputs(std::move(inputs_)) {}

BrowserFindBar::~BrowserFindBar() = default;

void BrowserFindBar::detach() {
  if (bar_ && placedIn && bar_->get_parent() == placedIn) placedIn->remove(*bar_);
  placedIn = nullptr;
}

void BrowserFindBar::place() {
  auto& box = inputs.place();
  box.append(*bar_);
  placedIn = &box;
}

void BrowserFindBar::refresh(nembra::WebPageModel* page, const std::string& initialQuery, bool enabled) {
  if (bar_ && barPage != page) {
    // Keys typed into the bar go back to the page, not to the next toolbar button.
    if (inputs.presentationHost.keysAreIn(*bar_)) inputs.presentationHost.focusShownPage();
    detach();
    bar_.reset();
    barPage = nullptr;
  }
  if (page && !bar_) {
    bar_ = std::make_unique<TalvoFindInPageBar>(*page, initialQuery, [this] { close(); });
    barPage = page;
    place();
  }
  if (!bar_) return;
  // The bar follows the chrome across a change of layout.
  if (bar_->get_parent() != &inputs.place()) {
    detach();
    place();
  }
  bar_->set_sensitive(enabled);
  bar_->set_can_focus(enabled);
}

void BrowserFindBar::releasePage(nembra::WebPageModel* page) {
  if (barPage == page) refresh(nullptr, {}, false);
}

void BrowserFindBar::release() { bar_.reset(); }

void BrowserFindBar::focusQuery() {
  if (bar_) bar_->queryField().grab_focus();
}

void BrowserFindBar::close() {
  // The bar's own close handler is on the stack: let it return before the bar goes.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        inputs.presentationHost.updatePresentation(
            [](BrowserPresentationState& state) { state.isShowingFindInPage = false; });
      },
      lifetime));
}
