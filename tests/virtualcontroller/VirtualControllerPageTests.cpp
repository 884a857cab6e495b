// The overlay over a real web page from the loopback server: a click on the
// overlay's empty area reaches the page; one made while the layout is edited
// does not, and a click on a control never does.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "PointerDriving.h"
#include "runtime/UserDefaults.h"
#include "support/PaintedFrame.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/views/VirtualControllerOverlay.h"

namespace {

using namespace pointerdriving;

constexpr const char* clickLoggingPage =
    "<html><body style='margin:0;height:100vh;background:#eef'>"
    "<script>const clicks = [];"
    "document.addEventListener('click', e => {"
    "  clicks.push([e.clientX, e.clientY]); document.body.dataset.clicks = JSON.stringify(clicks); });</script>"
    "</body></html>";

// Scripts run in a world of their own: the page leaves its log in the document.
constexpr const char* clicksScript = "return JSON.parse(document.body.dataset.clicks || '[]');";

class VirtualControllerPageTest : public ::testing::Test {
protected:
  VirtualControllerPageTest()
      : defaults(folder.path() / "defaults.json"), store(folder.path() / "VirtualController"), model(store, defaults) {
    model.setLanguageTag("en");
    model.nativeRoad().attach(ControllerProfileScope::emulatorGBA, [](const auto&) {});
    model.show();
  }
  ~VirtualControllerPageTest() override {
    if (shown) {
      shown->window->unset_child();
      stack.unset_child();
    }
    if (overlay) stack.remove_overlay(*overlay);
    overlay.reset();
    shown.reset();
  }

  void SetUp() override {
    server.handle("/game", pagetest::LoopbackResponse::html(clickLoggingPage));
    shown = std::make_unique<pagetest::ShownPage>(policy);
    ASSERT_TRUE(shown->loadAndWait(server.url("/game")));
    shown->window->unset_child();
    stack.set_child(*shown->container);
    overlay = makeVirtualControllerOverlay(model);
    stack.add_overlay(*overlay);
    shown->window->set_child(stack);
    ASSERT_TRUE(testsupport::waitForPaintedFrame(*shown->window));
    TALVO_WAIT_UNTIL(overlay->content().get_width() > 0 && overlay->content().frameOf("joystick").has_value());
  }

  std::size_t clicks() {
    auto result = shown->evaluate(clicksScript);
    return result && result->is_array() ? result->size() : 0;
  }
  std::optional<nlohmann::json> lastClick() {
    auto result = shown->evaluate(clicksScript);
    if (!result || !result->is_array() || result->empty()) return std::nullopt;
    return result->back();
  }

  testsupport::TempFolder folder;
  runtime::UserDefaults defaults;
  ControllerProfileStore store;
  VirtualControllerSessionModel model;
  pagetest::LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<pagetest::ShownPage> shown;
  Gtk::Overlay stack;
  std::unique_ptr<VirtualControllerOverlay> overlay;
};

TEST_F(VirtualControllerPageTest, EmptyAreaClicksReachThePageExceptWhileEditing) {
  auto& content = overlay->content();
  ASSERT_TRUE(clickAt(content, 400, 300));
  TALVO_WAIT_UNTIL(clicks() == 1u);

  // On a control the click is the controller's.
  const auto button = *content.frameOf(content.buttonIDs().at(0));
  ASSERT_TRUE(clickAt(content, button.midX(), button.midY()));
  model.layoutEditing().begin();
  ASSERT_TRUE(model.isEditing());
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*shown->window));
  ASSERT_TRUE(clickAt(content, 400, 250));
  model.layoutEditing().cancel();
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*shown->window));
  // Had the earlier clicks arrived, they would come before this one.
  ASSERT_TRUE(clickAt(content, 400, 350));
  TALVO_WAIT_UNTIL(clicks() >= 2u);
  EXPECT_EQ(clicks(), 2u);
  auto last = lastClick();
  ASSERT_TRUE(last);
  EXPECT_NEAR((*last)[1].get<double>(), 350, 2);
}

} // namespace
