// The settings sheet through its real widgets: pages, Done and Escape, the key picker's
// Save, a new button's settings, sub-sheets closing on a profile change, and
// the dead-zone slider committing only when the pointer lets go.
#include <gtest/gtest.h>

#include <gdk/x11/gdkx.h>
#include <gtkmm.h>

#include <memory>
#include <optional>

#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/settings/VirtualControllerButtonSettingsView.h"
#include "virtualcontroller/settings/VirtualControllerKeyPicker.h"
#include "virtualcontroller/settings/VirtualControllerSettingsView.h"

namespace {

using testsupport::namedButton;
using testsupport::namedWidget;

// Emits the signal directly, so the handlers run without pointer or focus, and even on an
// insensitive button. Tests that care about sensitivity must check it themselves.
void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Runs xdotool to send real X input. True means that it started, ended within the wait and exited
// with status zero; a failed start is also recorded as a test failure.
bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Glib::Pid pid = 0;
  try {
    // DO_NOT_REAP_CHILD leaves the exit status for the child watch below, which could not collect
    // it otherwise.
    Glib::spawn_async("", argv, Glib::SpawnFlags::SEARCH_PATH | Glib::SpawnFlags::DO_NOT_REAP_CHILD, {}, &pid);
  } catch (const Glib::Error& error) {
    ADD_FAILURE() << "xdotool: " << error.what();
    return false;
  }
  // Shared with the watch handler, because the child may end after the wait has given up and this
  // function has returned; a plain local would be gone by then.
  auto status = std::make_shared<std::optional<int>>();
  Glib::signal_child_watch().connect(
      [status](Glib::Pid child, int result) {
        Glib::spawn_close_pid(child);
        *status = result;
      },
      pid);
  // The watch is dispatched by the main loop, so the loop has to spin here. The status is read
  // only after the wait succeeded, when the optional holds a value.
  return testsupport::spinUntil([&] { return status->has_value(); }) && g_spawn_check_wait_status(**status, nullptr);
}

// The widget's point at (fx, fy) of its size in the X window's coordinates.
std::optional<std::pair<std::string, std::pair<int, int>>> screenPoint(Gtk::Widget& widget, double fx, double fy) {
  auto* native = widget.get_native();
  const graphene_point_t point{float(widget.get_width() * fx), float(widget.get_height() * fy)};
  graphene_point_t inNative{};
  // Converts the point into the coordinates of the native widget, the window that owns the X
  // surface. It fails when the two share no common ancestor, and the caller then gets nullopt.
  if (!native || !gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native->gobj()), &point, &inNative))
    return std::nullopt;
  double surfaceX = 0, surfaceY = 0;
  // The native widget can sit at an offset inside its surface, for example behind a client-side
  // shadow. Without adding this offset the pointer would land beside the target.
  gtk_native_get_surface_transform(native->gobj(), &surfaceX, &surfaceY);
  return std::pair{std::to_string(gdk_x11_surface_get_xid(native->get_surface()->gobj())),
                   std::pair{int(inNative.x + surfaceX), int(inNative.y + surfaceY)}};
}

class VirtualControllerSettingsSheetTest : public ::testing::Test {
protected:
  VirtualControllerSettingsSheetTest()
      : defaults(folder.path() / "defaults.json"), store(folder.path() / "VirtualController"), model(store, defaults) {
    // Replaces the shuffle of the anchors with one that leaves their order alone, so that a new
    // button's place does not vary between runs.
    model.layoutEditing().setAnchorShuffle([](std::vector<std::string>&) {});
  }
  // Takes the sheet out of the window first, then destroys it while the model it refers to is
  // still alive. The queued work runs last, before the members themselves go.
  ~VirtualControllerSettingsSheetTest() override {
    if (window) {
      window->unset_child();
      window->close();
    }
    sheet.reset();
    testsupport::runQueuedWork();
  }

