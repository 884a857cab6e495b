// The overlay with the real session model in a real window, driven with real
// pointer input through the X server (the suite has a display of its own):
// presses and drags on a button and the stick reach the model's receiver, empty
// area lets clicks through except while editing, the layout editor moves and
// resizes controls, the tools menu opens the opacity sheet whose Cancel and
// Save decide, configurations release held input with their reasons, and the
// drawn pixels sit where the frames say.
#include <gtest/gtest.h>

#include <functional>
#include <gtkmm.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PointerDriving.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/views/VirtualControllerActionView.h"
#include "virtualcontroller/views/VirtualControllerJoystickView.h"
#include "virtualcontroller/views/VirtualControllerOpacitySheet.h"
#include "virtualcontroller/views/VirtualControllerOverlay.h"
#include "virtualcontroller/views/VirtualControllerResizeHandleView.h"

namespace {

using namespace pointerdriving;
using Event = VirtualControllerOverlayEvent;
using Kind = ControllerKeyTransition::Kind;
using testsupport::namedButton;
using testsupport::namedWidget;

// Keeps the reasons in the order they were reported and skips other kinds of event, so an empty
// result means that no ReleaseAll was sent at all.
std::vector<std::string> releaseReasons(const std::vector<Event>& events) {
  std::vector<std::string> reasons;
  for (const auto& event : events) {
    // get_if gives null when the variant holds another alternative, so this test both selects the
    // event and gives access to its reason.
    if (auto* release = std::get_if<Event::ReleaseAll>(&event.value)) reasons.push_back(release->reason);
  }
  return reasons;
}

// Inside this template Kind is the event alternative to count, such as Event::LayoutChanged, and
// hides the file's alias for the key transition kind.
template <class Kind>
std::size_t countOf(const std::vector<Event>& events) {
  return std::ranges::count_if(events, [](const Event& event) { return std::holds_alternative<Kind>(event.value); });
}

// A widget with a text property equal to the text, below the root.
Gtk::Widget* findByText(GtkWidget* root, const std::string& text) {
  // The search goes depth first and looks at a widget before its children. A widget that matches
  // but is not mapped is passed over, though its children are still searched.
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    // The property is looked up on the class first, because g_object_get on a property the widget
    // lacks only logs a warning and leaves the pointer unset.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(child), "text") && gtk_widget_get_mapped(child)) {
      gchar* own = nullptr;
      // For a string property g_object_get hands out a copy, possibly null, that the caller must
      // free. The comparison is therefore done before g_free and its result kept.
      g_object_get(child, "text", &own, nullptr);
      const bool same = own && text == own;
      g_free(own);
      if (same) return Glib::wrap(child);
    }
    if (auto* found = findByText(child, text)) return found;
  }
  return nullptr;
}

// Gives each test its own folder, defaults, profile store and model, so nothing saved by one test
// is seen by the next. A test makes an overlay, hands it to show, and may then use content() and
// the helpers built on it, which need the overlay to be in place.
class VirtualControllerOverlayTest : public ::testing::Test {
protected:
  VirtualControllerOverlayTest()
      : defaults(folder.path() / "defaults.json"), store(folder.path() / "VirtualController"), model(store, defaults) {
    // The language is fixed because tests look up and compare English texts such as "Opacity" and
    // "Save".
    model.setLanguageTag("en");
    // Stands in for the emulator: every transition in a batch is flattened into received, in
    // order, keeping just its kind and code.
    model.nativeRoad().attach(ControllerProfileScope::emulatorGBA,
                              [this](const std::vector<ControllerKeyTransition>& batch) {
                                for (const auto& transition : batch)
                                  received.push_back({transition.kind, transition.code});
                              });
    model.show();
  }
  ~VirtualControllerOverlayTest() override {
    // The order matters. The model's signal is cut first, since its slot calls the overlay through
    // a raw pointer that is not cleared. The stack is a member of the fixture, so it is taken out
    // of the window before the window goes. The window is null if show never ran.
    connection.disconnect();
    if (window) window->unset_child();
    overlay.reset();
    window.reset();
  }

