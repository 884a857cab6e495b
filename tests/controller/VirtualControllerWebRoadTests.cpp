// The virtual controller's session model on the web road, against a bridge
// that records every call: the session handshake, key events, releases and
// their reason codes, stale callbacks, sheets, input errors, web turbo on a
// scheduler fired by hand, and the status line.
#include <gtest/gtest.h>

#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <cmath>
#include <limits>

namespace {

using Event = VirtualControllerOverlayEvent;
using State = nembra::WebControllerInputStatus::State;

// Stands in for the page: it answers from plain flags and writes down each call. The tests play
// the page's side by calling the base's callbacks, either directly or through report() and
// confirm().
class RecordingBridge final : public nembra::WebControllerInputBridge {
public:
  void setActive(bool value) override { activeCalls.push_back(value); }
  bool canBeginSession() const override { return canBegin; }
  // Records the request before answering, so begins counts attempts, including refused ones.
  bool beginSession(const foundation::UUID& id, bool legacyKeyCode) override {
    begins.push_back({id, legacyKeyCode});
    return acceptsBegin;
  }
  void send(const std::vector<nembra::WebControllerKeyEvent>& events) override {
    // Writes a key down as "+KeyJ" and a key up as "-KeyJ". Batches are flattened, so the order is
    // kept but not the grouping.
    for (const auto& event : events) sent.push_back((event.isDown ? "+" : "-") + event.code);
  }
  void releaseAll(std::string_view reason) override { releases.emplace_back(reason); }
  void refreshCurrentDocumentRegistration() override { ++refreshes; }
  const nembra::WebControllerInputStatus& status() const override { return current; }

  // Stores the status before calling back, so that a model reading status() inside the callback
  // sees the same value it was handed. With no model bound, the callback is empty and is skipped.
  void report(nembra::WebControllerInputStatus status) {
    current = std::move(status);
    if (onStatusChange) onStatusChange(current);
  }
  // The page takes up the last session asked for.
  void confirm(std::string frame = "frame-1") {
    // Without a begin there is no id to confirm, and back() on an empty vector would be undefined.
    ASSERT_FALSE(begins.empty());
    report({State::ready, std::move(frame), begins.back().id, std::nullopt});
  }

  struct Begin {
    foundation::UUID id;
    bool legacyKeyCode;
  };
  bool canBegin = true;
  bool acceptsBegin = true;
  std::vector<bool> activeCalls;
  std::vector<Begin> begins;
  std::vector<std::string> sent;
  std::vector<std::string> releases;
  int refreshes = 0;
  // Starts as a registered page without a session, so that showing the model can ask for one at
  // once.
  nembra::WebControllerInputStatus current{State::registered, "frame-1", std::nullopt, std::nullopt};
};

// Replaces real time: a repeat is merely stored, and its step runs when a test calls fire().
class ManualTurboScheduler final : public VirtualControllerTurboScheduler {
public:
  // Shared by the scheduler and the timer handle, so fire() can still see that an entry was
  // cancelled after its handle is gone.
  struct Entry {
    std::chrono::nanoseconds interval;
    std::function<bool()> step;
    bool cancelled = false;
    bool finished = false;
  };
  class Timer final : public VirtualControllerTurboTimer {
  public:
    explicit Timer(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
    // Destroying the handle is the way to cancel; the model needs no separate call.
    ~Timer() override { entry->cancelled = true; }
    std::shared_ptr<Entry> entry;
  };

