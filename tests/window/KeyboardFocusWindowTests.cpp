// Where the keys go in a real window: Tab through the toolbar, Ctrl+L, and the
// addresses typed straight after Ctrl+T, sent through the X server.
#include <gtest/gtest.h>

#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "nembra/WebPageModel.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/WindowMenuKeys.h"
#include "support/Xdotool.h"
#include "web/WebPageView.h"
#include "window/SceneSnapshotKeeper.h"

#include <set>

// Last: the X headers' macros would clash with the project's names.
#include <gdk/x11/gdkx.h>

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
  // The key that types a character of an address.
  static std::string keyName(char c) {
    switch (c) {
    case ':': return "colon";
    case '/': return "slash";
    case '.': return "period";
    default: return std::string(1, c);
    }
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

// Ctrl+T (or Ctrl+L, F6) and an address typed at once, many times over, with
// many tabs open: every key reaches the address field in order, so each new tab
// loads exactly its address and no fragment is ever searched.
TEST_F(KeyboardFocusWindowTest, AddressesTypedRightAfterTheAddressKeysAllLoadExactly) {
  testsupport::WindowMenuKeys keys(*shown->window);
  open("/form");
  const auto formTab = root().workspace().tabs().selectedTab()->id;
  constexpr int openTabs = 40;
  for (int tab = 0; tab < openTabs; ++tab) root().workspace().tabs().addTab(ostrel::TabPrivacy::standard, false);
  // The keys start on the page, as after reading it.
  root().workspace().tabs().selectTab(formTab);
  auto* formPage = root().workspace().tabs().selectedPage();
  TALVO_WAIT_UNTIL(root().pageArea().shownPageView() && &root().pageArea().shownPageView()->page() == formPage);
  std::vector<std::string> typed, paths, words;
  constexpr int newTabs = 24;
  // The key that asks for the field, then the address, as fast as xdotool types.
  const char* askers[] = {"ctrl+t", "ctrl+t", "ctrl+l", "F6"};
  for (int tab = 0; tab < newTabs; ++tab) {
    const auto& path = paths.emplace_back("/t/" + std::to_string(tab) + ".html");
    server.handle(path, testsupport::LoopbackResponse::html("<title>" + std::to_string(tab) + "</title>"));
    typed.push_back(server.url(path));
    const char* asker = askers[tab % std::size(askers)];
    // Ctrl+L and F6 take a tab of their own first, so every address stays on a tab.
    if (std::string(asker) != "ctrl+t") words.push_back("ctrl+t");
    words.push_back(asker);
    for (const char c : typed.back()) words.push_back(keyName(c));
    words.push_back("Return");
  }
  const auto xid = std::to_string(gdk_x11_surface_get_xid(shown->window->get_surface()->gobj()));
  ASSERT_TRUE(testsupport::xdotool({"windowfocus", "--sync", xid}));
  TALVO_WAIT_UNTIL(shown->window->is_active());
  gtk_widget_grab_focus(GTK_WIDGET(formPage->webView()));
  TALVO_WAIT_UNTIL(gtk_widget_has_focus(GTK_WIDGET(formPage->webView())));
  // One "key" command for everything: xdotool sends the whole queue at once.
  words.insert(words.begin(), {"key", "--delay", "0"});
  ASSERT_TRUE(testsupport::xdotool(words));

  const auto& tabs = root().workspace().tabs();
  const auto addresses = [&] {
    std::vector<std::string> shown;
    for (const auto& tab : tabs.session().tabs())
      if (tab.url) shown.push_back(tab.url->string());
    return shown;
  };
  const std::string form = server.url("/form");
  const auto loaded = [&] {
    std::set<std::string> others;
    for (const auto& address : addresses())
      if (address != form) others.insert(address);
    return others;
  };
  // Each exactly as typed: nothing cut, nothing searched.
  testsupport::spinUntil([&] { return loaded() == std::set<std::string>(typed.begin(), typed.end()); });
  EXPECT_EQ(loaded(), std::set<std::string>(typed.begin(), typed.end()));
  EXPECT_EQ(tabs.session().tabs().size(), std::size_t(1 + openTabs + newTabs));
  TALVO_WAIT_UNTIL(std::ranges::all_of(paths, [&](const std::string& path) {
    return std::ranges::any_of(server.requests(), [&](const auto& request) { return request.path == path; });
  }));
}

} // namespace
