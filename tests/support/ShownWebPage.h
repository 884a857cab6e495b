#pragma once
// A page in a shown window, a loopback server, and waits on the page's state.
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <memory>

namespace pagetest {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

inline foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// Counts finished loads of a page, so a test can wait for the next one.
struct LoadCounter {
  int finished = 0;
  explicit LoadCounter(nembra::WebPageModel& page) {
    page.events().loadingChanged.connect([this, &page] {
      if (!page.isLoading()) ++finished;
    });
  }
};

struct ShownPage {
  std::unique_ptr<sorvane::WebsiteDataStorePolicy> ownPolicy; // when the test brings none
  std::unique_ptr<nembra::WebPageModel> page;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<nembra::WebViewContainer> container;
  std::unique_ptr<LoadCounter> loads;

  ShownPage() : ownPolicy(std::make_unique<sorvane::WebsiteDataStorePolicy>()) { show(*ownPolicy); }
  explicit ShownPage(sorvane::WebsiteDataStorePolicy& policy,
                     sorvane::BrowsingMode mode = sorvane::BrowsingMode::standard(),
                     std::optional<nembra::WebViewConfiguration> configuration = std::nullopt) {
    show(policy, mode, std::move(configuration));
  }
  ~ShownPage() {
    window->unset_child();
    container.reset();
    page.reset();
    window.reset();
  }

  void show(sorvane::WebsiteDataStorePolicy& policy, sorvane::BrowsingMode mode = sorvane::BrowsingMode::standard(),
            std::optional<nembra::WebViewConfiguration> configuration = std::nullopt) {
    // The suite's main sets up GTK alone; the container is a gtkmm widget.
    page = std::make_unique<nembra::WebPageModel>(mode, policy, 100, false, true, std::move(configuration));
    loads = std::make_unique<LoadCounter>(*page);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(800, 600);
    container = std::make_unique<nembra::WebViewContainer>(*page, 0);
    window->set_child(*container);
    window->present();
  }

  // Loads and waits until that load has ended (with or without an error).
  bool loadAndWait(const std::string& address) {
    const int before = loads->finished;
    page->load(url(address));
    return testsupport::spinUntil([&] { return loads->finished > before && !page->isLoading(); });
  }
  bool waitForNextLoad(int before) {
    return testsupport::spinUntil([&] { return loads->finished > before && !page->isLoading(); });
  }

  // Runs a function body in the page and waits for its JSON result.
  // The answer is shared with the callback: one that comes after a wait gave
  // up must not write into this call's returned frame.
  std::optional<nlohmann::json> evaluate(const std::string& body,
                                         const nlohmann::json& arguments = nlohmann::json::object()) {
    auto answer = std::make_shared<std::optional<std::optional<nlohmann::json>>>();
    page->scripts().evaluateScript(body, arguments,
                                   [answer](std::optional<nlohmann::json> value) { *answer = std::move(value); });
    testsupport::spinUntil([&] { return answer->has_value(); });
    return answer->value_or(std::nullopt);
  }
};

struct PageTest : ::testing::Test {
  LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<ShownPage> shown;
  nembra::WebPageModel* page = nullptr;

  void SetUp() override {
    shown = std::make_unique<ShownPage>(policy);
    page = shown->page.get();
  }
  void TearDown() override { shown.reset(); }
};

} // namespace pagetest