  // Brings up the sheet in a real window: the browser scope needs expanded controls, a console
  // scope goes over the native road. The assertion at the end returns from this helper alone, so
  // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void open(ControllerProfileScope scope, std::optional<std::string> control = std::nullopt) {
    if (scope == ControllerProfileScope::browser)
      model.setExpandedControlsEnabled(true);
    else
      model.nativeRoad().attach(scope, [](const auto&) {});
    // Asked for before the sheet is built, so the sheet has to pick up the page from the model's
    // present state and not from a change it hears about.
    model.profileEditing().requestMapping(control);
    sheet = std::make_unique<VirtualControllerSettingsView>(model);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(480, 900);
    window->set_child(*sheet);
    window->present();
    ASSERT_TRUE(testsupport::spinUntil([&] { return sheet->get_mapped(); }));
  }

  // Gives null both when no widget has the name and when it has another type, so callers assert
  // the result before using it.
  template <class Type = Gtk::Widget>
  Type* find(Gtk::Widget& root, std::string_view name) {
    return dynamic_cast<Type*>(testsupport::findWidget(root, name));
  }

  // The window and the sheet come last and are therefore destroyed before the model, should the
  // destructor above not have done it already.
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults;
  ControllerProfileStore store;
  VirtualControllerSessionModel model;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<VirtualControllerSettingsView> sheet;
};