  // The overlay over a plain widget that counts the clicks it gets.
  void show(std::unique_ptr<VirtualControllerOverlay> made, int width = 800, int height = 600) {
    // The fixture owns the overlay; the stack below only holds it as a child widget.
    overlay = std::move(made);
    base.set_name("beneath");
    // The base and the overlay are siblings in the stack, so this gesture sees a click only when
    // the overlay does not claim that point for itself.
    auto clicks = Gtk::GestureClick::create();
    clicks->signal_released().connect([this](int, double x, double y) { clicksBeneath.push_back({x, y}); });
    base.add_controller(clicks);
    stack.set_child(base);
    stack.add_overlay(*overlay);
    overlay->set_halign(Gtk::Align::FILL);
    overlay->set_valign(Gtk::Align::FILL);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->set_child(stack);
    window->present();
    // A fatal assertion here leaves show but not the calling test.
    ASSERT_TRUE(testsupport::waitForPaintedFrame(*window));
    // Frames depend on the size the content was given, and the tests read coordinates right after
    // show, so it returns only once the stick has a frame.
    TALVO_WAIT_UNTIL(content().get_width() > 0 && content().frameOf("joystick").has_value());
  }

  // Bound like the window binds it, with every event also kept here.
  std::unique_ptr<VirtualControllerOverlay> recordingOverlay() {
    auto made = std::make_unique<VirtualControllerOverlay>();
    connection = model.signalChanged().connect([this] { reconfigure(); });
    // The raw pointer is needed because the fixture's own overlay stays null until show receives
    // the object. It must be set before reconfigure, which does nothing while it is null.
    overlayPointer = made.get();
    reconfigure();
    return made;
  }
  void reconfigure() {
    if (overlayPointer)
      overlayPointer->configure(model.configuration(), [this](const Event& event) {
        // The event is stored before the model handles it, so the list keeps the overlay's order
        // even if handling it changes the model and configures the overlay again.
        events.push_back(event);
        model.handle(event);
      });
  }

  VirtualControllerOverlayView& content() { return overlay->content(); }
  std::string firstButton() { return content().buttonIDs().at(0); }
  // A missing frame is recorded as a failure and gives a default point, so the caller carries on
  // without reading an empty optional.
  VirtualControllerPoint centerOf(const std::string& id) {
    auto frame = content().frameOf(id);
    EXPECT_TRUE(frame);
    return frame ? frame->center() : VirtualControllerPoint{};
  }
  bool waitForLayout() { return testsupport::waitForPaintedFrame(*window); }

  // Members are built in this order and destroyed in reverse: the paths of defaults and store come
  // from the folder, and the model is given both.
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults;
  ControllerProfileStore store;
  VirtualControllerSessionModel model;
  struct Received {
    Kind kind;
    std::string code;
    // The defaulted equality lets tests compare a whole transition, kind and code, in one
    // expectation.
    bool operator==(const Received&) const = default;
  };
  std::vector<Received> received;
  // Filled only by tests that bind a recording callback; with makeVirtualControllerOverlay it
  // stays empty.
  std::vector<Event> events;
  std::vector<std::pair<double, double>> clicksBeneath;
  Gtk::Overlay stack;
  Gtk::Box base;
  std::unique_ptr<VirtualControllerOverlay> overlay;
  // Does not own the overlay, and is set only by recordingOverlay. Tests that configure their host
  // by hand leave it null.
  VirtualControllerOverlay* overlayPointer = nullptr;
  std::unique_ptr<Gtk::Window> window;
  sigc::connection connection;
};

