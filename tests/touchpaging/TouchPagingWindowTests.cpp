#include "window/BrowserRootView.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/Shortcuts.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/touchpaging/TalvoTouchPagingView.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "web/WebPageView.h"
#include "web/touchpaging/WebTouchPagingSettings.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedButton;

// A tall page with a link filling the bottom-right corner.
constexpr const char* tallPage =
    "<title>Tall</title><style>body{margin:0;height:6000px}"
    "#corner{position:fixed;right:0;bottom:0;width:160px;height:120px;display:block}</style>"
    "<a id=corner href=/other>corner</a>";

struct ShownWindow : testsupport::ShownRootView {
  explicit ShownWindow(const std::string& scene) : ShownRootView(scene, {900, 700}) {}
};

// The page's vertical scroll position once it has stopped moving.
double settledScrollY(nembra::WebPageModel& page) {
  std::optional<double> last;
  for (int round = 0; round < 200; ++round) {
    std::optional<double> now;
    page.scripts().evaluateScript(
        "return window.scrollY;", nlohmann::json::object(),
        [&](std::optional<nlohmann::json> value) { now = value && value->is_number() ? value->get<double>() : -1.0; });
    testsupport::spinUntil([&] { return now.has_value(); });
    if (last && now && *last == *now) return *now;
    last = now;
    testsupport::spinFor(std::chrono::milliseconds(60));
  }
  return last.value_or(-1);
}

// How far one page command scrolls this page.
double pageStep(nembra::WebPageModel& page) {
  std::optional<double> step;
  page.scripts().evaluateScript(
      "return Math.max(40, window.innerHeight - 48);", nlohmann::json::object(),
      [&](std::optional<nlohmann::json> value) { step = value && value->is_number() ? value->get<double>() : -1.0; });
  testsupport::spinUntil([&] { return step.has_value(); });
  return step.value_or(-1);
}

struct TouchPagingWindowTest : ::testing::Test {
  LoopbackServer server;
  void SetUp() override {
    auto& defaults = runtime::UserDefaults::standard();
    defaults.remove(SceneSnapshotKeeper::regularSessionKey);
    defaults.remove(WebTouchPagingSettings::enabledKey);
    defaults.remove(WebTouchPagingSettings::modeKey);
    defaults.remove(WebTouchPagingSettings::directionSwitchedKey);
    server.handle("/tall", LoopbackResponse::html(tallPage));
    server.handle("/other", LoopbackResponse::html("<title>Other</title>"));
  }
  void TearDown() override { SetUp(); }

  WebPageView& open(ShownWindow& shown) {
    [&] { TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene()); }();
    shown.root->address().setAddressText(server.url("/tall"));
    shown.root->address().submitAddress();
    auto* page = shown.root->workspace().tabs().selectedPage();
    testsupport::spinUntil([&] {
      auto* view = shown.root->pageArea().shownPageView();
      return page && page->title() == "Tall" && !page->isLoading() && view && view->get_height() > 300;
    });
    return *shown.root->pageArea().shownPageView();
  }
};

// A click as the gesture reports it: claimed or not, then released.
bool clickRegion(WebTouchPagingBridge& bridge, double x, double y) {
  const bool claimed = bridge.pressBegan(x, y);
  bridge.pressEnded();
  return claimed;
}

