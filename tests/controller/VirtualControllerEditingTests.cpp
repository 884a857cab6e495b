// The session model's editing side: profiles, buttons, turbo, dead zone, site
// matching and the layout edit transaction, with a real profile store in a
// temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "foundation/AsciiText.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

namespace {

namespace fs = std::filesystem;
using Event = VirtualControllerOverlayEvent;
// NaN compares false with every number, so a check that only asks "below the minimum or above the
// maximum" would let it through. The rate and dead zone tables use it to prove that such input is
// refused.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

std::string repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// A file that can't be opened gives an empty text instead of a failure. A test that looks for text
// in the result therefore fails if the file is absent, while a test that expects text to be
// missing passes.
std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test gets its own folder, defaults file, store and model, so no profile or selection
// carries over from one test to the next. Tests act through the model's editing objects, then look
// at the current profile, the error code and sometimes the store or its file.
class VirtualControllerEditingTest : public ::testing::Test {
protected:
  VirtualControllerEditingTest()
      : defaults(folder.path() / "defaults.json"), store(folder.path() / "VirtualController"), model(store, defaults) {
    // The shuffle hook is replaced by one that leaves the list alone, so the neighbours a new
    // button may be placed beside are tried in a fixed order and the tests give the same result on
    // each run.
    model.layoutEditing().setAnchorShuffle([](std::vector<std::string>&) {});
  }

  void enableBrowser() { model.setExpandedControlsEnabled(true); }
  // Console tests call this instead of enableBrowser. The callback drops what it receives, because
  // these tests look only at profiles and error codes.
  void attachConsole(ControllerProfileScope scope) {
    model.nativeRoad().attach(scope, [](const auto&) {});
  }
  // A store whose folder is a plain file: every write fails (also for root,
  // whom permission bits would not stop).
  void breakStore() {
    // The folder has to go first, since a file can't be opened for writing at a path that is a
    // directory. The stream is a temporary, so it is closed and the file is in place when the
    // function returns.
    fs::remove_all(store.directoryURL());
    std::ofstream(store.directoryURL()) << "not a folder";
  }
  // The folder comes back empty, because breakStore deleted the earlier file with it. Whatever is
  // read from disk afterwards was written after the repair.
  void repairStore() {
    fs::remove(store.directoryURL());
    fs::create_directories(store.directoryURL());
  }
  // Both orientations are reported because a new button needs a place in the portrait and in the
  // landscape layout. The second size is the first one turned, so neither layout is the tight one.
  void roomyViewports() {
    model.handle(Event{Event::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 1024, 1366}});
    model.handle(Event{Event::LayoutViewportChanged{VirtualControllerOverlayOrientation::landscape, 1366, 1024}});
  }
  // The fallback is static because the function returns a reference, which must not point to a
  // local string. Its text equals none of the codes the tests expect, so a missing error shows up
  // as a failed comparison.
  const std::string& error() {
    static const std::string none = "(none)";
    return model.profileError() ? *model.profileError() : none;
  }

  // The order of these four members matters: members are built in the order of declaration, and
  // the defaults and the store take their paths from the folder, while the model takes the store
  // and the defaults.
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults;
  ControllerProfileStore store;
  VirtualControllerSessionModel model;
};

// The limit is 60 characters as a reader sees them. Sixty accented letters are 120 code points and
// 180 bytes in UTF-8 and still pass, so counting bytes or code points would fail the first case.
// Names are trimmed first, which makes a name of blanks empty and therefore invalid.
TEST_F(VirtualControllerEditingTest, ProfileNamesCountPerceivedCharactersAfterTrimming) {
  enableBrowser();
  // "é" written as e + combining acute: two code points, one character.
  const std::string accented = "e\u0301";
  struct Case {
    std::string name;
    std::optional<std::string> stored;
  } cases[] = {
      {repeated(accented, 60), repeated(accented, 60)},
      {repeated(accented, 61), std::nullopt},
      {"   \t\n ", std::nullopt},
      {"  Racer  ", "Racer"},
  };
  // Creating a profile also selects it, so the renames in the loop act on this one.
  model.profileEditing().createProfile("Mine");
  ASSERT_EQ(model.profileError(), std::nullopt);
  for (const auto& c : cases) {
    // Read again in each round, because an accepted case changes the name. For the 61-letter case
    // it is the 60-letter name stored just before.
    const auto before = model.profile().name;
    model.profileEditing().renameProfile(c.name);
    if (c.stored) {
      EXPECT_EQ(model.profile().name, *c.stored);
      // The last case follows two refused ones, so this also proves that a successful rename
      // clears the earlier error code.
      EXPECT_EQ(model.profileError(), std::nullopt);
    } else {
      EXPECT_EQ(model.profile().name, before);
      EXPECT_EQ(error(), "invalid-profile-name") << c.name;
    }
  }
  model.profileEditing().createProfile(repeated(accented, 61));
  EXPECT_EQ(error(), "invalid-profile-name");
}