TEST_F(VirtualControllerSettingsSheetTest, PagesFollowTheModelAndDoneClosesThroughIt) {
  ASSERT_NO_FATAL_FAILURE(open(ControllerProfileScope::emulatorNES));
  EXPECT_EQ(sheet->pages().get_visible_child_name(), "mappings");
  auto* title = find<Gtk::Label>(*sheet, "virtualController.settingsTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->get_text(), "Key Settings");
  // The widget has to exist, as the result is dereferenced at once; is_drawable then tells whether
  // it is really shown.
  EXPECT_FALSE(find(*sheet, "virtualController.preset.wasd")->is_drawable()) << "no presets over a console";
  EXPECT_FALSE(find(*sheet, "virtualController.legacyKeyCode")->is_drawable());

  // Changes the model alone, without touching a widget: the open sheet must follow by itself, as
  // it must for the language below.
  model.profileEditing().showProfiles();
  EXPECT_EQ(sheet->pages().get_visible_child_name(), "profiles");
  EXPECT_EQ(title->get_text(), "Controller Profiles");

  model.setLanguageTag("zh-Hans");
  EXPECT_EQ(title->get_text(), "控制器配置");

  auto* done = find<Gtk::Button>(*sheet, "virtualController.settingsDone");
  ASSERT_TRUE(done);
  // The check is on the model, not on the window: Done asks the model to close, and whoever shows
  // the sheet reacts to the page being gone.
  click(*done);
  EXPECT_EQ(model.settingsPage(), std::nullopt);
}

TEST_F(VirtualControllerSettingsSheetTest, EscapeClosesTheSheetWhereverTheKeysAre) {
  ASSERT_NO_FATAL_FAILURE(open(ControllerProfileScope::emulatorNES));
  // The keys stay with the window (the game has them), not with a control of the sheet.
  window->unset_focus();
  const auto id = std::to_string(gdk_x11_surface_get_xid(window->get_surface()->gobj()));
  // Waits for the focus to arrive before the key is sent; otherwise Escape could go to whichever
  // window had it before.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  TALVO_WAIT_UNTIL(model.settingsPage() == std::nullopt);
}

TEST_F(VirtualControllerSettingsSheetTest, TheKeyPickerSavesOnlyABindingTheConsoleHas) {
  ASSERT_NO_FATAL_FAILURE(open(ControllerProfileScope::emulatorNES));
  auto* up = find<Gtk::Button>(*sheet, "virtualController.direction.up");
  ASSERT_TRUE(up);
  click(*up);
  // The picker lives in a sheet of its own, so it is searched from that sheet's root and not from
  // the settings sheet.
  ASSERT_TRUE(sheet->keyPickerSheet());
  auto* picker = dynamic_cast<VirtualControllerKeyPicker*>(
      testsupport::findWidget(*sheet->keyPickerSheet(), "virtualController.keyPicker"));
  ASSERT_TRUE(picker);
  EXPECT_FALSE(find(*picker, "virtualController.key.KeyJ")) << "console buttons only";
  ASSERT_TRUE(find(*picker, "virtualController.key.ConsoleUp"));

  // Holds a typed text and whether Save may take it. The refused rows cover an unknown key, four
  // keys, a button the NES lacks and an empty text.
  struct Case {
    std::string text;
    bool savable;
  } cases[] = {{"J+?", false}, {"A+B+Start+Select", false}, {"L", false}, {"", false}, {"A+B", true}};
  for (const auto& c : cases) {
    namedWidget<Gtk::Entry>(*picker, "virtualController.keyExpression").set_text(c.text);
    EXPECT_EQ(namedButton(*picker, "virtualController.keysSave").get_sensitive(), c.savable) << c.text;
    // The error line is the exact opposite of Save, so a refused text also says that it is
    // refused.
    EXPECT_EQ(find(*picker, "virtualController.keyExpressionError")->get_visible(), !c.savable) << c.text;
  }
  // A tap on a row rewrites the text.
  click(*find<Gtk::Button>(*picker, "virtualController.key.ConsoleStart"));
  EXPECT_EQ(picker->keyExpression(), "A+B+Start");
  // At three keys the unselected rows are disabled. Start is selected, so tapping it once more
  // takes it out again and leaves "A+B".
  EXPECT_FALSE(find(*picker, "virtualController.key.ConsoleSelect")->get_sensitive()) << "three keys are selected";
  click(*find<Gtk::Button>(*picker, "virtualController.key.ConsoleStart"));
  EXPECT_EQ(picker->keyExpression(), "A+B");
  click(namedButton(*picker, "virtualController.keysSave"));
  // Save writes through to the model's profile, with the keys in the order of the text.
  EXPECT_EQ(model.profileEditing().directionBinding(VirtualControllerJoystickDirection::up),
            (ControllerBinding{{ControllerKey::console(ControllerConsoleButton::a),
                                ControllerKey::console(ControllerConsoleButton::b)}}));
  EXPECT_EQ(sheet->keyPickerSheet(), nullptr) << "a taken binding closes the picker";
}

TEST_F(VirtualControllerSettingsSheetTest, ANewButtonOpensItsSettingsAndTurboShowsItsRate) {
  ASSERT_NO_FATAL_FAILURE(open(ControllerProfileScope::browser));
  // No overlay runs in this test, so its size is reported by hand before a button is added to the
  // layout.
  model.handle(VirtualControllerOverlayEvent{
      VirtualControllerOverlayEvent::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 1024, 1366}});
  auto* add = find<Gtk::Button>(*sheet, "virtualController.addActionButton");
  ASSERT_TRUE(add);
  click(*add);
  ASSERT_TRUE(sheet->propertyTarget());
  // Copied, because the target is cleared when the sheet closes, while the id is part of the
  // widget names used below.
  const std::string id = *sheet->propertyTarget();
  // New buttons are appended, which is why the later checks may read the profile's last button.
  EXPECT_EQ(model.profile().buttons.back().id, id);
  ASSERT_TRUE(sheet->buttonSettingsSheet());
  auto& page = namedWidget<Gtk::Widget>(*sheet->buttonSettingsSheet(), "virtualController.buttonSettings." + id);
  auto* turbo = find<Gtk::Switch>(page, "virtualController.turbo." + id);
  auto* rate = find(page, "virtualController.turboRate." + id);
  ASSERT_TRUE(turbo && rate);
  EXPECT_FALSE(rate->is_drawable());
  turbo->activate(); // the switch may finish its slide first
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.profile().buttons.back().turboEnabled; }));
  ASSERT_TRUE(testsupport::spinUntil([&] { return rate->is_drawable(); }));
  // The new button starts at a rate of 10: 1000 ms / 10 gives 100 ms per press. The same rate
  // shows in the summary on the mappings page behind the sheet.
  EXPECT_EQ(find<Gtk::Label>(page, "virtualController.turboInterval." + id)->get_text(), "100 ms per press");
  EXPECT_EQ(find<Gtk::Label>(*sheet, "virtualController.turboSummary." + id)->get_text(), "Turbo · 10 per second");

  auto* name = find<Gtk::Entry>(page, "virtualController.buttonName");
  auto* save = find<Gtk::Button>(page, "virtualController.saveButtonName");
  ASSERT_TRUE(name && save);
  // One more than the 20 characters a button name may have.
  name->set_text(std::string(21, 'n'));
  EXPECT_FALSE(save->get_sensitive());
  name->set_text("Boost");
  ASSERT_TRUE(save->get_sensitive());
  click(*save);
  EXPECT_EQ(model.profile().buttons.back().displayName, "Boost");
  EXPECT_EQ(sheet->buttonSettingsSheet(), nullptr) << "a saved name returns";
}