TEST_F(TouchPagingWindowTest, ClicksInTheRegionsPageTheRealPageAndTheSwitchExchangesThem) {
  ShownWindow shown("touch-1");
  auto& view = open(shown);
  auto& page = view.page();
  EXPECT_EQ(shown.root->screens().touchPaging().bridge(), nullptr);

  shown.root->screens().touchPaging().toggleTouchPaging();
  EXPECT_TRUE(WebTouchPagingSettings::isEnabled());
  auto* bridge = shown.root->screens().touchPaging().bridge();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(&bridge->pageView(), &view);
  // Switched on: the dashed hint outlines the regions for a moment.
  EXPECT_TRUE(shown.root->screens().touchPaging().isShowingHint());
  EXPECT_TRUE(bridge->isHintShown());
  EXPECT_FALSE(bridge->hintOverlay().get_can_target());
  TALVO_WAIT_UNTIL(!shown.root->screens().touchPaging().isShowingHint());
  EXPECT_FALSE(bridge->isHintShown());

  const double w = view.get_width(), h = view.get_height();
  ASSERT_EQ(settledScrollY(page), 0);
  // Outside the regions nothing is claimed and nothing moves.
  EXPECT_FALSE(clickRegion(*bridge, w / 2, h - 10));
  EXPECT_EQ(settledScrollY(page), 0);
  // Bottom right pages down, bottom left pages up.
  EXPECT_TRUE(clickRegion(*bridge, w - 200 + 60, h - 200));
  // One page is the page's own step; positions are checked as whole steps,
  // waited for, as the page scrolls smoothly.
  const double afterDown = pageStep(page);
  const double afterTwo = 2 * afterDown;
  TALVO_WAIT_UNTIL(settledScrollY(page) == afterDown);
  EXPECT_TRUE(clickRegion(*bridge, w - 200 + 60, h - 200));
  TALVO_WAIT_UNTIL(settledScrollY(page) == afterTwo);
  EXPECT_TRUE(clickRegion(*bridge, 20, h - 20));
  TALVO_WAIT_UNTIL(settledScrollY(page) == afterDown);

  // A press moved away before release does nothing.
  EXPECT_TRUE(bridge->pressBegan(20, h - 20));
  bridge->pressMoved(0, -200);
  bridge->pressEnded();
  EXPECT_DOUBLE_EQ(settledScrollY(page), afterDown);

  // The direction switch is read at every click.
  shown.root->screens().touchPaging().toggleTouchPagingDirection();
  EXPECT_TRUE(WebTouchPagingSettings::isDirectionSwitched());
  EXPECT_TRUE(clickRegion(*bridge, 20, h - 20));
  TALVO_WAIT_UNTIL(settledScrollY(page) == afterTwo);
  shown.root->screens().touchPaging().toggleTouchPagingDirection();
  EXPECT_TRUE(clickRegion(*bridge, 20, h - 20));
  TALVO_WAIT_UNTIL(settledScrollY(page) == afterDown);

  // A long press on an empty spot of the page-up region jumps to the top.
  ASSERT_TRUE(bridge->pressBegan(20, h - 20));
  TALVO_WAIT_UNTIL(!bridge->isPressPending());
  TALVO_WAIT_UNTIL(settledScrollY(page) == 0);
  bridge->pressEnded();
  EXPECT_EQ(settledScrollY(page), 0);

  // On the corner link the window's card shows and no jump follows.
  ASSERT_TRUE(bridge->pressBegan(w - 20, h - 20));
  bridge->pressHeld();
  TALVO_WAIT_UNTIL(shown.root->contextMenu().webContextMenu().has_value());
  bridge->pressEnded();
  EXPECT_EQ(settledScrollY(page), 0);
  shown.root->contextMenu().dismissWebContextMenu();

  // An empty spot of the page-down region jumps to the bottom; switched, to the top.
  ASSERT_TRUE(bridge->pressBegan(w - 20, h - 200));
  bridge->pressHeld();
  TALVO_WAIT_UNTIL(settledScrollY(page) > 4000);
  bridge->pressEnded();
}

