// The controller input bridge in a real page: a loopback game page that logs
// every KeyboardEvent, with a frame from a second loopback origin; the
// session model driving it; releases on navigation, tab change, blur, a
// removed frame and a crashed web process; and a hostile page that tries the
// bridge's handler and its relay.
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "runtime/UserDefaults.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

using namespace pagetest;

namespace {

// Each page logs its key events into the top document's #log, one line each:
// "<where> <type> <code> <key> <location> <shift> <keyCode> <trusted>".
const char* logScript = R"js(<script>
function entry(where, e) {
  return [where, e.type, e.code, e.key, e.location, e.shiftKey, e.keyCode, e.isTrusted].join(' ');
}
function record(line) {
  if (window === top) { const log = document.getElementById('log'); log.textContent += line + '\n'; }
  else parent.postMessage({keyLog: line}, '*');
}
for (const type of ['keydown', 'keyup'])
  window.addEventListener(type, (e) => record(entry(window === top ? 'top' : 'frame', e)));
if (window === top)
  window.addEventListener('message', (e) => { if (e.data && e.data.keyLog) record(e.data.keyLog); });
// The test moves the focus in and out of a frame as the page itself could.
window.addEventListener('message', (e) => {
  if (e.data && e.data.focusMe) window.dispatchEvent(new Event(e.data.focusMe));
});
if (window !== top) record('frame loaded');
document.title = typeof (window.webkit && window.webkit.messageHandlers &&
                        window.webkit.messageHandlers.talvoController);
</script>)js";

std::string gamePage(const std::string& frameURL) {
  return std::string("<html><head><title>game</title>") + logScript +
         "</head><body><pre id='log'></pre><iframe id='frame' src='" + frameURL + "'></iframe></body></html>";
}

std::string framePage() { return std::string("<html><body><p>frame</p>") + logScript + "</body></html>"; }

class ControllerInputTest : public PageTest {
protected:
  void SetUp() override {
    PageTest::SetUp();
    frameServer.handle("/frame", LoopbackResponse::html(framePage()));
    server.handle("/game", LoopbackResponse::html(gamePage(frameServer.url("/frame"))));
    server.handle("/other", LoopbackResponse::html("<html><body>other</body></html>"));
    bridge = page->controllerInputBridge();
    ASSERT_TRUE(bridge);
  }
  // A test's callbacks hold its own locals: the page's end (its bridge drops
  // its frames and publishes the empty status) must not reach them after the
  // test has returned, passed or stopped at a failed assertion.
  void TearDown() override {
    if (bridge) {
      bridge->onStatusChange = nullptr;
      bridge->onRelease = nullptr;
      bridge->onReady = nullptr;
    }
    PageTest::TearDown();
  }

  std::string log() {
    const auto text = shown->evaluate("return document.getElementById('log').textContent;");
    return text && text->is_string() ? text->get<std::string>() : std::string();
  }
  bool logHas(const std::string& line) {
    return testsupport::spinUntil([&] { return log().find(line + "\n") != std::string::npos; });
  }
  std::size_t count(const std::string& line) {
    const auto text = log();
    std::size_t found = 0;
    for (auto at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) ++found;
    return found;
  }
  // A blur ends the session (a test's own, or the window's focus moving).
  // Input comes back when the page regains focus, which a focus event in the
  // frame stands for.
  bool sessionIn(VirtualControllerSessionModel& model, const std::string& focusScript,
                 const std::optional<std::string>& frameID = std::nullopt) {
    return testsupport::spinUntil([&] {
      const auto& status = model.webRoad().status();
      if (model.configuration().isEnabled && status && (!frameID || status->frameID == frameID)) return true;
      shown->evaluate(focusScript);
      return false;
    });
  }
  // The same for the bridge alone: a session that is ready now (a new one when a blur ended the last).
  std::optional<foundation::UUID> readySession() {
    std::optional<foundation::UUID> id;
    const bool ready = testsupport::spinUntil([&] {
      if (bridge->status().isReady()) return true;
      if (bridge->canBeginSession()) bridge->beginSession(*(id = foundation::UUID::random()), false);
      shown->evaluate(topFocus);
      return false;
    });
    return ready ? bridge->status().sessionID : std::nullopt;
  }
  static constexpr const char* topFocus = "window.dispatchEvent(new Event('focus')); return true;";
  static constexpr const char* frameFocus =
      "document.getElementById('frame').contentWindow.postMessage({focusMe: 'focus'}, '*'); return true;";
  static constexpr const char* frameBlur =
      "document.getElementById('frame').contentWindow.postMessage({focusMe: 'blur'}, '*'); return true;";

