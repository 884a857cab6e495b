#include "support/ShownWebPage.h"
#include "MenuBarFixture.h"

namespace {

using namespace pagetest;

TEST_F(MenuBarTest, PageCommandsFollowThePageWhileItLoads) {
  testsupport::LoopbackServer server;
  server.handle("/fast", testsupport::LoopbackResponse::html("<p>one</p>"));
  // Unanswered until the test has stopped it.
  server.handle("/slow", testsupport::LoopbackResponse::never());
  pagetest::ShownPage shown;
  ASSERT_TRUE(shown.loadAndWait(server.url("/fast")));

  publish(context(shown.page.get()));
  const auto bar = DesktopMenuBar("").menuModel();
  EXPECT_EQ(labels(submenuTitled(bar, "desktop.menu.view")).size(), 9u); // with Home and Fullscreen
  EXPECT_EQ(labels(submenuTitled(bar, "desktop.pageTools")).size(), 11u);
  EXPECT_TRUE(enabled("desktop-reload"));
  EXPECT_TRUE(enabled("desktop-find"));
  EXPECT_FALSE(enabled("desktop-back"));
  EXPECT_FALSE(enabled("desktop-stop"));

  // No new context is published from here on: the items follow the page.
  shown.page->load(foundation::URL::parse(server.url("/slow")).value());
  TALVO_WAIT_UNTIL(enabled("desktop-stop"));
  group->activate_action("desktop-stop");
  TALVO_WAIT_UNTIL(!shown.page->isLoading());
  EXPECT_FALSE(enabled("desktop-stop"));

  server.handle("/slow", testsupport::LoopbackResponse::html("<p>two</p>"));
  ASSERT_TRUE(shown.loadAndWait(server.url("/slow")));
  TALVO_WAIT_UNTIL(enabled("desktop-back"));
}
} // namespace