TEST_F(TouchPagingWindowTest, ThePanelChoosesLayoutsAndTheRegionsLeaveWhileItIsUp) {
  ShownWindow shown("touch-2");
  auto& view = open(shown);
  shown.root->screens().touchPaging().showSettingsFromToolbar();
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::touchPagingSettings));
  auto* panel = dynamic_cast<TalvoTouchPagingView*>(shown.root->panels().shownPanel(BrowserPanel::touchPagingSettings));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(view.isInert());

  // A layout with paging off only stores the layout; no hint, no regions.
  click(panel->cell(WebTouchPagingMode::long_));
  EXPECT_EQ(WebTouchPagingSettings::mode(), WebTouchPagingMode::long_);
  EXPECT_FALSE(WebTouchPagingSettings::isEnabled());
  EXPECT_FALSE(shown.root->screens().touchPaging().isShowingHint());
  EXPECT_EQ(panel->mode(), WebTouchPagingMode::long_);
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::touchPagingSettings));

  // Switched on in the panel: still no regions while it is up.
  click(panel->enabledSwitch());
  EXPECT_TRUE(WebTouchPagingSettings::isEnabled());
  EXPECT_TRUE(panel->enabledSwitch().isOn());
  EXPECT_EQ(shown.root->screens().touchPaging().bridge(), nullptr);
  // ebook never shows the hint.
  click(panel->cell(WebTouchPagingMode::ebook));
  EXPECT_FALSE(shown.root->screens().touchPaging().isShowingHint());

  click(namedButton(*panel, "touchPaging.done"));
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::touchPagingSettings));
  auto* bridge = shown.root->screens().touchPaging().bridge();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->mode(), WebTouchPagingMode::ebook);
  EXPECT_FALSE(bridge->isHintShown());
  // In ebook every click pages.
  EXPECT_TRUE(clickRegion(*bridge, view.get_width() / 2.0, 5));
  TALVO_WAIT_UNTIL(settledScrollY(view.page()) > 100);

  // A press held while the panel opens ends quietly with the regions.
  ASSERT_TRUE(bridge->pressBegan(5, 5));
  shown.root->screens().touchPaging().showSettingsFromToolbar();
  EXPECT_EQ(shown.root->screens().touchPaging().bridge(), nullptr);
  testsupport::spinFor(std::chrono::milliseconds(700));

  // Switched off: the regions and hint go.
  shown.root->screens().touchPaging().closeSettings();
  ASSERT_NE(shown.root->screens().touchPaging().bridge(), nullptr);
  shown.root->screens().touchPaging().toggleTouchPaging();
  EXPECT_EQ(shown.root->screens().touchPaging().bridge(), nullptr);
  EXPECT_FALSE(shown.root->screens().touchPaging().isShowingHint());
}

TEST_F(TouchPagingWindowTest, AWindowStartingWithPagingOnShowsTheHintAndTheRegionsFollowTheTab) {
  WebTouchPagingSettings::setEnabled(true);
  WebTouchPagingSettings::setMode(WebTouchPagingMode::middleLeftRight);
  ShownWindow shown("touch-3");
  EXPECT_TRUE(shown.root->screens().touchPaging().isShowingHint());
  auto& first = open(shown);
  ASSERT_NE(shown.root->screens().touchPaging().bridge(), nullptr);
  EXPECT_EQ(&shown.root->screens().touchPaging().bridge()->pageView(), &first);

  // A new tab shows the home page: no regions there.
  shown.root->tabs().newTab();
  testsupport::spinUntil([&] { return shown.root->pageArea().isShowingHomePlaceholder(); });
  EXPECT_EQ(shown.root->screens().touchPaging().bridge(), nullptr);
  auto& second = open(shown);
  ASSERT_NE(shown.root->screens().touchPaging().bridge(), nullptr);
  EXPECT_EQ(&shown.root->screens().touchPaging().bridge()->pageView(), &second);

  // The tab closed while a long press awaits its element: no crash, nothing shown for the gone page.
  auto* bridge = shown.root->screens().touchPaging().bridge();
  ASSERT_TRUE(bridge->pressBegan(5, second.get_height() / 2.0));
  bridge->pressHeld();
  shown.root->tabs().closeTab(shown.root->workspace().tabs().selectedTab()->id);
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_EQ(shown.root->workspace().tabs().session().tabs().size(), 1u);
}

} // namespace