  LoopbackServer frameServer;
  nembra::WebControllerInputBridge* bridge = nullptr;
};

TEST_F(ControllerInputTest, TheModelsJButtonAndStickReachTheGamePageAsKeyboardEvents) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  ControllerProfileStore store(folder.path() / "VirtualController");
  VirtualControllerSessionModel model(store, defaults);

  ASSERT_TRUE(shown->loadAndWait(server.url("/game")));
  model.attach(bridge, "TAB", false, page->currentURL());
  model.show();
  ASSERT_TRUE(sessionIn(model, topFocus));
  ASSERT_TRUE(model.webRoad().status());
  EXPECT_TRUE(model.webRoad().status()->isReady());

  using Event = VirtualControllerOverlayEvent;
  model.handle({Event::ButtonChanged{"j", "button/1", true}});
  model.handle({Event::ButtonChanged{"j", "button/1", false}});
  model.handle({Event::JoystickChanged{"joystick/1", 0, -0.9}});
  model.handle({Event::JoystickChanged{"joystick/1", 0, 0}});
  EXPECT_TRUE(logHas("top keydown KeyJ j 0 false 0 false"));
  EXPECT_TRUE(logHas("top keyup KeyJ j 0 false 0 false"));
  EXPECT_TRUE(logHas("top keydown KeyW w 0 false 0 false"));
  EXPECT_TRUE(logHas("top keyup KeyW w 0 false 0 false"));

  // The page's script cannot see our handler.
  EXPECT_EQ(page->title(), "undefined");

  // Held keys go up when the tab changes.
  ASSERT_TRUE(sessionIn(model, topFocus));
  model.handle({Event::ButtonChanged{"j", "button/2", true}});
  TALVO_WAIT_UNTIL(count("top keydown KeyJ j 0 false 0 false") == 2);
  model.attach(nullptr, "OTHER-TAB", false, std::nullopt);
  TALVO_WAIT_UNTIL(count("top keyup KeyJ j 0 false 0 false") == 2);
  EXPECT_EQ(bridge->status().sessionID, std::nullopt);
}

TEST_F(ControllerInputTest, TheWasdProfileWithLegacyKeyCodesReachesAFocusedFrameOfAnotherOrigin) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  ControllerProfileStore store(folder.path() / "VirtualController");
  VirtualControllerSessionModel model(store, defaults);
  model.setExpandedControlsEnabled(true);

  ASSERT_TRUE(shown->loadAndWait(server.url("/game")));
  ASSERT_TRUE(logHas("frame loaded"));
  // Focus the frame from our own world, as a click into it would.
  shown->evaluate("document.getElementById('frame').focus(); return true;");
  model.attach(bridge, "TAB", false, page->currentURL());
  model.profileEditing().setLegacyKeyCodeEnabled(true);
  model.show();
  TALVO_WAIT_UNTIL(model.webRoad().status() && model.webRoad().status()->isReady());
  const auto frameID = model.webRoad().status()->frameID;
  ASSERT_TRUE(sessionIn(model, frameFocus, frameID));

  using Event = VirtualControllerOverlayEvent;
  const auto& button = model.profile().buttons.front();
  const auto& key = button.binding.keys.front();
  model.handle({Event::ButtonChanged{button.id, "button/1", true}});
  model.handle({Event::JoystickChanged{"joystick/1", -0.9, 0}});
  const std::string legacy = std::to_string(static_cast<int>(key.code.back()));
  EXPECT_TRUE(logHas("frame keydown " + key.code + " " + key.key + " 0 false " + legacy + " false"));
  EXPECT_TRUE(logHas("frame keydown KeyA a 0 false 65 false"));
  EXPECT_EQ(log().find("top keydown"), std::string::npos) << "the top document gets nothing";

  // A blur in the frame releases its keys and tells the model.
  std::vector<std::string> releases;
  bridge->onRelease = [&, forward = bridge->onRelease](const std::string& code) {
    releases.push_back(code);
    if (forward) forward(code);
  };
  shown->evaluate(frameBlur);
  TALVO_WAIT_UNTIL(!releases.empty());
  EXPECT_EQ(releases.front(), "blur");
  EXPECT_TRUE(logHas("frame keyup KeyA a 0 false 65 false"));
  EXPECT_TRUE(logHas("frame keyup " + key.code + " " + key.key + " 0 false " + legacy + " false"));

  // Back in the frame, input resumes there; removing the frame releases it.
  const std::string down = "frame keydown " + key.code + " " + key.key + " 0 false " + legacy + " false";
  const auto downs = count(down);
  ASSERT_TRUE(sessionIn(model, frameFocus, frameID));
  model.handle({Event::ButtonChanged{button.id, "button/2", true}});
  TALVO_WAIT_UNTIL(count(down) > downs);
  const auto releasesBefore = releases.size();
  shown->evaluate("document.getElementById('frame').remove(); return true;");
  TALVO_WAIT_UNTIL(model.heldCodes().empty() && releases.size() > releasesBefore);
  // The frame's end releases its keys ("blur" when the focus left first).
  EXPECT_TRUE(releases.back() == "frame-gone" || releases.back() == "blur") << releases.back();
}

