/*
 * Puts a web page into an 800 by 600 window that is presented at once, and loads addresses into it
 * while the main loop runs, so a chrome test sees live page state.
 */
#pragma once
// A real page in a shown window for chrome tests, with a loopback server.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <memory>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace chrometest {

struct ShownPage {
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<nembra::WebPageModel> page;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<nembra::WebViewContainer> container;

  ShownPage() {
    page = std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, false);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(800, 600);
    container = std::make_unique<nembra::WebViewContainer>(*page, 0);
    window->set_child(*container);
    window->present();
  }
  // The view was built on the page, so it leaves the window and is freed before the page it refers
  // to.
  ~ShownPage() {
    window->unset_child();
    container.reset();
    page.reset();
    window.reset();
  }

  // Requiring an address as well keeps a first load that has not begun from passing as finished.
  bool loadAndWait(const std::string& address) {
    page->load(foundation::URL::parse(address).value());
    return testsupport::spinUntil([&] { return page->currentURL().has_value() && !page->isLoading(); });
  }
};

} // namespace chrometest
