// The real home page with a sponsored store that asks a loopback HTTPS
// service (names mapped to 127.0.0.1 by the fail-closed test resolver): two
// sponsored tiles appear behind the first regular tile, come back after a
// restart from the kept answer without asking again, open their address when
// clicked, and a deleted one stays away.
#include <gtest/gtest.h>

#include "home/HomeSponsoredShortcutStore.h"
#include "home/ShortcutContextAction.h"
#include "home/TalvoHomeView.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "support/TestResolver.h"

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

HomeShortcutIcon::Services quietIcons() {
  return {.favicon = [](const foundation::URL&, HomeFaviconStore::IconCompletion) {},
          .wait = [](std::chrono::milliseconds, std::function<void()>) { return runtime::SourceHandle(); }};
}

std::vector<std::string> tileTitles(TalvoHomeView& view) {
  std::vector<std::string> titles;
  for (auto* tile : view.tiles()) titles.push_back((tile->item().isSponsored ? "*" : "") + tile->item().shortcut.title);
  return titles;
}

struct SponsoredHomeTest : ::testing::Test, TalvoHomeViewOwner {
  testsupport::TestResolver resolver{{"ads.example.com", "brand.example.org"}};
  LoopbackServer server;
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  std::vector<std::string> opened;
  std::unique_ptr<HomeSponsoredShortcutStore> store;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<TalvoHomeView> view;

  void SetUp() override {
    auto landing = LoopbackResponse::html("<title>Brand Landing</title>");
    server.handle("/landing", landing);
    server.handle("/abcd/", LoopbackResponse::text(R"({"ads": [{"name": "Ad One", "url": "https://one.example.com/"},
        {"url": ")" + server.httpsURL("/landing", "brand.example.org") +
                                                   R"("}], "cache_ttl": 3600})"));
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 700);
  }
  void TearDown() override {
    if (window) window->unset_child();
    view.reset();
    store.reset();
    window.reset();
  }

  // A new store and home page on the same defaults, as after a restart.
  void openShortcut(const std::string& text) override { opened.push_back(text); }
  std::string languageTag() override { return "en"; }

  void start() {
    window->unset_child();
    view.reset();
    const std::string service = "ads.example.com:" + std::to_string(server.port(LoopbackServer::Scheme::https));
    store = HomeSponsoredShortcutStore::withService({service, "talvo.example.org"}, &defaults,
                                                    LoopbackServer::tlsDatabase());
    view = std::make_unique<TalvoHomeView>(
        *this, TalvoHomeViewInputs{.defaults = &defaults, .iconServices = quietIcons(), .sponsoredStore = store.get()});
    window->set_child(*view);
    window->present();
  }
};

TEST_F(SponsoredHomeTest, TwoSponsoredTilesFollowTheFirstTileAndSurviveARestart) {
  start();
  TALVO_WAIT_UNTIL(view->tiles().size() > 2 && view->tiles()[1]->item().isSponsored);
  const auto shown = tileTitles(*view);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[1], "*Ad One");
  EXPECT_EQ(shown[2], "*Brand Landing");
  EXPECT_FALSE(view->tiles()[0]->item().isSponsored);
  EXPECT_EQ(server.requestCount("/abcd/"), 1u);
  EXPECT_EQ(server.requests().front().header("Accept-Language"), "en");

  // A click on the tile opens the advertised address.
  g_signal_emit_by_name(view->tiles()[1]->gobj(), "clicked");
  EXPECT_EQ(opened, std::vector<std::string>{"https://one.example.com/"});

  // The service now fails, but the kept answer has not expired: shown at once.
  server.handle("/abcd/", LoopbackResponse::withStatus(500));
  start();
  EXPECT_EQ(tileTitles(*view), shown);
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(server.requestCount("/abcd/"), 1u);
}

TEST_F(SponsoredHomeTest, ADeletedSponsoredTileStaysHidden) {
  start();
  TALVO_WAIT_UNTIL(view->tiles().size() > 2 && view->tiles()[1]->item().isSponsored);
  auto* tile = view->tiles()[1];
  tile->requestActions();
  ASSERT_TRUE(view->contextPresentation());
  view->performContextAction(ShortcutContextAction::del);
  TALVO_WAIT_UNTIL(view->tiles()[1]->item().shortcut.title == "Brand Landing");
  start();
  EXPECT_EQ(view->tiles()[1]->item().shortcut.title, "Brand Landing");
  for (auto* shownTile : view->tiles()) EXPECT_NE(shownTile->item().shortcut.title, "Ad One");
}

} // namespace