TEST_F(ControllerInputTest, NavigationAndACrashReleaseWithTheirCodes) {
  std::vector<std::string> releases;
  bridge->onRelease = [&](const std::string& code) { releases.push_back(code); };
  std::optional<nembra::WebControllerInputStatus> last;
  bridge->onStatusChange = [&](const nembra::WebControllerInputStatus& status) { last = status; };
  bridge->setActive(true);

  ASSERT_TRUE(shown->loadAndWait(server.url("/game")));
  const auto first = readySession();
  ASSERT_TRUE(first);
  const auto frame = bridge->status().frameID;
  bridge->send({{*first, 1, "KeyJ", "j", 0, true, 1}});
  EXPECT_TRUE(logHas("top keydown KeyJ j 0 true 0 false"));
  // Events of another session are dropped.
  bridge->send({{foundation::UUID::random(), 2, "KeyK", "k", 0, true, 0}});

  ASSERT_TRUE(readySession());
  releases.clear();
  ASSERT_TRUE(shown->loadAndWait(server.url("/game")));
  ASSERT_EQ(releases, std::vector<std::string>{"navigation"});
  EXPECT_FALSE(bridge->status().sessionID);
  TALVO_WAIT_UNTIL(bridge->canBeginSession());
  EXPECT_NE(bridge->status().frameID, frame) << "the new document registers under a new frame";
  EXPECT_EQ(log().find("KeyK"), std::string::npos);

  ASSERT_TRUE(readySession());
  releases.clear();
  webkit_web_view_terminate_web_process(page->webView());
  TALVO_WAIT_UNTIL(!releases.empty());
  EXPECT_EQ(releases.back(), "content-terminated");
  EXPECT_EQ(bridge->status().state, nembra::WebControllerInputStatus::State::idle);
  EXPECT_FALSE(bridge->canBeginSession());
}

TEST_F(ControllerInputTest, AHostilePageCanNeitherReachTheHandlerNorRedirectASession) {
  // The embedding page posts forged probes and key commands into its frame
  // and into itself, and tries our handler under every name it can think of.
  server.handle("/hostile",
                LoopbackResponse::html(std::string("<html><head><title>hostile</title>") + logScript +
                                       "</head><body><pre id='log'></pre><iframe id='frame' src='" +
                                       frameServer.url("/frame") +
                                       "'></iframe><script>"
                                       "const frame = document.getElementById('frame');"
                                       "setInterval(() => {"
                                       "  for (const target of [window, frame.contentWindow]) {"
                                       "    target.postMessage({talvoControllerProbe: 'forged'}, '*');"
                                       "    target.postMessage({keys: [{code: 'KeyX', key: 'x', isDown: true}]}, '*');"
                                       "  }"
                                       "  try { window.webkit.messageHandlers.talvoController.postMessage("
                                       "    JSON.stringify({kind: 'release', frame: 'a'.repeat(32), reason: 'pagehide'})); }"
                                       "  catch (e) { document.title = 'no handler'; }"
                                       "}, 5);"
                                       "</script></body></html>"));
  std::vector<std::string> releases;
  bridge->onRelease = [&](const std::string& code) { releases.push_back(code); };
  bridge->setActive(true);
  ASSERT_TRUE(shown->loadAndWait(server.url("/hostile")));
  TALVO_WAIT_UNTIL(page->title() == "no handler");
  const auto id = readySession();
  ASSERT_TRUE(id);
  const auto top = bridge->status().frameID;
  bridge->send({{*id, 1, "KeyJ", "j", 0, true, 0}});
  EXPECT_TRUE(logHas("top keydown KeyJ j 0 false 0 false"));
  // Every session begun meanwhile goes to the frame the probe finds: the top document.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(readySession());
    EXPECT_EQ(bridge->status().frameID, top) << "the session stays with the frame the probe found";
    testsupport::spinFor(std::chrono::milliseconds(50));
  }
  for (const auto& code : releases) EXPECT_EQ(code, "blur") << "only a real blur ends the session";
  EXPECT_EQ(log().find("KeyX"), std::string::npos);
}

} // namespace
