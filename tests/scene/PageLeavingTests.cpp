// A page that asks before it is left, in the real program with real keys
// through the X server: Ctrl+W and Ctrl+Q put the browser's own question, Stay
// keeps the tab (and the program) with what was typed, Leave lets it go; a page
// without a handler closes at once, and a hung page never holds a close.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <functional>
#include <string>

#include "app/scene/TalvoBrowserApp.h"
#include "app/scene/TalvoBrowserWindow.h"
#include "app/scene/WindowSceneList.h"
#include "language/AppLanguage.h"
#include "nembra/WebPageModel.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/SettingsReset.h"
#include "support/TempTalvoHome.h"
#include "support/WebProcesses.h"
#include "support/Xdotool.h"
#include "window/BrowserPageLeaving.h"
#include "window/BrowserRootView.h"

// Last: the X headers' macros would clash with the project's names.
#include <gdk/x11/gdkx.h>

namespace {

using testsupport::LoopbackResponse;

// The page's own text for its question, which the browser never shows.
constexpr const char* asksBeforeLeaving =
    "<script>addEventListener('beforeunload', (event) => { event.preventDefault(); event.returnValue = 'x'; });"
    "</script>";

struct PageLeavingTest : ::testing::Test {
  testsupport::TempTalvoHome home;
  testsupport::LoopbackServer server;
  Glib::RefPtr<TalvoBrowserApp> app;

  void SetUp() override {
    g_setenv("LANGUAGE", "", TRUE);
    g_setenv("LC_ALL", "en_US.UTF-8", TRUE); // no consent page in front of the browser
    runtime::UserDefaults::resetStandard();
    server.handle("/form", LoopbackResponse::html(std::string("<title>Form</title><textarea id=t></textarea>") +
                                                  asksBeforeLeaving));
    server.handle("/plain", LoopbackResponse::html("<title>Plain</title><textarea id=t></textarea>"));
    // Asks before it is left, and stops answering once something is typed.
    server.handle("/hang", LoopbackResponse::html(
                               std::string("<title>Hung</title><textarea id=t></textarea>") + asksBeforeLeaving +
                               "<script>t.addEventListener('input', () => setTimeout(() => { for (;;) {} }, 0));"
                               "</script>"));
    static int starts = 0;
    app = TalvoBrowserApp::create("org.talvobrowser.TalvoBrowser.PageLeaving" + std::to_string(++starts));
    ASSERT_TRUE(app->register_application());
    app->activate();
    TALVO_WAIT_UNTIL(app->browserWindows().size() == 1 && root().sceneSnapshots().hasRestoredScene());
    TALVO_WAIT_UNTIL(window().get_mapped());
    ASSERT_TRUE(testsupport::waitForPaintedFrame(window()));
  }
  void TearDown() override {
    // Whatever still asks is left.
    for (auto* open : app->browserWindows()) open->close();
    EXPECT_TRUE(testsupport::spinUntil([&] {
      if (auto* asking = question()) testsupport::namedButton(*asking, leaveButton).activate();
      return app->get_windows().empty();
    }));
    app.reset();
    g_unsetenv("LC_ALL");
    testsupport::resetSettingsOnceClosedWindowsAreGone();
  }

  static constexpr std::string_view stayButton = "leavePage.question.cancel";
  static constexpr std::string_view leaveButton = "leavePage.question.confirm";

  TalvoBrowserWindow& window() { return *app->browserWindows().front(); }
  BrowserRootView& root() { return *window().sceneView().rootView(); }
  WorkspaceTabs& tabs() { return root().workspace().tabs(); }
  std::size_t tabCount() { return tabs().session().tabs().size(); }
  bool hasTab(const foundation::UUID& id) { return tabs().session().tab(id).has_value(); }

  // The question shown now, if any.
  static Gtk::MessageDialog* question() {
    for (auto* shown : Gtk::Window::list_toplevels())
      if (shown->get_name() == BrowserPageLeaving::questionName && shown->get_visible())
        return dynamic_cast<Gtk::MessageDialog*>(shown);
    return nullptr;
  }
  static void expectTheBrowsersOwnWords(Gtk::MessageDialog& asking, const std::string& page) {
    EXPECT_EQ(asking.property_text().get_value().raw(), AppLanguage::localized("web.leavePage.title"));
    EXPECT_EQ(asking.property_secondary_text().get_value().raw(),
              AppLanguage::localized("web.leavePage.message", page));
    EXPECT_EQ(testsupport::namedButton(asking, stayButton).get_label().raw(),
              AppLanguage::localized("web.leavePage.stay"));
    EXPECT_EQ(testsupport::namedButton(asking, leaveButton).get_label().raw(),
              AppLanguage::localized("web.leavePage.leave"));
  }

  static std::string xid(Gtk::Window& shown) {
    return std::to_string(gdk_x11_surface_get_xid(shown.get_surface()->gobj()));
  }
  void press(const std::string& key) { ASSERT_TRUE(testsupport::xdotool({"key", key})); }
  // Escape on the question, as a person answers it from the keyboard.
  void stayByKey(Gtk::MessageDialog& asking) {
    ASSERT_TRUE(testsupport::xdotool({"windowfocus", "--sync", xid(asking)}));
    TALVO_WAIT_UNTIL(asking.is_active());
    press("Escape");
  }

  std::string typed() {
    auto answer = std::make_shared<std::optional<std::optional<nlohmann::json>>>();
    tabs().selectedPage()->scripts().evaluateScript(
        "return document.getElementById('t').value;", nlohmann::json::object(),
        [answer](std::optional<nlohmann::json> value) { *answer = std::move(value); });
    testsupport::spinUntil([&] { return answer->has_value(); });
    const auto& value = answer->value_or(std::nullopt);
    return value && value->is_string() ? value->get<std::string>() : std::string();
  }