  std::unique_ptr<VirtualControllerTurboTimer> repeat(std::chrono::nanoseconds interval,
                                                      std::function<bool()> step) override {
    // Entries are appended and kept, so an index names the same timer for the whole test, in order
    // of creation.
    entries.push_back(std::make_shared<Entry>(Entry{interval, std::move(step)}));
    return std::make_unique<Timer>(entries.back());
  }
  // Runs one step of the timer; false when it no longer runs.
  bool fire(std::size_t index) {
    auto entry = entries.at(index);
    if (entry->cancelled || entry->finished) return false;
    auto step = entry->step; // the step may cancel its own timer
    // A step that returns false ends its timer, but this call still reports true, because the step
    // did run. False from fire() therefore means that the timer had stopped earlier.
    if (!step()) entry->finished = true;
    return true;
  }
  std::vector<std::shared_ptr<Entry>> entries;
};

// The members are public because the status line test reaches them from lambdas that work on
// another instance of the fixture.
class VirtualControllerWebRoadTest : public ::testing::Test {
public:
  VirtualControllerWebRoadTest()
      : defaults(folder.path() / "defaults.json"), store(folder.path() / "VirtualController"),
        model(store, defaults, {scheduler, nullptr}) {}

  // Binds the page first and shows the model second. If the bridge allows it, this leaves one
  // begin waiting for the page's answer.
  void attachAndShow(const std::string& page = "TAB-1", bool isPrivate = false) {
    model.attach(&bridge, page, isPrivate, foundation::URL::parse("http://127.0.0.1/game/index.html"));
    model.show();
  }
  // Goes through the whole handshake, so a test starts with input enabled.
  void startSession() {
    attachAndShow();
    bridge.confirm();
    ASSERT_TRUE(model.configuration().isEnabled);
  }
  void press(const std::string& control, const std::string& source) {
    model.handle({Event::ButtonChanged{control, source, true}});
  }
  void lift(const std::string& control, const std::string& source) {
    model.handle({Event::ButtonChanged{control, source, false}});
  }
  std::string statusKeyText(std::string_view key) {
    return VirtualControllerLocalization::string(key, model.configuration().languageTag);
  }

