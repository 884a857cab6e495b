// The window's on-screen controller over a real page: the View menu's command
// through its action, the J button reaching a loopback game page, the layer
// letting clicks through beside the controller, and the window's reactions
// (tab change, tab overview, address entry, the page's address, the end of
// private browsing).
#include "window/BrowserRootView.h"

#include "chrome/menu/DesktopCommandFocus.h"
#include "chrome/menu/DesktopMenuBar.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "web/WebPageView.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;
using Event = VirtualControllerOverlayEvent;

// Logs every key event of the page into #log, "<type> <code> <key> <trusted>" a line
// (the controller dispatches DOM events, which are never trusted).
const char* gamePage = R"html(<html><head><title>game</title><script>
for (const type of ['keydown', 'keyup'])
  window.addEventListener(type, (e) => {
    document.getElementById('log').textContent += [e.type, e.code, e.key, e.isTrusted].join(' ') + '\n';
  });
</script></head><body><pre id='log'></pre></body></html>)html";

class VirtualControllerWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/game/index.html", LoopbackResponse::html(gamePage));
    server.handle("/other/index.html", LoopbackResponse::html("<title>other</title><p>other</p>"));
    shown = std::make_unique<testsupport::ShownRootView>(
        std::string("virtual-controller-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TALVO_WAIT_UNTIL(root().sceneSnapshots().hasRestoredScene());
  }
  void TearDown() override { shown.reset(); }

  BrowserRootView& root() { return *shown->root; }
  BrowserWorkspace& workspace() { return shown->workspace(); }
  VirtualControllerSessionModel& model() { return root().screens().virtualController().model(); }

  bool open(const std::string& path) {
    root().address().setAddressText(server.url(path));
    root().address().submitAddress();
    return testsupport::spinUntil([&] {
      auto* page = workspace().tabs().selectedPage();
      return page && page->currentURL() && page->currentURL()->string() == server.url(path) &&
             !page->isLoading();
    });
  }
  std::optional<nlohmann::json> evaluate(const std::string& body) {
    auto* page = workspace().tabs().selectedPage();
    if (!page) return std::nullopt;
    bool done = false;
    std::optional<nlohmann::json> result;
    page->scripts().evaluateScript(body, nlohmann::json::object(), [&](std::optional<nlohmann::json> value) {
      result = std::move(value);
      done = true;
    });
    testsupport::spinUntil([&] { return done; });
    return result;
  }
  std::string log() {
    const auto text = evaluate("return document.getElementById('log').textContent;");
    return text && text->is_string() ? text->get<std::string>() : std::string();
  }
  // Other suites' windows may take the focus and blur the page, which ends
  // the session; a focus event in the page brings input back.
  bool sessionReady() {
    return testsupport::spinUntil([&] {
      if (model().configuration().isEnabled && model().webRoad().status() && model().webRoad().status()->isReady())
        return true;
      evaluate("window.dispatchEvent(new Event('focus')); return true;");
      return false;
    });
  }
  // The View menu's command as the menu bar runs it: the key window's published context.
  Glib::RefPtr<Gio::SimpleAction> menuAction() {
    DesktopCommandFocus::shared().setKeyWindow(shown->window.get());
    actions.refresh();
    return actions.action(DesktopMenuCommand::onScreenController);
  }
  bool menuShowsController() {
    auto action = menuAction();
    bool state = false;
    action->get_state(state);
    return state;
  }

  testsupport::LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;
  Glib::RefPtr<Gio::SimpleActionGroup> group = Gio::SimpleActionGroup::create();
  DesktopMenuBarCommands actions{*group, {}};
};

TEST_F(VirtualControllerWindowTest, TheViewMenuCommandShowsTheControllerAndItsJButtonReachesThePage) {
  // The home page shows no web page: the command is off.
  EXPECT_FALSE(menuAction()->get_enabled());
  ASSERT_TRUE(open("/game/index.html"));
  auto action = menuAction();
  ASSERT_TRUE(action->get_enabled());
  EXPECT_FALSE(menuShowsController());
  EXPECT_EQ(model().webRoad().bridge(), workspace().tabs().selectedPage()->controllerInputBridge());

  action->change_state(Glib::Variant<bool>::create(true));
  EXPECT_TRUE(model().configuration().isVisible);
  EXPECT_TRUE(menuShowsController());
  ASSERT_TRUE(sessionReady());
  model().handle({Event::ButtonChanged{"j", "button/1", true}});
  model().handle({Event::ButtonChanged{"j", "button/1", false}});
  EXPECT_TRUE(testsupport::spinUntil([&] {
    const auto text = log();
    return text.find("keydown KeyJ j false\n") != std::string::npos && text.find("keyup KeyJ j false\n") != std::string::npos;
  })) << log();

  menuAction()->change_state(Glib::Variant<bool>::create(false));
  EXPECT_FALSE(model().configuration().isVisible);
  EXPECT_FALSE(menuShowsController());
}