TEST_F(VirtualControllerOverlayTest, PressesAndDragsOnAButtonAndTheStickReachTheReceiver) {
  show(makeVirtualControllerOverlay(model));
  ASSERT_FALSE(content().buttonIDs().empty());
  const auto button = centerOf(firstButton());

  ASSERT_TRUE(pressAt(content(), button.x, button.y));
  // Input travels through the X server and the main loop, so its effect has to be waited for and
  // cannot be read right after the press.
  TALVO_WAIT_UNTIL(!received.empty());
  EXPECT_EQ(received.front().kind, Kind::down);
  // Sliding off the circle releases at once, before the mouse lets go.
  ASSERT_TRUE(dragTo(content(), button.x, button.y, button.x, button.y - 120));
  TALVO_WAIT_UNTIL(received.size() == 2u);
  // The release must carry the code of the press; otherwise the receiver would be left with a key
  // held down.
  EXPECT_EQ(received[1], (Received{Kind::up, received[0].code}));
  ASSERT_TRUE(release());
  // An event that should not come cannot be waited for, so the queue is drained and the count is
  // then checked to be unchanged.
  testsupport::runQueuedWork();
  EXPECT_EQ(received.size(), 2u) << "the lift of an exited press reports nothing";

  // Emptied so that front() below is the stick's first transition and not the button's.
  received.clear();
  const auto stick = centerOf("joystick");
  ASSERT_TRUE(pressAt(content(), stick.x, stick.y));
  // The drag moves 60 to the right and leaves the height alone, so only the right direction is
  // expected first.
  ASSERT_TRUE(dragTo(content(), stick.x, stick.y, stick.x + 60, stick.y));
  TALVO_WAIT_UNTIL(!received.empty());
  EXPECT_EQ(received.front(), (Received{Kind::down, "ConsoleRight"}));
  EXPECT_TRUE(content().joystick().isDriven());
  ASSERT_TRUE(release());
  // back() may be read here because the wait above has already seen at least one transition.
  TALVO_WAIT_UNTIL(received.back() == (Received{Kind::up, "ConsoleRight"}));
  EXPECT_FALSE(content().joystick().isDriven());
}

TEST_F(VirtualControllerOverlayTest, EmptyAreaLetsClicksThroughExceptWhileEditing) {
  show(makeVirtualControllerOverlay(model));
  // The middle of the default 800 by 600 window, where the test counts on no control being placed.
  const double emptyX = 400, emptyY = 300;
  ASSERT_TRUE(clickAt(content(), emptyX, emptyY));
  TALVO_WAIT_UNTIL(clicksBeneath.size() == 1u);

  model.layoutEditing().begin();
  ASSERT_TRUE(model.isEditing());
  ASSERT_TRUE(waitForLayout());
  EXPECT_TRUE(namedWidget<Gtk::Label>(content(), "virtualController.editingTitle").get_visible());
  // The three clicks differ in height, 300, 250 and 350, so the recorded y tells which of them
  // came through.
  ASSERT_TRUE(clickAt(content(), emptyX, emptyY - 50));
  model.layoutEditing().cancel();
  ASSERT_FALSE(model.isEditing());
  ASSERT_TRUE(waitForLayout());
  // The click made while editing, had it arrived, would come before this one.
  ASSERT_TRUE(clickAt(content(), emptyX, emptyY + 50));
  // Waiting for two or more and then asserting exactly two separates a late click from an extra
  // one. Had the editing click leaked, the second entry would lie near 250 instead of 350.
  TALVO_WAIT_UNTIL(clicksBeneath.size() >= 2u);
  ASSERT_EQ(clicksBeneath.size(), 2u);
  EXPECT_NEAR(clicksBeneath[1].second, emptyY + 50, 2);
}

