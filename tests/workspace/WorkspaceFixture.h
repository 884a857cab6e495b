/*
 * Gives each test its own home folder, reset settings and local server, then builds workspaces on
 * them. What one workspace saves, a later one made in the same test can load, which is how tests
 * check persistence.
 */
#pragma once
// A workspace in a fresh TALVO_HOME, and a loopback server for its pages.
#include <gtest/gtest.h>

#include <memory>

#include "home/HomeFaviconStore.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "workspace/BrowserWorkspace.h"

namespace workspacetest {

inline foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

class WorkspaceTest : public ::testing::Test {
protected:
  // Declared first, so the home is set up before the constructor's body resets the defaults, and
  // it outlives the destructor's body.
  testsupport::TempTalvoHome home;
  testsupport::LoopbackServer server;

  WorkspaceTest() {
    runtime::UserDefaults::resetStandard();
    // The pages' icons go to a store on this test's folder.
    HomeFaviconStore::setShared(nullptr);
    server.handle("/page", testsupport::LoopbackResponse::html("<title>Page</title><p>hello</p>"));
  }
  ~WorkspaceTest() override {
    HomeFaviconStore::setShared(nullptr);
    runtime::UserDefaults::resetStandard();
  }

  std::unique_ptr<BrowserWorkspace> make(std::optional<ostrel::BrowserSession> session = std::nullopt) {
    return std::make_unique<BrowserWorkspace>(std::move(session), "https://duckduckgo.com/",
                                              ledrum::BrowserLibraryStore());
  }

  // Each call takes a fresh id, so two tabs with the same title and address are still different
  // tabs.
  static ostrel::BrowserTab tab(std::string title, std::optional<foundation::URL> address = std::nullopt,
                                ostrel::TabPrivacy privacy = ostrel::TabPrivacy::standard) {
    return ostrel::BrowserTab(foundation::UUID(), std::move(title), std::move(address), privacy,
                              foundation::Date::now(), std::nullopt);
  }
};

} // namespace workspacetest