// The empty name is invalid by itself, so getting the capacity code shows which check runs first.
// The same refusal covers three states: expanded controls off, a layout edit in progress, and a
// full store.
TEST_F(VirtualControllerEditingTest, CreatingIsRefusedForCapacityBeforeTheNameIsLookedAt) {
  model.profileEditing().createProfile("");
  EXPECT_EQ(error(), "profile-capacity") << "expanded controls off";
  enableBrowser();
  model.layoutEditing().begin();
  model.profileEditing().createProfile("");
  EXPECT_EQ(error(), "profile-capacity") << "during a layout edit";
  model.layoutEditing().cancel();
  // Starts from the number already counted, so the test doesn't depend on how many profiles exist
  // at the outset: with n counted, 32 - n are created. The assertion inside the loop names the
  // first one that fails.
  for (int i = store.profileCount(false); i < 32; ++i) {
    model.profileEditing().createProfile("P" + std::to_string(i));
    ASSERT_EQ(model.profileError(), std::nullopt) << i;
  }
  EXPECT_FALSE(model.profileEditing().canCreateProfile());
  model.profileEditing().createProfile("");
  EXPECT_EQ(error(), "profile-capacity");
}

// A restart is imitated by a second store, defaults object and model reading the same paths while
// the first ones still exist. The profile, its selection and the dead zone must therefore have
// reached the disk at the time of each call, not when an object is destroyed.
TEST_F(VirtualControllerEditingTest, CreatedProfilesAreChosenAgainAfterARestart) {
  enableBrowser();
  model.profileEditing().createProfile("Racer");
  // A copy, because the current profile is a different one after the delete further down and the
  // old id is still needed for the comparison.
  const auto id = model.profile().id;
  ASSERT_TRUE(model.profileEditing().setDeadzone(0.3));
  ASSERT_TRUE(model.profileEditing().canDeleteProfile());

  ControllerProfileStore laterStore(store.directoryURL());
  runtime::UserDefaults laterDefaults(folder.path() / "defaults.json");
  VirtualControllerSessionModel later(laterStore, laterDefaults);
  later.setExpandedControlsEnabled(true);
  EXPECT_EQ(later.profile().id, id);
  EXPECT_EQ(later.profile().name, "Racer");
  EXPECT_DOUBLE_EQ(later.profile().joystickParameters.deadzone, 0.3);

  model.profileEditing().deleteProfile();
  EXPECT_NE(model.profile().id, id);
  EXPECT_FALSE(model.profileEditing().canDeleteProfile()) << "the preferred profile is a built-in again";
  model.profileEditing().deleteProfile();
  EXPECT_EQ(model.profileError(), std::nullopt) << "a built-in is not deleted and no code is set";
}

// The dead zone of 0.3 is within the allowed range, so its refusal can come only from the failed
// write. Comparing whole profiles shows that a change is not left behind in memory when it could
// not be stored.
TEST_F(VirtualControllerEditingTest, AStoreFailureLeavesEverythingAsItWas) {
  enableBrowser();
  const auto before = model.profile();
  breakStore();
  model.profileEditing().createProfile("Racer");
  EXPECT_EQ(error(), "profile-storage-failed");
  EXPECT_EQ(model.profile(), before);
  EXPECT_FALSE(model.profileEditing().setDeadzone(0.3));
  EXPECT_EQ(error(), "profile-storage-failed");
  EXPECT_EQ(model.profile(), before);
}