TEST_F(VirtualControllerOverlayTest, TheEditorMovesAButtonAndTheResizeHandleGrowsIt) {
  show(recordingOverlay());
  model.layoutEditing().begin();
  ASSERT_TRUE(waitForLayout());
  const std::string id = firstButton();
  const auto before = *content().frameOf(id);

  // A drag moves the button and selects it; its end reports the layout.
  events.clear();
  ASSERT_TRUE(pressAt(content(), before.midX(), before.midY()));
  ASSERT_TRUE(dragTo(content(), before.midX(), before.midY(), before.midX() - 100, before.midY() - 60));
  ASSERT_TRUE(release());
  TALVO_WAIT_UNTIL(countOf<Event::LayoutChanged>(events) >= 1u);
  ASSERT_TRUE(waitForLayout());
  // The frame is read again after a new layout; the one taken before the drag is a copy and keeps
  // the old place.
  const auto moved = *content().frameOf(id);
  EXPECT_NEAR(moved.midX(), before.midX() - 100, 2);
  EXPECT_NEAR(moved.midY(), before.midY() - 60, 2);
  EXPECT_EQ(content().selectedControl(), std::optional<std::string>(id));
  EXPECT_TRUE(received.empty()) << "editing sends no input";
  ASSERT_TRUE(content().resizeHandleFrame().has_value());
  EXPECT_TRUE(content().resizeHandle().isActive());

  // Dragging the handle up and right grows the button around its centre, up to 100 points.
  const auto handle = *content().resizeHandleFrame();
  const auto glyph = content().resizeHandle().glyphCenter();
  // The glyph's centre is relative to the handle and the handle's frame to the content, so the two
  // are added to get a point that pressAt can use.
  const VirtualControllerPoint start{handle.x + glyph.x, handle.y + glyph.y};
  ASSERT_TRUE(pressAt(content(), start.x, start.y));
  ASSERT_TRUE(dragTo(content(), start.x, start.y, start.x + 15, start.y - 15));
  ASSERT_TRUE(release());
  TALVO_WAIT_UNTIL(content().frameOf(id)->width > moved.width + 10);
  const auto grown = *content().frameOf(id);
  // Moving 15 right and 15 up is (15 + 15) / √2, about 21.2, along the diagonal. The centre stays
  // fixed, so the width grows by twice that, about 42.4. A button 50 wide would become 92.4, while
  // one 60 wide would stop at 100.
  EXPECT_NEAR(grown.width, std::min(100.0, moved.width + 2 * 30 / std::sqrt(2.0)), 2);
  EXPECT_NEAR(grown.midX(), moved.midX(), 1);
  EXPECT_NEAR(grown.midY(), moved.midY(), 1);

  // A second tap on the selected button asks for its mapping.
  ASSERT_TRUE(clickAt(content(), grown.midX() - 5, grown.midY() + 5));
  TALVO_WAIT_UNTIL(countOf<Event::MappingRequested>(events) == 1u);

  // Save reports the working layout, then the request.
  events.clear();
  ASSERT_TRUE(clickOn(testsupport::namedButton(content(), "virtualController.saveLayout")));
  TALVO_WAIT_UNTIL(countOf<Event::SaveLayoutRequested>(events) == 1u);
  const auto save = std::ranges::find_if(
      events, [](const Event& event) { return std::holds_alternative<Event::SaveLayoutRequested>(event.value); });
  // The request must not be the first event, both because a layout has to come before it and
  // because std::prev below needs an element to step back to.
  ASSERT_NE(save, events.begin());
  EXPECT_TRUE(std::holds_alternative<Event::LayoutChanged>(std::prev(save)->value));
}