  // A new tab on the page, with text typed into its field through the X server.
  foundation::UUID openAndType(const std::string& path, const std::string& text) {
    root().tabs().newTab();
    root().address().setAddressText(server.url(path));
    root().address().submitAddress();
    auto* page = tabs().selectedPage();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return page->currentURL() && page->currentURL()->string() == server.url(path) && !page->isLoading(); }));
    EXPECT_TRUE(testsupport::xdotool({"windowfocus", "--sync", xid(window())}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return window().is_active(); }));
    page->scripts().evaluateScript("document.getElementById('t').focus(); return true;", nlohmann::json::object(),
                                   [](auto) {});
    gtk_widget_grab_focus(GTK_WIDGET(page->webView()));
    EXPECT_TRUE(testsupport::xdotool({"type", text}));
    if (path != "/hang") {
      EXPECT_TRUE(testsupport::spinUntil([&] { return typed() == text; }));
    }
    return tabs().selectedTab()->id;
  }
};

// Ctrl+W asks; Stay keeps the tab with its text, Leave closes it. Following a
// link asks the same question.
TEST_F(PageLeavingTest, ClosingATabThatAsksPutsTheBrowsersQuestion) {
  const auto tab = openAndType("/form", "hello");
  const auto tabsBefore = tabCount();

  press("ctrl+w");
  TALVO_WAIT_UNTIL(question());
  expectTheBrowsersOwnWords(*question(), "Form");
  stayByKey(*question());
  TALVO_WAIT_UNTIL(!question());
  testsupport::spinFor(std::chrono::milliseconds(200)); // nothing closes after all
  EXPECT_TRUE(hasTab(tab));
  EXPECT_EQ(tabCount(), tabsBefore);
  EXPECT_EQ(typed(), "hello");

  // A link followed asks in the same words.
  tabs().selectedPage()->scripts().evaluateScript("location.href = '/plain'; return true;", nlohmann::json::object(),
                                                  [](auto) {});
  TALVO_WAIT_UNTIL(question());
  expectTheBrowsersOwnWords(*question(), "Form");
  testsupport::namedButton(*question(), stayButton).activate();
  TALVO_WAIT_UNTIL(!question());
  EXPECT_EQ(typed(), "hello");

  // A page slow to answer (its process held for a moment) still asks: the
  // engine's own close, which comes first, is not taken for its answer.
  const auto processes = testsupport::webProcesses();
  for (const auto& process : processes) ::kill(process.first, SIGSTOP);
  press("ctrl+w");
  testsupport::spinFor(std::chrono::seconds(1)); // nothing closes meanwhile
  const bool closedWhileHeld = !hasTab(tab);
  for (const auto& process : processes) ::kill(process.first, SIGCONT);
  EXPECT_FALSE(closedWhileHeld);
  TALVO_WAIT_UNTIL(question() || !hasTab(tab));
  ASSERT_TRUE(question());
  testsupport::namedButton(*question(), leaveButton).activate();
  TALVO_WAIT_UNTIL(!hasTab(tab));
  EXPECT_EQ(tabCount(), tabsBefore - 1);
}

// Neither a page without a handler nor a hung one (a handler it never gets to
// run) holds Ctrl+W: both close without a question.
TEST_F(PageLeavingTest, APageWithoutAHandlerOrAHungOneClosesWithoutAQuestion) {
  for (const char* path : {"/plain", "/hang"}) {
    SCOPED_TRACE(path);
    const auto tab = openAndType(path, "hi");
    press("ctrl+w");
    bool asked = false;
    TALVO_WAIT_UNTIL((asked = asked || question(), !hasTab(tab)));
    EXPECT_FALSE(asked);
  }
}

// Ctrl+Q and the window's close ask each page that asks, in turn: Stay on
// any keeps the program and every tab; Leave on all ends it.
TEST_F(PageLeavingTest, QuittingAsksEachPageInTurnAndStayKeepsTheProgram) {
  struct Case {
    const char* name;
    std::function<void()> quit;
  };
  const Case cases[] = {
      {"Ctrl+Q", [this] { press("ctrl+q"); }},
      {"the window's close", [this] { window().close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openAndType("/form", "one");
    openAndType("/plain", "two");
    const auto tabsBefore = tabCount();

    c.quit();
    TALVO_WAIT_UNTIL(question());
    // The page asking is the page seen.
    EXPECT_EQ(tabs().selectedTab()->title, "Form");
    stayByKey(*question());
    TALVO_WAIT_UNTIL(!question());
    testsupport::spinFor(std::chrono::milliseconds(200)); // nothing quits after all
    ASSERT_EQ(app->browserWindows().size(), 1u);
    EXPECT_EQ(tabCount(), tabsBefore);
    EXPECT_EQ(typed(), "one");
  }

  // Each page that asks (one from each case above and a third) is asked, one
  // after the other, and the program ends once every one lets go.
  openAndType("/form", "three");
  press("ctrl+q");
  int asked = 0;
  for (;;) {
    TALVO_WAIT_UNTIL(question() || app->get_windows().empty());
    auto* asking = question();
    if (!asking) break;
    ++asked;
    testsupport::namedButton(*asking, leaveButton).activate();
    TALVO_WAIT_UNTIL(question() != asking || app->get_windows().empty());
  }
  EXPECT_EQ(asked, 3);
}

} // namespace
