#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "web/find/TalvoFindInPageBar.h"

namespace {

struct FindBarTest : ::testing::Test {
  testsupport::LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<nembra::WebPageModel> page;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<nembra::WebViewContainer> container;
  std::unique_ptr<TalvoFindInPageBar> bar;
  std::unique_ptr<Gtk::Box> column;
  int dismissed = 0;

  void SetUp() override {
    server.handle("/words", testsupport::LoopbackResponse::html(
                                "<p>lantern one</p><p>a lantern two</p><p>the last lantern</p>"));
    server.handle("/other", testsupport::LoopbackResponse::html("<p>nothing here</p>"));
    page = std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, false);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(800, 600);
    container = std::make_unique<nembra::WebViewContainer>(*page, 0);
    container->set_vexpand(true);
    bar = std::make_unique<TalvoFindInPageBar>(*page, "", [this] { ++dismissed; });
    column = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->append(*bar);
    column->append(*container);
    window->set_child(*column);
    window->present();
    load("/words");
  }
  void TearDown() override {
    column->remove(*bar);
    bar.reset();
    window->unset_child();
    column.reset();
    container.reset();
    page.reset();
    window.reset();
  }

  void load(const std::string& path) {
    page->load(foundation::URL::parse(server.url(path)).value());
    ASSERT_TRUE(testsupport::spinUntil([&] {
      return page->currentURL() && page->currentURL()->string() == server.url(path) && !page->isLoading();
    }));
  }
  std::string counter() const { return TalvoFindInPageBar::counterText(bar->session().currentMatch(), bar->session().totalMatches()); }
};

TEST_F(FindBarTest, CountsStepsWithReturnAndShiftReturnAndClosesWithEscape) {
  EXPECT_EQ(counter(), "0/0");
  EXPECT_FALSE(bar->session().canNavigate());
  TALVO_WAIT_UNTIL(bar->queryField().holdsFocus());

  bar->queryField().set_text("lantern");
  TALVO_WAIT_UNTIL(counter() == "1/3");
  bar->queryField().submit(false); // Return
  TALVO_WAIT_UNTIL(counter() == "2/3");
  bar->queryField().submit(false);
  bar->queryField().submit(false); // pressed before the answer came: played out after it
  TALVO_WAIT_UNTIL(counter() == "1/3" && !bar->session().isRequestPending());
  bar->queryField().submit(true); // Shift+Return
  TALVO_WAIT_UNTIL(counter() == "3/3");
  EXPECT_TRUE(bar->queryField().holdsFocus());

  bar->queryField().set_text("zeppelin");
  TALVO_WAIT_UNTIL(!bar->session().isRequestPending());
  EXPECT_EQ(counter(), "0/0");
  EXPECT_FALSE(bar->session().canNavigate());

  bar->queryField().cancel(); // Escape
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(bar->queryField().get_text(), "");
  EXPECT_EQ(counter(), "0/0");
}

TEST_F(FindBarTest, NavigationResetsTheSearchButKeepsTheBar) {
  bar->queryField().set_text("lantern");
  TALVO_WAIT_UNTIL(counter() == "1/3");
  load("/other");
  EXPECT_EQ(bar->queryField().get_text(), "");
  EXPECT_EQ(counter(), "0/0");
  EXPECT_EQ(dismissed, 0);

  bar->queryField().set_text("lantern"); // not on this page
  TALVO_WAIT_UNTIL(!bar->session().isRequestPending());
  EXPECT_EQ(counter(), "0/0");
}

} // namespace