TEST_F(VirtualControllerOverlayTest, TheToolsMenuOpensTheOpacitySheetWhoseCancelAndSaveDecide) {
  show(makeVirtualControllerOverlay(model));
  // Kept to compare with after each cancel, when the live value must be back at this number.
  const double saved = model.configuration().opacity;
  // Opens the menu, checks the entry and clicks it, then waits for the sheet. A failed ASSERT
  // leaves only this lambda, which is why each caller checks again that the sheet exists.
  auto chooseOpacity = [&] {
    ASSERT_TRUE(clickOn(testsupport::namedWidget<Gtk::MenuButton>(content(), "virtualController.tools")));
    auto* popover = testsupport::namedWidget<Gtk::MenuButton>(content(), "virtualController.tools").get_popover();
    ASSERT_TRUE(popover);
    TALVO_WAIT_UNTIL(popover->get_mapped());
    Gtk::Widget* entry = nullptr;
    // The search is repeated inside the wait because the entries may appear later than the
    // popover, and the assignment keeps the widget found.
    TALVO_WAIT_UNTIL((entry = findByText(GTK_WIDGET(popover->gobj()), "Opacity")) != nullptr);
    ASSERT_TRUE(entry);
    // The entry's text takes the menu's colour, not the controls' white (which vanished on a light menu).
    GtkWidget* label = nullptr;
    // A std::function is used because the lambda calls itself. The loops stop as soon as label is
    // set, so the first label in depth-first order is taken.
    const std::function<void(GtkWidget*)> findLabel = [&](GtkWidget* widget) {
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child && !label;
           child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_LABEL(child))
          label = child;
        else
          findLabel(child);
      }
    };
    findLabel(entry->gobj());
    ASSERT_TRUE(label);
    GdkRGBA entryColor{}, labelColor{};
    gtk_style_context_get_color(gtk_widget_get_style_context(entry->gobj()), &entryColor);
    gtk_style_context_get_color(gtk_widget_get_style_context(label), &labelColor);
    EXPECT_TRUE(gdk_rgba_equal(&entryColor, &labelColor));
    // A click needs a place to aim at, so the entry must have been given a size first.
    TALVO_WAIT_UNTIL(entry->get_width() > 0 && entry->get_height() > 0);
    ASSERT_TRUE(clickOn(*entry));
    TALVO_WAIT_UNTIL(model.opacityEditing().showsSheet() && overlay->opacitySheet() &&
                     overlay->opacitySheet()->sheet() && overlay->opacitySheet()->sheet()->get_mapped());
  };

  chooseOpacity();
  ASSERT_TRUE(overlay->opacitySheet() && overlay->opacitySheet()->sheet());
  auto* sheet = overlay->opacitySheet()->sheet();
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*sheet));
  // Measures a button's left edge and width relative to the sheet. It captures the sheet variable
  // by reference, so it uses whichever sheet that points to when called.
  const auto placeOf = [&](Gtk::Widget& button) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(button.gobj(), GTK_WIDGET(sheet->gobj()), &bounds));
    return std::pair{bounds.origin.x, bounds.size.width};
  };
  const auto doneBefore = placeOf(namedButton(*sheet, "virtualController.opacityDone"));
  const auto cancelBefore = placeOf(namedButton(*sheet, "virtualController.opacityCancel"));
  namedWidget<Gtk::Scale>(*sheet, "virtualController.opacity").set_value(0.8);
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*sheet));
  EXPECT_EQ(placeOf(namedButton(*sheet, "virtualController.opacityDone")), doneBefore)
      << "the buttons stay put while the slider moves";
  EXPECT_EQ(placeOf(namedButton(*sheet, "virtualController.opacityCancel")), cancelBefore);
  // Not saved yet: the model's configuration already shows the new value as a preview, and
  // cancelling must undo it.
  EXPECT_DOUBLE_EQ(model.configuration().opacity, 0.8);
  EXPECT_DOUBLE_EQ(content().visualOpacity(), 0.8) << "the overlay follows the slider live";
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(*sheet, "virtualController.opacityValue").get_text()), "80%");
  EXPECT_EQ(std::string(namedButton(*sheet, "virtualController.opacityDone").get_label()), "Save");
  // Escape is Cancel: the unsaved opacity goes back and the sheet closes.
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  TALVO_WAIT_UNTIL(!model.opacityEditing().showsSheet() && !overlay->opacitySheet()->sheet());
  EXPECT_DOUBLE_EQ(model.configuration().opacity, saved);

  // So does the Cancel button.
  chooseOpacity();
  ASSERT_TRUE(overlay->opacitySheet() && overlay->opacitySheet()->sheet());
  // The first sheet has been closed, so the pointer is taken anew before any widget is looked up
  // in it.
  sheet = overlay->opacitySheet()->sheet();
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*sheet));
  namedWidget<Gtk::Scale>(*sheet, "virtualController.opacity").set_value(0.7);
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*sheet));
  ASSERT_TRUE(clickOn(namedButton(*sheet, "virtualController.opacityCancel")));
  TALVO_WAIT_UNTIL(!model.opacityEditing().showsSheet() && !overlay->opacitySheet()->sheet());
  EXPECT_DOUBLE_EQ(model.configuration().opacity, saved);

  chooseOpacity();
  ASSERT_TRUE(overlay->opacitySheet() && overlay->opacitySheet()->sheet());
  sheet = overlay->opacitySheet()->sheet();
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*sheet));
  // In binary floating point 0.29 * 100 comes out just under 29, so a label that cut off the
  // fraction would read "28%". The expected "29%" checks the rounding.
  namedWidget<Gtk::Scale>(*sheet, "virtualController.opacity").set_value(0.29);
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(*sheet, "virtualController.opacityValue").get_text()), "29%");
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*sheet));
  ASSERT_TRUE(clickOn(namedButton(*sheet, "virtualController.opacityDone")));
  TALVO_WAIT_UNTIL(!model.opacityEditing().showsSheet() && !overlay->opacitySheet()->sheet());
  EXPECT_DOUBLE_EQ(model.configuration().opacity, 0.29);
  // The profile is checked as well as the live configuration, since saving has to reach both.
  EXPECT_DOUBLE_EQ(model.profile().opacity, 0.29);
}