  testsupport::TempFolder folder;
  runtime::UserDefaults defaults;
  ControllerProfileStore store;
  // Must stand before the model, whose constructor receives it.
  std::shared_ptr<ManualTurboScheduler> scheduler = std::make_shared<ManualTurboScheduler>();
  VirtualControllerSessionModel model;
  // Declared after the model and so destroyed before it. The model must therefore forget a bridge
  // that goes away, which the tab change test checks.
  RecordingBridge bridge;
};

TEST(VirtualControllerReleaseCodes, EachCodeStandsForItsReason) {
  using R = ControllerReleaseReason;
  // Several codes share one reason, for example "blur" and "pagehide" both mean inactive. The last
  // two rows show the fallback: an empty or unknown code counts as touchCancelled.
  const std::pair<const char*, R> rows[] = {
      {"hidden", R::hidden},           {"editing", R::editing},          {"opacity-settings", R::editing},
      {"controller-settings", R::editing}, {"mode-changed", R::editing}, {"navigation", R::navigation},
      {"document-changed", R::navigation}, {"tab-changed", R::tabChanged}, {"inactive", R::inactive},
      {"app-inactive", R::inactive},   {"hidden-page", R::inactive},     {"blur", R::inactive},
      {"pagehide", R::inactive},       {"frame-gone", R::frameDestroyed}, {"target-gone", R::frameDestroyed},
      {"target-changed", R::frameDestroyed}, {"content-terminated", R::contentTerminated},
      {"rotation", R::rotation},       {"geometry-changed", R::rotation}, {"session-changed", R::sessionChanged},
      {"profile-changed", R::profileChanged}, {"controls-changed", R::touchCancelled},
      {"input-state-error", R::touchCancelled}, {"reactivated-neutral", R::touchCancelled},
      {"", R::touchCancelled},         {"bridgeFailure", R::touchCancelled},
  };
  for (const auto& [code, reason] : rows) EXPECT_EQ(controllerReleaseReason(code), reason) << code;
}

TEST_F(VirtualControllerWebRoadTest, TheJButtonReachesThePageOnlyInsideAConfirmedSession) {
  attachAndShow();
  // One begin for attaching and showing together; its id stays pending until a ready status
  // carries the same id.
  ASSERT_EQ(bridge.begins.size(), 1u);
  EXPECT_FALSE(bridge.begins[0].legacyKeyCode);
  EXPECT_EQ(model.webRoad().pendingSessionID(), bridge.begins[0].id);
  EXPECT_EQ(model.configuration().status, statusKeyText("controller.connectingWebpageInput"));
  press("j", "button/a");
  EXPECT_TRUE(bridge.sent.empty()) << "no key before the page confirms";

  // A ready status for another session, or without one, confirms nothing.
  bridge.report({State::ready, "frame-1", foundation::UUID::random(), std::nullopt});
  EXPECT_FALSE(model.configuration().isEnabled);
  bridge.report({State::ready, "frame-1", std::nullopt, std::nullopt});
  EXPECT_FALSE(model.configuration().isEnabled);
  // The wrong answers must not use up the request, or the right one below would come too late.
  EXPECT_TRUE(model.webRoad().pendingSessionID());

  bridge.confirm();
  EXPECT_TRUE(model.configuration().isEnabled);
  // The id published to the overlay is the one sent with the begin, not a new one.
  EXPECT_EQ(model.configuration().sessionID, bridge.begins[0].id.uuidString());
  EXPECT_FALSE(model.configuration().status);
  press("j", "button/a");
  press("k", "button/b"); // basic controls know only "j"
  EXPECT_EQ(model.heldCodes(), std::vector<std::string>{"KeyJ"});
  lift("j", "button/a");
  // The list has one press and one lift: the press made before the confirmation was not replayed,
  // and "k" sent nothing.
  EXPECT_EQ(bridge.sent, (std::vector<std::string>{"+KeyJ", "-KeyJ"}));

  // The basic stick sends only its upward half.
  model.handle({Event::JoystickChanged{"joystick/a", 0.7, 0.7}});
  EXPECT_TRUE(model.heldCodes().empty());
  // Up is negative y, so -0.9 holds KeyW, while the tilt to the lower right before it held
  // nothing.
  model.handle({Event::JoystickChanged{"joystick/a", 0, -0.9}});
  EXPECT_EQ(model.heldCodes(), std::vector<std::string>{"KeyW"});
  model.handle({Event::JoystickChanged{"joystick/a", 0, 0}});
  EXPECT_TRUE(model.heldCodes().empty());
}

TEST_F(VirtualControllerWebRoadTest, ReleasesCarryTheirCodesAndResumeAsThePageAllows) {
  startSession();
  press("j", "button/a");

  // The page navigated: a status of the same frame does not begin, a new frame does.
  bridge.sent.clear();
  // Kept so that the later checks count new begins from here, whatever came before.
  const auto begins = bridge.begins.size();
  // The page reports the release, so the model forgets its held keys without sending key ups. It
  // then waits for a frame other than the present one, since a late status of the old document
  // must not begin a session there.
  bridge.onRelease("navigation");
  EXPECT_TRUE(model.heldCodes().empty());
  EXPECT_TRUE(bridge.sent.empty()) << "the page lets its keys go itself";
  EXPECT_FALSE(model.configuration().isEnabled);
  EXPECT_TRUE(model.webRoad().awaitingInitialFrame());
  bridge.report({State::registered, "frame-1", std::nullopt, std::nullopt});
  EXPECT_EQ(bridge.begins.size(), begins);
  bridge.report({State::registered, "frame-2", std::nullopt, std::nullopt});
  EXPECT_EQ(bridge.begins.size(), begins + 1);
  bridge.confirm("frame-2");
  EXPECT_TRUE(model.configuration().isEnabled);

  // A blur ends the wait for a new frame; "reactivated-neutral" keeps it.
  bridge.onRelease("blur");
  EXPECT_FALSE(model.webRoad().awaitingInitialFrame());
  // With the wait over, a ready call is enough to begin, although the frame is still frame-2.
  bridge.onReady();
  EXPECT_EQ(bridge.begins.size(), begins + 2);
  bridge.confirm("frame-2");

  // Model releases tell the bridge their code; a release inside a reset does nothing more.
  model.setSettingsPage(VirtualControllerSettingsPage::mappings);
  // Changing from one settings page to another releases again with the same code, although the
  // session has already ended; hence two equal entries.
  model.setSettingsPage(VirtualControllerSettingsPage::profiles);
  EXPECT_EQ(bridge.releases, (std::vector<std::string>{"controller-settings", "controller-settings"}));
  EXPECT_EQ(model.configuration().status, statusKeyText("controller.controllerSettingsInputPaused"));
  model.closeSettings();
  EXPECT_EQ(bridge.begins.size(), begins + 3) << "closing the sheet begins again";
  bridge.confirm("frame-2");
  // Pausing tells the bridge twice over: a release with its code, and setActive(false).
  model.setAppActive(false);
  EXPECT_EQ(bridge.releases.back(), "inactive");
  EXPECT_EQ(bridge.activeCalls.back(), false);
  EXPECT_EQ(model.configuration().status, statusKeyText("controller.controllerPaused"));
}

TEST_F(VirtualControllerWebRoadTest, ATabChangeReleasesTheOldPageAndIgnoresItsLateCallbacks) {
  startSession();
  press("j", "button/a");
  // Copied before the rebinding clears the original, so that the test can play a callback already
  // on its way.
  auto lateStatus = bridge.onStatusChange;
  RecordingBridge other;
  model.attach(&other, "TAB-2", false, std::nullopt);
  EXPECT_EQ(bridge.releases, std::vector<std::string>{"tab-changed"});
  EXPECT_EQ(bridge.activeCalls.back(), false);
  EXPECT_FALSE(bridge.onStatusChange) << "the old bridge's callbacks are cleared";
  EXPECT_TRUE(model.heldCodes().empty());
  // The model is still shown, so binding the new page asks it for a session right away.
  ASSERT_EQ(other.begins.size(), 1u);

  // A late status of the earlier binding changes nothing, even once that bridge is bound again.
  model.attach(&bridge, "TAB-1", false, std::nullopt);
  const auto sessionBefore = model.configuration().sessionID;
  lateStatus({State::failed, "frame-1", std::nullopt, "boom"});
  EXPECT_FALSE(model.lastInputError());
  EXPECT_EQ(model.configuration().sessionID, sessionBefore);

  // A 200-character page id is kept cut to 128; attaching it again is the same page.
  const std::string longID(200, 'p');
  model.attach(&bridge, longID, false, std::nullopt);
  ASSERT_TRUE(model.selectedPageID());
  EXPECT_EQ(model.selectedPageID()->size(), 128u);
  const auto releases = bridge.releases.size();
  const auto activeCalls = bridge.activeCalls.size();
  // The comparison must use the cut id. Compared with the full 200 characters, the same page would
  // look new and its session would be released for nothing.
  model.attach(&bridge, longID, false, std::nullopt);
  EXPECT_EQ(bridge.releases.size(), releases);
  EXPECT_EQ(bridge.activeCalls.size(), activeCalls);

  // A bridge that goes away is forgotten.
  {
    RecordingBridge shortLived;
    model.attach(&shortLived, "TAB-3", false, std::nullopt);
  }
  // The model was still bound when the bridge left its scope, so a kept pointer would dangle here.
  EXPECT_EQ(model.webRoad().bridge(), nullptr);
}

TEST_F(VirtualControllerWebRoadTest, InputErrorsPublishTheirCodeAndEndTheSession) {
  struct Row {
    const char* name;
    std::function<void(VirtualControllerSessionModel&)> act;
    const char* code;
  };
  const Row rows[] = {
      {"NaN axes",
       [](auto& m) { m.handle({Event::JoystickChanged{"joystick/a", std::nan(""), 0}}); }, "invalid-axes"},
      {"source id over 96 bytes",
       [](auto& m) { m.handle({Event::ButtonChanged{"j", std::string(97, 's'), true}}); }, "invalid-source"},
      {"a 33rd source",
       [](auto& m) {
         // Sources 0 to 31 fill the 32 places, and the one numbered 32 is refused. They all press
         // the same button, so the limit counts sources and not buttons.
         for (int i = 0; i < 33; ++i) m.handle({Event::ButtonChanged{"j", "button/" + std::to_string(i), true}});
       },
       "source-capacity"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a session of its own, as the error of the row before has ended the last one.
    // This works because the model is hidden at the end of each round.
    startSession();
    row.act(model);
    EXPECT_EQ(model.lastInputError(), row.code);
    EXPECT_FALSE(model.configuration().isEnabled);
    // The id goes back to "unbound", so the overlay is no longer tied to the session that failed.
    EXPECT_EQ(model.configuration().sessionID, "unbound");
    EXPECT_EQ(bridge.releases.back(), "input-state-error");
    EXPECT_EQ(model.configuration().status, statusKeyText("controller.webpageInputUnavailableReopenTheController"));
    model.hide();
  }
}

TEST_F(VirtualControllerWebRoadTest, WebTurboTogglesOnItsSchedulerUntilTheSessionEnds) {
  auto turbo = ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters());
  // A new id makes this a profile of its own beside the built-in one it was copied from.
  turbo.id = foundation::UUID::random();
  turbo.name = "Turbo";
  turbo.buttons.front().turboEnabled = true;
  turbo.buttons.front().turboRate = 10;
  ASSERT_TRUE(store.save(turbo, false));
  // The order counts: the profile is saved, then chosen in the defaults, and then expanded
  // controls are turned on, after which the model must have it as its profile.
  defaults.setString(std::string(VirtualControllerSessionModel::selectedProfileKeyBase), turbo.id.uuidString());
  model.setExpandedControlsEnabled(true);
  ASSERT_EQ(model.profile().id, turbo.id);
  startSession();

  const auto& button = turbo.buttons.front();
  const std::string code = button.binding.keys.front().code;
  press(button.id, "button/t");
  ASSERT_EQ(scheduler->entries.size(), 1u);
  // Ten presses a second take 100 ms each, and the timer toggles twice per press: 50 ms, or
  // 50,000,000 ns.
  EXPECT_EQ(scheduler->entries[0]->interval, std::chrono::nanoseconds(50'000'000));
  EXPECT_TRUE(scheduler->fire(0));
  EXPECT_TRUE(scheduler->fire(0));
  EXPECT_TRUE(scheduler->fire(0));
  // The press itself sends the first key down at once; the three steps then add up, down and up.
  EXPECT_EQ(bridge.sent, (std::vector<std::string>{"+" + code, "-" + code, "+" + code, "-" + code}));

  // Lifting the button stops its task; a new press starts another one.
  lift(button.id, "button/t");
  EXPECT_FALSE(scheduler->fire(0));
  // Gets a new entry at index 1, while the cancelled one keeps index 0.
  press(button.id, "button/u");
  ASSERT_EQ(scheduler->entries.size(), 2u);
  // A session that ended stops the task at its next step without a press.
  bridge.onRelease("blur");
  bridge.sent.clear();
  // False shows that the timer had already stopped before this call, and the empty list shows that
  // no key followed.
  EXPECT_FALSE(scheduler->fire(1));
  EXPECT_TRUE(bridge.sent.empty());
  EXPECT_EQ(model.webRoad().turboTaskCount(), 0u);
}

TEST_F(VirtualControllerWebRoadTest, TheStatusLineFollowsTheFirstRowThatHolds) {
  // Holds a way to bring a fixture into one state and the key of the text it must then show, or
  // nullopt for no text.
  struct Row {
    const char* name;
    std::function<void(VirtualControllerWebRoadTest&)> arrange;
    std::optional<std::string> key;
  };
  const Row rows[] = {
      {"hidden", [](auto&) {}, std::nullopt},
      {"inactive",
       [](auto& t) {
         t.attachAndShow();
         t.model.setAppActive(false);
       },
       "controller.controllerPaused"},
      {"settings",
       [](auto& t) {
         t.attachAndShow();
         t.model.setSettingsPage(VirtualControllerSettingsPage::profiles);
       },
       "controller.controllerSettingsInputPaused"},
      {"opacity",
       [](auto& t) {
         t.attachAndShow();
         t.model.opacityEditing().setShowsSheet(true);
       },
       "controller.inputPausedWhileAdjustingOpacity"},
      {"failed bridge",
       [](auto& t) {
         t.attachAndShow();
         t.bridge.report({State::failed, "frame-1", std::nullopt, std::nullopt});
       },
       "controller.webpageInputUnavailableReopenTheController"},
      {"enabled", [](auto& t) { t.startSession(); }, std::nullopt},
      {"pending", [](auto& t) { t.attachAndShow(); }, "controller.connectingWebpageInput"},
      {"waiting",
       [](auto& t) {
         // Must be set before attaching: with no begin sent there is no pending session, so the
         // line says waiting and not connecting.
         t.bridge.canBegin = false;
         t.attachAndShow();
       },
       "controller.waitingForWebpageInput"},
      {"no bridge", [](auto& t) { t.model.show(); }, "controller.waitingForWebpageInput"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh fixture per row: the rows must not see each other's state.
    struct Fresh : VirtualControllerWebRoadTest {
      void TestBody() override {}
    } fresh;
    row.arrange(fresh);
    const auto expected = row.key ? std::optional(fresh.statusKeyText(*row.key)) : std::nullopt;
    EXPECT_EQ(fresh.model.configuration().status, expected);
  }
  // The failed bridge's own message is kept, never shown.
  attachAndShow();
  bridge.report({State::failed, "frame-1", std::nullopt, "TypeError: x is undefined"});
  // The message stays readable through lastInputError, while the status line shows the same
  // general text as for a failure without a message.
  EXPECT_EQ(model.lastInputError(), "TypeError: x is undefined");
  EXPECT_EQ(model.configuration().status, statusKeyText("controller.webpageInputUnavailableReopenTheController"));
}

TEST_F(VirtualControllerWebRoadTest, HidingEndsEverythingOnceAndLegacyKeyCodesFollowThePage) {
  // Nothing has been shown yet, so hiding has no session to end and must not reach the bridge.
  model.hide();
  EXPECT_TRUE(bridge.releases.empty());
  model.setExpandedControlsEnabled(true);
  startSession();
  // The setting belongs to the begin request, so changing it during a session has to lead to a new
  // one.
  model.profileEditing().setLegacyKeyCodeEnabled(true);
  ASSERT_FALSE(bridge.begins.empty());
  EXPECT_TRUE(bridge.begins.back().legacyKeyCode) << "the next session asks for legacy key codes";
  bridge.confirm();
  // Another page of the same tab turns them off again.
  model.applyMatchingProfile(foundation::URL::parse("http://127.0.0.1/other/"));
  EXPECT_FALSE(model.legacyKeyCodeEnabled());
  // Turning the codes off also asks for a new session, as the running one was begun with them.
  EXPECT_FALSE(bridge.begins.back().legacyKeyCode);

  bridge.confirm();
  // Editing the layout pauses input but has no status text of its own.
  model.layoutEditing().begin();
  EXPECT_TRUE(model.isEditing());
  EXPECT_FALSE(model.configuration().status);
  model.hide();
  EXPECT_FALSE(model.isEditing()) << "hiding cancels the layout edit";
  // The snapshot must go along with the edit, or a later edit could find the layout of this one.
  EXPECT_FALSE(model.layoutEditing().editSnapshot());
  EXPECT_EQ(bridge.releases.back(), "hidden");
  EXPECT_EQ(bridge.activeCalls.back(), false);
  const auto releases = bridge.releases.size();
  model.hide();
  // Counted rather than compared by code, because the last entry would read "hidden" in either
  // case.
  EXPECT_EQ(bridge.releases.size(), releases) << "hiding a hidden model sends nothing";
}

} // namespace
