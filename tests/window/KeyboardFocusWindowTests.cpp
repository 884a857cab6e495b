// Where the keys go in a real window: Tab through the toolbar, Ctrl+L, Escape.
#include <gtest/gtest.h>

#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "nembra/WebPageModel.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

struct KeyboardFocusWindowTest : ::testing::Test {
  testsupport::LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/form", testsupport::LoopbackResponse::html("<title>Form</title><a href=/x>x</a><input id=q>"));
    // A scene of each test's own: a shared one restores the last test's tab, whose server is gone.
    shown = std::make_unique<testsupport::ShownRootView>(
        std::string("keyboard-focus-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TALVO_WAIT_UNTIL(root().sceneSnapshots().hasRestoredScene());
  }
  void open(const std::string& path) {
    const auto address = server.url(path);
    root().address().setAddressText(address);
    root().address().submitAddress();
    const auto page = [&] { return root().workspace().tabs().selectedPage(); };
    TALVO_WAIT_UNTIL(page() && page()->currentURL() && page()->currentURL()->string() == address &&
                     !page()->isLoading());
  }
  void TearDown() override { shown.reset(); }

  BrowserRootView& root() { return *shown->root; }
  GtkWidget* focus() { return gtk_root_get_focus(GTK_ROOT(shown->window->gobj())); }
  // The path of widget names from the window down, for failure messages.
  static std::string path(GtkWidget* widget) {
    std::vector<std::string> names;
    for (auto* w = widget; w; w = gtk_widget_get_parent(w)) names.emplace_back(G_OBJECT_TYPE_NAME(w));
    std::string text;
    for (auto name = names.rbegin(); name != names.rend(); ++name) text.append(*name).append(" > ");
    return text;
  }
  // A person can see where the keys are: drawn, with room, and inside the window.
  bool isSeen(GtkWidget* widget) {
    if (!widget || !gtk_widget_is_drawable(widget)) return false;
    if (gtk_widget_get_width(widget) <= 0 || gtk_widget_get_height(widget) <= 0) return false;
    for (auto* w = widget; w; w = gtk_widget_get_parent(w))
      if (gtk_widget_get_opacity(w) == 0) return false;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget, GTK_WIDGET(shown->window->gobj()), &bounds)) return false;
    return bounds.size.width > 0 && bounds.origin.x + bounds.size.width > 0 &&
           bounds.origin.x < shown->window->get_width() && bounds.origin.y < shown->window->get_height();
  }
  // What the Tab key does in a GTK window.
  void pressTab(GtkDirectionType direction = GTK_DIR_TAB_FORWARD) {
    g_signal_emit_by_name(shown->window->gobj(), "move-focus", direction);
  }
};

TEST_F(KeyboardFocusWindowTest, TabFromTheLastToolbarControlNeverLandsOutOfSight) {
  open("/form");
  auto& settings = testsupport::namedButton(root().desktopToolbar(), "desktop.settings");
  TALVO_WAIT_UNTIL(settings.get_mapped() && settings.get_width() > 0);
  // Round the window twice from the last control: every stop is one a person can see.
  settings.grab_focus();
  ASSERT_EQ(focus(), GTK_WIDGET(settings.gobj()));
  for (int stop = 0; stop < 40; ++stop) {
    pressTab();
    EXPECT_TRUE(isSeen(focus())) << "stop " << stop << ": " << (focus() ? path(focus()) : "none");
  }
}

TEST_F(KeyboardFocusWindowTest, CtrlLFromThePageTakesTheAddressFieldAtOnce) {
  open("/form");
  auto* web = GTK_WIDGET(root().workspace().tabs().selectedPage()->webView());
  gtk_widget_grab_focus(web);
  TALVO_WAIT_UNTIL(gtk_widget_has_focus(web));
  root().commands().activate(BrowserWindowCommand::focusAddress);
  auto& field = root().desktopToolbar().addressField();
  TALVO_WAIT_UNTIL(field.holdsFocus());
}

} // namespace