TEST_F(VirtualControllerOverlayTest, ConfigurationChangesReleaseHeldInputWithTheirReasons) {
  auto made = std::make_unique<VirtualControllerOverlay>();
  // The reference stays valid after the move into show, because moving a unique_ptr passes on
  // ownership without moving the overlay itself.
  VirtualControllerOverlay& host = *made;
  // The host is configured by hand here, not from the model's signal, so each step below can
  // change a chosen field of the previous configuration.
  auto configuration = model.configuration();
  auto record = [this](const Event& event) { events.push_back(event); };
  host.configure(configuration, record);
  show(std::move(made));
  TALVO_WAIT_UNTIL(countOf<Event::LayoutViewportChanged>(events) == 1u);
  auto* button = content().buttonView(firstButton());
  ASSERT_TRUE(button);

  // Presses the button under the configuration still in force, then applies the next one and
  // returns the release reasons. When the next one is disabled or editing no press is made, so
  // those steps show that the reason is reported even with nothing newly held.
  auto pressAndApply = [&](const VirtualControllerOverlayConfiguration& next) {
    events.clear();
    if (next.isEnabled && next.mode == VirtualControllerOverlayConfiguration::Mode::playing) {
      EXPECT_TRUE(button->accessibilityActivate());
    }
    host.configure(next, record);
    return releaseReasons(events);
  };

  EXPECT_TRUE(pressAndApply(configuration).empty()) << "the same configuration twice does nothing";
  // The unchanged configuration left the press held, so it is let go by hand to start the next
  // step with a free button.
  button->releaseAllPresses();
  auto statusOnly = configuration;
  statusOnly.status = std::string(250, 's');
  EXPECT_TRUE(pressAndApply(statusOnly).empty());
  ASSERT_TRUE(waitForLayout());
  // The status of 250 characters is shown cut to its first 200.
  EXPECT_EQ(namedWidget<Gtk::Label>(content(), "virtualController.status").get_text().size(), 200u);
  button->releaseAllPresses();

  auto otherSession = statusOnly;
  otherSession.sessionID = "another";
  EXPECT_EQ(pressAndApply(otherSession), std::vector<std::string>{"session-changed"});
  ASSERT_GE(events.size(), 2u);
  // A press, its release and the ReleaseAll make three events, so size minus two is index 1, the
  // release. std::get throws if another kind of event stands there.
  EXPECT_EQ(std::get<Event::ButtonChanged>(events[events.size() - 2].value).isPressed, false)
      << "the held press is released before the releaseAll";
  // A new session learns the area again.
  TALVO_WAIT_UNTIL(countOf<Event::LayoutViewportChanged>(events) == 1u);

  auto movedLayouts = otherSession;
  // Both orientations are changed so that the one in use is among them, whatever the window's
  // shape.
  movedLayouts.layouts.portrait.joystick.x = 0.5;
  movedLayouts.layouts.landscape.joystick.x = 0.5;
  EXPECT_TRUE(pressAndApply(movedLayouts).empty()) << "only the layouts changed";
  button->releaseAllPresses();

  auto disabled = movedLayouts;
  disabled.isEnabled = false;
  EXPECT_EQ(pressAndApply(disabled), std::vector<std::string>{"controls-changed"});

  // Built on the disabled configuration, so the mode is the only difference and the reason can
  // come from nothing else.
  auto editing = disabled;
  editing.mode = VirtualControllerOverlayConfiguration::Mode::editing;
  EXPECT_EQ(pressAndApply(editing), std::vector<std::string>{"mode-changed"});

  // The window ceasing to be active, and taking the overlay down, release too.
  host.configure(movedLayouts, record);
  events.clear();
  ASSERT_TRUE(button->accessibilityActivate());
  host.dismantle();
  EXPECT_EQ(releaseReasons(events), std::vector<std::string>{"overlay-dismantled"});
  // The two changes are the press and the release that dismantling forces.
  EXPECT_EQ(countOf<Event::ButtonChanged>(events), 2u);
}