TEST_F(VirtualControllerSettingsSheetTest, AProfileChangeClosesTheSubSheetsAndProfilesAreManagedOnTheirPage) {
  ASSERT_NO_FATAL_FAILURE(open(ControllerProfileScope::browser));
  const auto first = model.profile().id;
  model.profileEditing().showProfiles();
  auto* newName = find<Gtk::Entry>(*sheet, "virtualController.newProfileName");
  auto* create = find<Gtk::Button>(*sheet, "virtualController.profileCreate");
  ASSERT_TRUE(newName && create);
  newName->set_text(" ");
  EXPECT_FALSE(create->get_sensitive());
  // The surrounding spaces are trimmed on creation, so the profile is named "Racer". The single
  // space before it trims to nothing and cannot be created.
  newName->set_text(" Racer ");
  ASSERT_TRUE(create->get_sensitive());
  click(*create);
  EXPECT_EQ(model.profile().name, "Racer");
  // The field is emptied after creating, so a second click cannot make another profile from the
  // same text.
  EXPECT_EQ(newName->get_text(), "");
  EXPECT_EQ(find<Gtk::Entry>(*sheet, "virtualController.profileName")->get_text(), "Racer");
  EXPECT_TRUE(find(*sheet, "virtualController.profileChecked." + model.profile().id.uuidString())->get_visible());
  EXPECT_FALSE(find(*sheet, "virtualController.profileChecked." + first.uuidString())->get_visible());

  // Opens the picker through the sheet's own setter, so that a sub-sheet is open when the profile
  // changes.
  sheet->setKeyTarget(VirtualControllerKeyTarget::stick(VirtualControllerJoystickDirection::left));
  ASSERT_TRUE(sheet->keyPickerSheet());
  auto* row = find<Gtk::Button>(*sheet, "virtualController.profile." + first.uuidString());
  ASSERT_TRUE(row);
  click(*row);
  EXPECT_EQ(model.profile().id, first);
  // Both the picker and its target must go: a target left behind would point the next saved
  // binding at a profile the user did not open it for.
  EXPECT_EQ(sheet->keyPickerSheet(), nullptr);
  EXPECT_EQ(sheet->keyTarget(), std::nullopt);
  EXPECT_NE(find<Gtk::Entry>(*sheet, "virtualController.profileName")->get_text(), "Racer");
}

TEST_F(VirtualControllerSettingsSheetTest, TheDeadZoneSliderCommitsWhenThePointerLetsGo) {
  ASSERT_NO_FATAL_FAILURE(open(ControllerProfileScope::browser));
  auto* scale = find<Gtk::Scale>(*sheet, "virtualController.deadzone");
  ASSERT_TRUE(scale);
  // The width has to be allocated first: screenPoint multiplies it, and with zero both points
  // would fall on the same spot.
  ASSERT_TRUE(testsupport::spinUntil([&] { return scale->get_width() > 0 && scale->is_drawable(); }));
  const double stored = model.profile().joystickParameters.deadzone;
  const auto start = screenPoint(*scale, 0.35, 0.5);
  const auto end = screenPoint(*scale, 0.85, 0.5);
  ASSERT_TRUE(start && end);
  // Moves and presses in one xdotool run, so the button goes down at the start point.
  ASSERT_TRUE(xdotool({"mousemove", "--window", start->first, std::to_string(start->second.first),
                       std::to_string(start->second.second), "mousedown", "1"}));
  ASSERT_TRUE(xdotool(
      {"mousemove", "--window", end->first, std::to_string(end->second.first), std::to_string(end->second.second)}));
  // Motion events arrive through the main loop, hence the wait. The page must already show a value
  // more than 0.1 above the stored one while the model still has the old one.
  ASSERT_TRUE(testsupport::spinUntil([&] { return sheet->mappingsPage().deadzone() > stored + 0.1; }));
  EXPECT_EQ(model.profile().joystickParameters.deadzone, stored) << "nothing is committed while held";
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(testsupport::spinUntil([&] { return model.profile().joystickParameters.deadzone != stored; }));
  // What is committed is the value the page showed at release, not one computed anew.
  EXPECT_DOUBLE_EQ(model.profile().joystickParameters.deadzone, sheet->mappingsPage().deadzone());
}

} // namespace