TEST_F(VirtualControllerWindowTest, TheControllersWidgetLiesOverThePageAndLetsClicksBesideItThrough) {
  Gtk::Button* built = nullptr;
  root().screens().virtualController().setOverlayFactory([&](VirtualControllerSessionModel&) {
    auto button = std::make_unique<Gtk::Button>("J");
    button->set_name("test.controllerButton");
    button->set_halign(Gtk::Align::START);
    button->set_valign(Gtk::Align::START);
    built = button.get();
    return button;
  });
  ASSERT_TRUE(open("/game/index.html"));
  EXPECT_FALSE(built) << "nothing is built while the controller is hidden";
  menuAction()->activate();
  ASSERT_TRUE(built);
  EXPECT_EQ(testsupport::findWidget(root().screens().virtualController().layer(), "test.controllerButton"), built);
  TALVO_WAIT_UNTIL(built->get_mapped() && built->get_width() > 0);

  auto* pageView = root().pageArea().shownPageView();
  ASSERT_TRUE(pageView);
  auto& layer = root().screens().virtualController().layer();
  double x = 0, y = 0;
  // On the button: the button. Beside it, in the middle of the page: the page, never the layer.
  ASSERT_TRUE(built->translate_coordinates(*shown->window, 2, 2, x, y));
  auto* picked = shown->window->pick(x, y);
  ASSERT_TRUE(picked);
  EXPECT_TRUE(picked == built || picked->is_ancestor(*built));
  ASSERT_TRUE(layer.translate_coordinates(*shown->window, layer.get_width() / 2.0, layer.get_height() / 2.0, x, y));
  picked = shown->window->pick(x, y);
  ASSERT_TRUE(picked);
  EXPECT_TRUE(picked == pageView || picked->is_ancestor(*pageView));

  // The tab overview hides the controller, and closing it leaves it hidden.
  root().updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::tabs); });
  EXPECT_FALSE(model().configuration().isVisible);
  EXPECT_FALSE(built->get_visible());
  root().closeTabOverview();
  EXPECT_FALSE(model().configuration().isVisible);

  // Address entry hides it too.
  menuAction()->activate();
  EXPECT_TRUE(built->get_visible());
  root().address().beginAddressInput();
  EXPECT_FALSE(model().configuration().isVisible);
  EXPECT_FALSE(built->get_visible());
  root().address().dismissAddressInput();
}

TEST_F(VirtualControllerWindowTest, ATabChangeHidesAndRebindsAndThePagesAddressReachesTheModel) {
  ASSERT_TRUE(open("/game/index.html"));
  const auto firstTab = workspace().tabs().selectedTab()->id;
  menuAction()->activate();
  ASSERT_TRUE(model().configuration().isVisible);
  ASSERT_TRUE(model().pageMatchContext());
  EXPECT_EQ(model().pageMatchContext()->pathPrefix, "/game/index.html");

  ASSERT_TRUE(open("/other/index.html"));
  ASSERT_TRUE(model().pageMatchContext());
  EXPECT_EQ(model().pageMatchContext()->pathPrefix, "/other/index.html");
  EXPECT_EQ(model().selectedPageID(), firstTab.uuidString());

  root().tabs().newTab();
  root().address().dismissAddressInput();
  ASSERT_TRUE(open("/game/index.html"));
  const auto secondTab = workspace().tabs().selectedTab()->id;
  ASSERT_NE(secondTab, firstTab);
  EXPECT_FALSE(model().configuration().isVisible);
  EXPECT_EQ(model().selectedPageID(), secondTab.uuidString());
  EXPECT_EQ(model().webRoad().bridge(), workspace().tabs().selectedPage()->controllerInputBridge());

  // Back to the first tab: bound to its page again.
  root().tabs().selectTab(firstTab);
  TALVO_WAIT_UNTIL(workspace().tabs().selectedPage() &&
                   model().webRoad().bridge() == workspace().tabs().selectedPage()->controllerInputBridge());
  EXPECT_EQ(model().selectedPageID(), firstTab.uuidString());
}

TEST_F(VirtualControllerWindowTest, ClosingTheLastPrivateTabForgetsThePrivateOpacity) {
  constexpr double privateChoice = 0.9;
  root().tabs().togglePrivateBrowsing();
  root().address().dismissAddressInput();
  ASSERT_TRUE(open("/game/index.html"));
  ASSERT_TRUE(model().isPrivate());
  model().opacityEditing().setOpacity(privateChoice);
  EXPECT_DOUBLE_EQ(model().configuration().opacity, privateChoice);

  // A second private tab keeps it while the first lives on.
  root().tabs().togglePrivateBrowsing();
  root().tabs().togglePrivateBrowsing();
  root().address().dismissAddressInput();
  ASSERT_TRUE(open("/game/index.html"));
  ASSERT_TRUE(model().isPrivate());
  EXPECT_DOUBLE_EQ(model().configuration().opacity, privateChoice);

  std::vector<foundation::UUID> privateTabs;
  for (const auto& tab : workspace().tabs().session().tabs())
    if (tab.privacy == ostrel::TabPrivacy::privateBrowsing) privateTabs.push_back(tab.id);
  ASSERT_GE(privateTabs.size(), 2u);
  for (const auto& id : privateTabs) root().tabs().closeTab(id);
  root().tabs().togglePrivateBrowsing();
  root().address().dismissAddressInput();
  ASSERT_TRUE(open("/game/index.html"));
  ASSERT_TRUE(model().isPrivate());
  EXPECT_DOUBLE_EQ(model().configuration().opacity, VirtualControllerOpacityEditing::defaultOpacity);
}

} // namespace