TEST_F(VirtualControllerOverlayTest, LandscapeButtonsTurnInAPortraitWindow) {
  auto made = std::make_unique<VirtualControllerOverlay>();
  VirtualControllerOverlay& host = *made;
  auto configuration = model.configuration();
  configuration.allowsButtonOrientation = true;
  configuration.buttonOrientation = ControllerButtonOrientation::landscape;
  auto record = [this](const Event& event) { events.push_back(event); };
  host.configure(configuration, record);
  // A 400 by 700 window is portrait while the buttons are set to landscape, which is the mismatch
  // that makes the host turn its content.
  show(std::move(made), 400, 700);
  TALVO_WAIT_UNTIL(countOf<Event::LayoutViewportChanged>(events) >= 1u);
  EXPECT_TRUE(host.rotatesControls());
  EXPECT_EQ(content().orientation(), VirtualControllerOverlayOrientation::landscape);
  EXPECT_GT(content().get_width(), content().get_height()) << "the turned content swaps width and height";
  const auto viewport = std::get<Event::LayoutViewportChanged>(events.back().value);
  EXPECT_EQ(viewport.orientation, VirtualControllerOverlayOrientation::landscape);
  EXPECT_GT(viewport.width, viewport.height);

  events.clear();
  // At 700 by 400 the window itself is landscape, so the turn is no longer needed. The change of
  // geometry must also release held input.
  window->set_default_size(700, 400);
  TALVO_WAIT_UNTIL(!host.rotatesControls());
  TALVO_WAIT_UNTIL(!releaseReasons(events).empty());
  EXPECT_EQ(releaseReasons(events).front(), "geometry-changed");
}

TEST_F(VirtualControllerOverlayTest, DrawnControlsSitWhereTheirFramesSay) {
  base.add_css_class("view");
  auto css = Gtk::CssProvider::create();
  // A plain white page gives a known background: bright pixels mean nothing is drawn there, dark
  // ones mean a control's fill. The selector matches the name that show gives the base.
  css->load_from_data("#beneath { background-color: white; }");
  base.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  show(makeVirtualControllerOverlay(model));
  model.opacityEditing().setOpacity(1.0);
  ASSERT_TRUE(waitForLayout());

  // Draws the whole window off screen and returns its pixels row by row, four bytes each, with one
  // pixel per window unit.
  auto render = [&] {
    const int width = window->get_width(), height = window->get_height();
    auto paintable = Gtk::WidgetPaintable::create(*window);
    auto snapshot = Gtk::Snapshot::create();
    paintable->snapshot(snapshot, width, height);
    // Freeing the snapshot into a node uses up one reference, so an extra one is taken for it and
    // the smart pointer keeps its own.
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    std::vector<guint8> pixels(static_cast<size_t>(width * height * 4), 0);
    // A window that drew nothing gives no node, and the zero-filled buffer is returned as it is.
    if (!node) return pixels;
    graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    GdkTexture* texture =
        gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window->gobj())), node, &viewport);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
    g_object_unref(texture);
    gsk_render_node_unref(node);
    return pixels;
  };
  auto brightness = [&](const std::vector<guint8>& pixels, double x, double y) {
    // Frames are in content coordinates but the picture covers the window, so the point is
    // converted first. In a window 800 wide, window point (10, 2) starts at byte (2 * 800 + 10) *
    // 4 = 6440.
    graphene_point_t in{float(x), float(y)}, out{};
    EXPECT_TRUE(gtk_widget_compute_point(GTK_WIDGET(content().gobj()), GTK_WIDGET(window->gobj()), &in, &out));
    const size_t at = (size_t(std::lround(out.y)) * size_t(window->get_width()) + size_t(std::lround(out.x))) * 4;
    return (pixels[at] + pixels[at + 1] + pixels[at + 2]) / 3;
  };

  const auto stick = *content().frameOf("joystick");
  const auto button = *content().frameOf(firstButton());
  auto opaque = render();
  // 0.4 of the height below the centre is 80% of the radius, inside the disc but well away from
  // its middle.
  EXPECT_LT(brightness(opaque, button.midX(), button.midY() + button.height * 0.4), 40) << "the disc is dark";
  EXPECT_GT(brightness(opaque, button.minX() - 3, button.midY()), 240) << "outside the circle the page shows";
  // In a button 60 wide this point is 28 * √2, about 39.6, from the centre and so outside the
  // radius of 30, though still inside the square frame.
  EXPECT_GT(brightness(opaque, button.minX() + 2, button.minY() + 2), 240) << "the square's corner is not drawn";
  EXPECT_GT(brightness(opaque, button.minX() + 0.75, button.midY()), 150) << "the rim is light";
  EXPECT_LT(brightness(opaque, stick.midX() + stick.width * 0.42, stick.midY()), 40) << "the ring's fill";
  // The stick is drawn differently in each direction mode, so the points to probe depend on the
  // mode the profile starts with.
  if (content().joystick().directionMode() == ControllerDirectionMode::dpad) {
    EXPECT_LT(brightness(opaque, stick.midX(), stick.minY() + 6), 40) << "the pad's upper arm";
    EXPECT_GT(brightness(opaque, stick.minX() + 6, stick.minY() + 6), 240) << "no arm in the corner";
  } else {
    EXPECT_GT(brightness(opaque, stick.midX() - stick.width * 0.23, stick.midY()), 150) << "the knob's ring";
  }

  model.opacityEditing().setOpacity(0.2);
  ASSERT_TRUE(waitForLayout());
  auto light = render();
  // Over white, a black fill at opacity 0.2 would give 255 * 0.8 = 204, above the limit of 180,
  // whereas the opaque fill stayed under 40.
  EXPECT_GT(brightness(light, button.midX(), button.midY() + button.height * 0.4), 180) << "opacity lightens the fill";
}