TEST_F(VirtualControllerEditingTest, ButtonNamesTurboRatesAndDeadZonesAreChecked) {
  enableBrowser();
  // Copied out of the profile, so that it stays valid while the calls below change the buttons.
  const std::string id = model.profile().buttons.front().id;
  struct NameCase {
    std::string name;
    bool accepted;
  } names[] = {{repeated("n", 20), true}, {repeated("n", 21), false}, {"    ", false}, {" Fire ", true}};
  // The order of the cases counts: the accepted " Fire " comes last, and the check after the loop
  // expects its trimmed form. Twenty characters is the longest name, and a blank one is refused.
  for (const auto& c : names) {
    EXPECT_EQ(model.profileEditing().renameButton(id, c.name), c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(error(), "invalid-button-name");
    }
  }
  EXPECT_EQ(model.profile().buttons.front().displayName, "Fire");
  EXPECT_FALSE(model.profileEditing().renameButton("missing", "X"));
  EXPECT_EQ(error(), "button-unavailable");

  struct RateCase {
    double rate;
    bool accepted;
  } rates[] = {{2, true}, {20, true}, {1.99, false}, {20.01, false}, {notANumber, false}};
  // Both ends, 2 and 20, are allowed. The accepted 20 is followed only by refused rates, so
  // finding 20 after the loop shows that a refused call leaves the stored rate alone.
  for (const auto& c : rates) {
    EXPECT_EQ(model.profileEditing().setTurbo(id, true, c.rate), c.accepted) << c.rate;
    if (!c.accepted) {
      EXPECT_EQ(error(), "invalid-profile");
    }
  }
  EXPECT_EQ(model.profile().buttons.front().turboRate, 20);
  ASSERT_TRUE(model.profileEditing().setTurbo(id, false, std::nullopt));
  EXPECT_FALSE(model.profile().buttons.front().turboEnabled);
  EXPECT_EQ(model.profile().buttons.front().turboRate, 20) << "no rate given: only the switch changes";

  struct DeadzoneCase {
    double value;
    std::string code;
  } deadzones[] = {
      {0.05, ""}, {0.5, ""}, {0.04, "invalid-deadzone"}, {0.51, "invalid-deadzone"}, {notANumber, "invalid-deadzone"}};
  // The code column also says whether the value is accepted: an empty code means yes. The range
  // runs from 0.05 to 0.5, both ends included.
  for (const auto& c : deadzones) {
    EXPECT_EQ(model.profileEditing().setDeadzone(c.value), c.code.empty()) << c.value;
    if (!c.code.empty()) {
      EXPECT_EQ(error(), c.code);
    }
  }
  // Below the stick's radial hysteresis the profile itself is invalid.
  auto touchy = model.profile();
  // With a fresh id, saving adds a separate profile instead of replacing the one it was copied
  // from.
  touchy.id = foundation::UUID::random();
  touchy.name = "Touchy";
  touchy.joystickParameters = {0.2, 0.1, 6};
  ASSERT_TRUE(store.save(touchy, false));
  model.profileEditing().selectProfile(touchy.id);
  ASSERT_EQ(model.profile().id, touchy.id);
  // The table above accepted 0.05 for another profile, so the refusal here comes from the rule
  // that ties the stick's values together. That is why the code is the one for the profile and not
  // invalid-deadzone.
  EXPECT_FALSE(model.profileEditing().setDeadzone(0.05));
  EXPECT_EQ(error(), "invalid-profile");
}

TEST_F(VirtualControllerEditingTest, ATwelfthButtonFitsAndAThirteenthIsRefused) {
  enableBrowser();
  roomyViewports();
  // The assertion in the body also ends the loop: without it, a refused button would leave the
  // count below 12 forever.
  while (model.profileEditing().buttonCount() < 12) {
    ASSERT_TRUE(model.profileEditing().addButton("J", ControllerBinding{{ControllerKey::letter('J')}})) << error();
    const auto& added = model.profile().buttons.back();
    EXPECT_TRUE(added.id.starts_with("action-"));
    // Equal to its own lower-case form, so the id holds no ASCII capitals.
    EXPECT_EQ(added.id, foundation::asciiLowercased(added.id));
    EXPECT_TRUE(model.profile().portrait.buttons.contains(added.id));
    EXPECT_TRUE(model.profile().landscape.buttons.contains(added.id));
  }
  EXPECT_EQ(model.profileEditing().addButtonUnavailableReason(), "button-capacity");
  EXPECT_FALSE(model.profileEditing().addButton("J", ControllerBinding{{ControllerKey::letter('J')}}));
  EXPECT_EQ(error(), "button-capacity");
  EXPECT_EQ(model.profileEditing().buttonCount(), 12u);
}

// Only portrait is reported. Landscape then uses the same size turned, which is again 100 by 100,
// so neither orientation has room. Comparing the whole profile shows that no half-added button
// stays in the list or in one of the layouts.
TEST_F(VirtualControllerEditingTest, ACrowdedAreaRefusesANewButtonAndChangesNothing) {
  enableBrowser();
  // A stick alone fills a 100-point square: no button finds room beside it.
  model.handle(Event{Event::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 100, 100}});
  const auto before = model.profile();
  EXPECT_FALSE(model.profileEditing().addButton("J", ControllerBinding{{ControllerKey::letter('J')}}));
  EXPECT_EQ(error(), "button-position-unavailable");
  EXPECT_EQ(model.profile(), before);
}

