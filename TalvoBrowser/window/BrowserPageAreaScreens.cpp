/*
 * Answers the page area by passing its questions and notices on to other parts of the window. It
 * keeps no state beyond the references it was given. The pointer to the screens is looked up at
 * call time, so this object may be built while that pointer is still empty, but the calls through
 * it must wait until it is filled.
 */
#include "window/BrowserPageAreaScreens.h"

#include "web/WebPageView.h"
#include "window/BrowserPageViews.h"
#include "window/BrowserPresentationHost.h"
#include "window/BrowserScreens.h"

WebPageViewInputs BrowserPageAreaScreens::pageInputs(const ostrel::BrowserTab& tab) {
  return inputs.pageViews.inputsFor(tab);
}

bool BrowserPageAreaScreens::isShowingInternalHomePage() { return inputs.presentationHost.isShowingInternalHomePage(); }

bool BrowserPageAreaScreens::keysAreIn(Gtk::Widget& area) { return inputs.presentationHost.keysAreIn(area); }

bool BrowserPageAreaScreens::hasKeyFocus() {
  // False both while the view hangs in no root and while its root has no focused widget.
  auto* root = inputs.view.get_root();
  return root && gtk_root_get_focus(root->gobj());
}

void BrowserPageAreaScreens::pageAreaRefreshed() { inputs.presentationHost.refreshChrome(); }

void BrowserPageAreaScreens::pageViewLeaving() { inputs.screens->touchPaging().pageViewLeaving(); }

bool BrowserPageAreaScreens::showsAIChat(const foundation::UUID& tab) {
  return inputs.screens->aiCenter().hasAITab(tab);
}

bool BrowserPageAreaScreens::showsAISplit(const foundation::UUID& tab) {
  return inputs.screens->aiSplits().showsSplit(tab);
}

WebPageView* BrowserPageAreaScreens::splitPageView(const foundation::UUID& tab) {
  return inputs.screens->aiSplits().pageView(tab);
}

void BrowserPageAreaScreens::refreshAISplits() { inputs.screens->aiSplits().refresh(); }

std::unique_ptr<Gtk::Widget> BrowserPageAreaScreens::makeHomeView() {
  return inputs.screens->homePage().makeHomeView();
}

void BrowserPageAreaScreens::homeViewGone() { inputs.screens->homePage().homeViewGone(); }