TEST_F(VirtualControllerOverlayTest, KeysOnAFocusedControlPressBrieflyOrEditIt) {
  show(makeVirtualControllerOverlay(model));
  auto* button = content().buttonView(firstButton());
  ASSERT_TRUE(button);
  ASSERT_TRUE(clickAt(content(), 400, 300)); // the window takes the keyboard
  button->grab_focus();
  TALVO_WAIT_UNTIL(button->has_focus());
  ASSERT_TRUE(xdotool({"key", "Return"}));
  // A short press: down, then up by itself.
  TALVO_WAIT_UNTIL(received.size() == 2u);
  EXPECT_EQ(received[0].kind, Kind::down);
  EXPECT_EQ(received[1], (Received{Kind::up, received[0].code}));

  model.layoutEditing().begin();
  ASSERT_TRUE(waitForLayout());
  const auto before = *content().frameOf(firstButton());
  button->grab_focus();
  TALVO_WAIT_UNTIL(button->has_focus());
  ASSERT_TRUE(xdotool({"key", "Left", "key", "minus"}));
  // The minus key comes after Left, so once the width has shrunk the move has been handled too,
  // and both can be checked on one frame.
  TALVO_WAIT_UNTIL(content().frameOf(firstButton())->width < before.width);
  const auto after = *content().frameOf(firstButton());
  EXPECT_NEAR(after.midX(), before.midX() - 12, 1);
  // One press of minus takes 4 off the width but stops at 44: a button 60 wide becomes 56, and one
  // 46 wide becomes 44.
  EXPECT_NEAR(after.width, std::max(44.0, before.width - 4), 0.5);
  // The two transitions are still those of the Return key pressed before editing began.
  EXPECT_EQ(received.size(), 2u) << "editing keys send no input";

  // The menu key lists the eight editing actions.
  ASSERT_TRUE(xdotool({"key", "Menu"}));
  auto* menu = dynamic_cast<Gtk::PopoverMenu*>(testsupport::findWidget(content(), "virtualController.editingMenu"));
  ASSERT_TRUE(menu);
  TALVO_WAIT_UNTIL(menu->get_mapped());
  EXPECT_EQ(g_menu_model_get_n_items(G_MENU_MODEL(menu->get_menu_model()->gobj())), 8);
}

TEST_F(VirtualControllerOverlayTest, ANewLanguageRelabelsTheChromeAtOnce) {
  show(makeVirtualControllerOverlay(model));
  model.layoutEditing().begin();
  ASSERT_TRUE(waitForLayout());
  EXPECT_EQ(std::string(testsupport::namedButton(content(), "virtualController.saveLayout").get_label()), "Save");
  model.setLanguageTag("zh-Hans");
  // Read without waiting for a frame, so the labels must change within the setLanguageTag call
  // itself.
  EXPECT_EQ(std::string(testsupport::namedButton(content(), "virtualController.saveLayout").get_label()), "保存");
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(content(), "virtualController.editingTitle").get_text()),
            "正在编辑布局，输入已暂停");
  auto menu = content().toolsMenu();
  bool found = false;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    // The lookup asks for a string and gives an empty result when an item has no such label, so
    // the result is tested before it is cast.
    auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VariantType("s"));
    if (label && Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get() == "透明度") found = true;
  }
  EXPECT_TRUE(found) << "the menu's entries are relabelled";
}

} // namespace