TEST_F(VirtualControllerEditingTest, ConsoleButtonsAreAddedAsConsoleKeysWithTheirOwnSize) {
  attachConsole(ControllerProfileScope::emulatorNES);
  roomyViewports();
  // In a console profile the title "J" with the letter J key is turned into the console's A
  // button, name and binding included. It gets a diameter of 62, where a browser button gets 56.
  ASSERT_TRUE(model.profileEditing().addButton("J", ControllerBinding{{ControllerKey::letter('J')}})) << error();
  const auto& added = model.profile().buttons.back();
  EXPECT_EQ(added.displayName, "A");
  EXPECT_EQ(added.binding, (ControllerBinding{{ControllerKey::console(ControllerConsoleButton::a)}}));
  EXPECT_EQ(model.profile().portrait.buttons.at(added.id).diameter, 62);
  EXPECT_EQ(model.profile().landscape.buttons.at(added.id).diameter, 62);

  const auto count = model.profileEditing().buttonCount();
  // Only the title differs from the call above. With a small "j" the button is not converted, so
  // the keyboard key reaches the profile check and is refused there.
  model.profileEditing().addButton("j", ControllerBinding{{ControllerKey::letter('J')}});
  ASSERT_EQ(model.profileEditing().buttonCount(), count) << "a keyboard key has no place in a console profile";
  EXPECT_EQ(error(), "invalid-profile");
}

// One control may hold several keys, as the two shoulder buttons show, but never none: an empty
// binding is refused for buttons and stick directions alike.
TEST_F(VirtualControllerEditingTest, BindingsAndRemovalKeepTheMappingConsistent) {
  attachConsole(ControllerProfileScope::emulatorGBA);
  const std::string id = model.profile().buttons.front().id;
  const ControllerBinding shoulders{
      {ControllerKey::console(ControllerConsoleButton::l), ControllerKey::console(ControllerConsoleButton::r)}};
  ASSERT_TRUE(model.profileEditing().setButtonBinding(shoulders, id));
  EXPECT_EQ(model.profile().buttons.front().binding, shoulders);
  EXPECT_FALSE(model.profileEditing().setButtonBinding(ControllerBinding{}, id));
  EXPECT_EQ(error(), "invalid-key-binding");
  EXPECT_FALSE(model.profileEditing().setDirectionBinding(ControllerBinding{}, VirtualControllerJoystickDirection::up));
  EXPECT_EQ(error(), "invalid-key-binding");
  ASSERT_TRUE(model.profileEditing().setDirectionBinding(shoulders, VirtualControllerJoystickDirection::up));
  EXPECT_EQ(model.profileEditing().directionBinding(VirtualControllerJoystickDirection::up), shoulders);

  // Sets the control whose mapping is being chosen. Removing that button must clear it as well as
  // the entries in both layouts, or the id would point to a button that is gone.
  model.profileEditing().requestMapping(id);
  ASSERT_EQ(model.mappingControlID(), id);
  ASSERT_TRUE(model.profileEditing().removeButton(id));
  EXPECT_EQ(model.mappingControlID(), std::nullopt);
  EXPECT_FALSE(model.profile().portrait.buttons.contains(id));
  EXPECT_FALSE(model.profile().landscape.buttons.contains(id));
  EXPECT_FALSE(model.profileEditing().setButtonBinding(shoulders, id)) << "a picker left open on a deleted button";
  EXPECT_EQ(error(), "button-unavailable");
}

// The store accepts this profile, so the refusal comes from the selection step, which leaves the
// earlier profile current.
TEST_F(VirtualControllerEditingTest, AStoredTapTriggerIsNotSelected) {
  enableBrowser();
  auto tapping = model.profile();
  tapping.id = foundation::UUID::random();
  tapping.name = "Tapping";
  tapping.buttons.front().trigger = ControllerTrigger::tap;
  ASSERT_TRUE(store.save(tapping, false));
  const auto before = model.profile().id;
  model.profileEditing().selectProfile(tapping.id);
  EXPECT_EQ(error(), "unsupported-trigger");
  EXPECT_EQ(model.profile().id, before);
}

TEST_F(VirtualControllerEditingTest, MatchingAPageWritesItsOriginAndPathIntoTheFile) {
  enableBrowser();
  model.profileEditing().createProfile("Arcade");
  model.profileEditing().matchCurrentPage(false);
  EXPECT_EQ(error(), "matching-unavailable");
  EXPECT_FALSE(model.profileEditing().canMatchCurrentPage());

  // This call also tells the model which page is open; before it there is nothing to match. The
  // query x=1 is meant to be dropped: only the origin and the path "/play/level" go into the rule.
  model.applyMatchingProfile(foundation::URL::parse("https://games.example/play/level?x=1"));
  ASSERT_TRUE(model.profileEditing().canMatchCurrentPage());
  model.profileEditing().matchCurrentPage(true);
  ASSERT_TRUE(model.profile().matchRule);
  EXPECT_EQ(model.profile().matchRule->origin, "https://games.example");
  EXPECT_EQ(model.profile().matchRule->pathPrefix, "/play/level");
  const std::string file = readAll(store.fileURL());
  EXPECT_NE(file.find("https://games.example"), std::string::npos);
  EXPECT_NE(file.find("/play/level"), std::string::npos);

  // Matching again without the path replaces the rule: the origin stays and the earlier path
  // prefix is removed.
  model.profileEditing().matchCurrentPage(false);
  EXPECT_EQ(model.profile().matchRule->pathPrefix, std::nullopt);
  ASSERT_TRUE(model.profileEditing().removeSiteMatch());
  EXPECT_EQ(model.profile().matchRule, std::nullopt);
}

TEST_F(VirtualControllerEditingTest, ALayoutEditIsOneTransactionSavedOnceOrCancelled) {
  enableBrowser();
  model.profileEditing().createProfile("Edited");
  const auto before = model.profile();
  model.layoutEditing().begin();
  ASSERT_TRUE(model.isEditing());

  // A centre at x 1.2 is refused and the overlay reloads through a new session id.
  auto layout = model.configuration().layouts.portrait;
  layout.buttons.begin()->second.x = 1.2;
  model.layoutEditing().applyChange(VirtualControllerOverlayOrientation::portrait, layout);
  EXPECT_EQ(error(), "invalid-layout");
  EXPECT_TRUE(model.configuration().sessionID.starts_with("editing-"));
  EXPECT_EQ(model.profile(), before);

  // Reset during the edit, then cancel: as before the edit.
  ASSERT_TRUE(model.profileEditing().resetProfileLayout());
  model.layoutEditing().cancel();
  EXPECT_EQ(model.profile(), before);
  EXPECT_FALSE(model.isEditing());

  // A failed save keeps the edit; a later one ends it and stores once.
  model.layoutEditing().begin();
  // Taken afresh from the configuration, because the variable still holds the portrait layout with
  // the refused centre of 1.2.
  layout = model.configuration().layouts.landscape;
  layout.buttons.begin()->second.x = 0.4;
  model.layoutEditing().applyChange(VirtualControllerOverlayOrientation::landscape, layout);
  ASSERT_NE(model.profile(), before);
  ASSERT_TRUE(model.profileEditing().setDeadzone(0.25)) << "edits during a layout edit are not stored yet";
  EXPECT_EQ(model.profile().joystickParameters.deadzone, 0.25);
  breakStore();
  model.layoutEditing().save();
  EXPECT_TRUE(model.layoutEditing().saveFailed());
  EXPECT_TRUE(model.isEditing());
  EXPECT_EQ(error(), "profile-storage-failed");
  repairStore();
  model.layoutEditing().save();
  EXPECT_FALSE(model.layoutEditing().saveFailed());
  EXPECT_FALSE(model.isEditing());
  // Read from the store, not the model, to show that the one save carried both the moved button
  // and the dead zone changed during the edit.
  const auto stored = store.profiles(ControllerProfileScope::browser, false);
  const auto saved = std::find_if(stored.begin(), stored.end(), [&](const auto& p) { return p.id == before.id; });
  ASSERT_NE(saved, stored.end());
  EXPECT_EQ(saved->landscape, model.profile().landscape);
  EXPECT_EQ(saved->joystickParameters.deadzone, 0.25);
}

// The model is attached as private before the profile is created. The profile can then be counted
// in the store's private list, while neither the defaults nor the file on disk may show a trace of
// it.
TEST_F(VirtualControllerEditingTest, PrivateSelectionsStayOutOfTheDefaults) {
  model.attach(nullptr, "page", true, std::nullopt);
  enableBrowser();
  model.profileEditing().createProfile("Secret");
  EXPECT_EQ(defaults.stringValue(model.selectedProfileKey()), "");
  EXPECT_TRUE(store.profileCount(true) > 0);
  EXPECT_EQ(readAll(store.fileURL()).find("Secret"), std::string::npos) << "private profiles stay in memory";
}

} // namespace
