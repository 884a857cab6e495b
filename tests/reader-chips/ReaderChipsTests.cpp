// The start and automatic-paging chips and the floating read-aloud control over
// a page: when each shows, what a press does, where they sit, and that the
// page keeps the pointer everywhere else.
#include <gtest/gtest.h>

#include "readaloud/SpeechControllerFixture.h"
#include "readaloud/views/TalvoReaderTTSFloatingControl.h"
#include "reader/chrome/chips/ReaderChipLayers.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"

#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"

using namespace reader;
using readaloud::ReaderTTSInsets;
using testsupport::namedButton;

namespace {

// Climbs from the picked widget to the root. The ancestor counts as inside itself, and a pick that
// hit nothing gives false.
bool isInside(Gtk::Widget* picked, Gtk::Widget& ancestor) {
  for (auto* widget = picked; widget; widget = widget->get_parent())
    if (widget == &ancestor) return true;
  return false;
}

// Returns the widget's box in the target's coordinates. GTK can compute it only if the two share
// an ancestor; otherwise the check fails and the caller goes on with an empty box.
graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& target) {
  graphene_rect_t bounds{};
  EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), target.gobj(), &bounds));
  return bounds;
}

// The chrome's state the chips read: the open panel and automatic paging.
struct ChromeState {
  std::optional<TalvoReaderPanel> panel;
  bool autoPaging = false;
  int starts = 0;
};

// A window whose page is one big button, with a chip layer over it.
class ChipWindow {
public:
  // The layer stays the caller's. It has to be declared before the ChipWindow, so that the window
  // is taken down while the layer still exists.
  explicit ChipWindow(Gtk::Widget& layer) {
    window.set_default_size(400, 600);
    page.set_name("page");
    overlay.set_child(page);
    overlay.add_overlay(layer);
    window.set_child(overlay);
    window.present();
  }
  // Members are destroyed in reverse order, the overlay before the window, so the window lets go
  // of its child first.
  ~ChipWindow() { window.unset_child(); }
  // Sizes are zero until GTK has run a layout pass, so the tests spin the main loop on this before
  // they measure or pick.
  bool laidOut() { return overlay.get_width() > 0 && overlay.get_height() > 0; }

  Gtk::Window window;
  Gtk::Overlay overlay;
  Gtk::Button page;
};

} // namespace

TEST(ReaderChipRules, EachShowsOnlyWithoutAPanelAndWhileItsActivityRuns) {
  using Rules = ReaderChromeChipRules;
  struct Case {
    std::optional<TalvoReaderPanel> panel;
    bool running;
    bool shown;
  };
  // One table serves both rules: running means speech for the first and automatic paging for the
  // second. Any panel listed here hides both, even the one that belongs to the activity.
  for (const auto& [panel, running, shown] :
       {Case{std::nullopt, true, true}, Case{std::nullopt, false, false}, Case{TalvoReaderPanel::controls, true, false},
        Case{TalvoReaderPanel::tts, true, false}, Case{TalvoReaderPanel::autoPageSettings, true, false}}) {
    EXPECT_EQ(Rules::showsSpeechOverlay(panel, running), shown);
    EXPECT_EQ(Rules::showsAutoPageChip(panel, running), shown);
  }
  // The shift is half the difference of the insets, top minus bottom: (24 - 34) / 2 = -5, and
  // equal insets give 0.
  EXPECT_EQ(Rules::autoPageChipShift({.top = 20, .bottom = 20}), 0);
  EXPECT_EQ(Rules::autoPageChipShift({.top = 24, .bottom = 34}), -5); // moves up by 5
}

TEST(ReaderChipLook, ChipsKeepTheirWidthBoundsAndOneLine) {
  struct Case {
    const char* text;
    int minimum, maximum, expected;
  };
  // A short text is widened to the minimum and a long one is cut at the maximum, so the expected
  // width is one of the two bounds.
  for (const auto& [text, minimum, maximum, expected] :
       {Case{"Go", 116, 128, 116}, Case{"A very long localised text that never fits in a chip", 116, 128, 128},
        Case{"Go", 98, 112, 98}, Case{"A very long localised text that never fits in a chip", 98, 112, 112}}) {
    Gtk::Label label(text);
    ReaderChipCapsule capsule(minimum, maximum);
    label.set_ellipsize(Pango::EllipsizeMode::END);
    // Keeps the window from stretching the capsule, so the height measured below is the capsule's
    // own.
    capsule.set_valign(Gtk::Align::CENTER);
    capsule.setChild(label);
    installReaderChipStyle();
    Gtk::Window window;
    window.set_child(capsule);
    window.present();
    ASSERT_TRUE(testsupport::spinUntil([&] { return capsule.get_width() > 0; })) << text;
    // The padding lies outside what GTK reports as the width.
    EXPECT_EQ(capsule.get_width() + 2 * ReaderChipLook::horizontalPadding, expected) << text;
    EXPECT_GE(capsule.get_height(), ReaderChipLook::minimumHeight) << text;
    EXPECT_EQ(label.get_layout()->get_line_count(), 1) << text;
    // The capsule belongs to this loop body and not to the window, so it is detached before both
    // go away.
    window.unset_child();
  }
}

TEST(ReaderAutoPageChip, OpensItsSettingsFromItsTallHitAreaAndLeavesThePageAlone) {
  // The layer's callbacks hold a reference to this state, so it is declared first and outlives the
  // layer.
  ChromeState chrome;
  chrome.autoPaging = true;
  ReaderAutoPageChipLayer layer({
      .panel = [&] { return chrome.panel; },
      .setPanel = [&](std::optional<TalvoReaderPanel> panel) { chrome.panel = panel; },
      .speechController = {},
      .isAutoPaging = [&] { return chrome.autoPaging; },
      .startSpeech = {},
      .safeAreaInsets = {.top = 24, .bottom = 34},
  });
  ChipWindow window(layer);
  ASSERT_TRUE(testsupport::spinUntil([&] { return window.laidOut() && layer.chip().get_width() > 0; }));
  auto& chip = layer.chip();
  const auto area = boundsIn(chip, window.overlay);
  // The accessor gives a const capsule, while measuring through GTK needs a mutable one; nothing
  // is changed through it.
  const auto capsule = boundsIn(const_cast<ReaderChipCapsule&>(chip.capsule()), window.overlay);
  const double height = window.overlay.get_height();
  // 23 above the bottom, moved up by half the inset difference.
  EXPECT_DOUBLE_EQ(height - (area.origin.y + area.size.height), 28);
  EXPECT_EQ(area.size.height, ReaderAutoPageChip::hitHeight);
  // With the lower edges equal, the extra height of the hit area lies wholly above the drawn
  // capsule, which is where the first pick below lands.
  EXPECT_EQ(capsule.origin.y + capsule.size.height, area.origin.y + area.size.height) << "drawn at the bottom";
  // Centring in whole pixels can be off by half a pixel when the widths differ in parity, hence
  // the tolerance.
  EXPECT_NEAR(area.origin.x + area.size.width / 2, window.overlay.get_width() / 2.0, 1);

  // Above the capsule but inside the 44 px the chip still takes the press; elsewhere the page does.
  const double centreX = capsule.origin.x + capsule.size.width / 2;
  EXPECT_TRUE(isInside(window.overlay.pick(centreX, area.origin.y + 4), chip));
  EXPECT_TRUE(isInside(window.overlay.pick(centreX, area.origin.y - 20), window.page));
  EXPECT_TRUE(isInside(window.overlay.pick(10, height - 30), window.page));

  // A GTK button shows itself pressed for a moment before it reports the click, so the result has
  // to be waited for.
  chip.activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return chrome.panel.has_value(); }));
  EXPECT_EQ(chrome.panel, TalvoReaderPanel::autoPageSettings);
  // Changing the state tells the layer nothing by itself; refresh makes it ask the callbacks
  // again.
  layer.refresh();
  EXPECT_FALSE(layer.get_visible()) << "the settings panel hides the chip";
  chrome.panel.reset();
  layer.refresh();
  EXPECT_TRUE(layer.get_visible());
  chrome.autoPaging = false;
  layer.refresh();
  EXPECT_FALSE(layer.get_visible());
}

class ReaderSpeechOverlayTest : public readaloudtest::SpeechControllerTest {
protected:
  // The callbacks read the test's members when they are called, so a controller or panel set later
  // is seen at the next refresh without building the overlay again.
  ReaderChromeChipInputs inputs() {
    return {
        .panel = [this] { return chrome.panel; },
        .setPanel = [this](std::optional<TalvoReaderPanel> panel) { chrome.panel = panel; },
        .speechController = [this] { return controller; },
        .isAutoPaging = [this] { return chrome.autoPaging; },
        .startSpeech = [this] { ++chrome.starts; },
        .safeAreaInsets = {},
    };
  }
  // Needs controller to be set. The fake engine does not speak by itself, so started reports the
  // beginning in its place.
  void startReading() {
    controller->start({std::string(700, 'a')}, {}, 0, 0, "Book", 0);
    engine->started();
  }

  ChromeState chrome;
  // Borrowed from the fixture, which owns the controllers and destroys them in TearDown, after the
  // overlay local to a test is gone.
  readaloud::ReaderSpeechController* controller = nullptr;
};

TEST_F(ReaderSpeechOverlayTest, FollowsTheSessionAndThePanelAndDrivesThemThroughItsButtons) {
  ReaderSpeechOverlay overlay(inputs());
  ChipWindow window(overlay);
  EXPECT_FALSE(overlay.get_visible()) << "no speech controller yet";

  // The reader screen makes its controller when reading starts; the chrome refreshes.
  controller = &make();
  // This refresh is what lets the overlay find the new controller. After it, changes in the
  // session arrive without a refresh, as the check after startReading shows.
  overlay.refresh();
  EXPECT_FALSE(overlay.get_visible()) << "not reading yet";
  startReading();
  EXPECT_TRUE(overlay.get_visible()) << "follows the controller's own change";
  auto* pill = overlay.floatingControl();
  // The pill is used through this pointer in the rest of the test, so a missing one must stop it
  // here.
  ASSERT_TRUE(pill);
  ASSERT_TRUE(testsupport::spinUntil([&] { return overlay.startChip().get_width() > 0 && pill->get_width() > 0; }));

  // The start chip sits at the bottom centre and starts reading again without opening a panel.
  const auto chip = boundsIn(overlay.startChip(), window.overlay);
  EXPECT_DOUBLE_EQ(window.overlay.get_height() - (chip.origin.y + chip.size.height),
                   ReaderSpeechOverlay::startChipBottomPadding);
  EXPECT_TRUE(
      isInside(window.overlay.pick(chip.origin.x + chip.size.width / 2, chip.origin.y + 4), overlay.startChip()));
  // The overlay covers the whole window, yet a press in an empty corner has to reach the page
  // beneath it.
  EXPECT_TRUE(isInside(window.overlay.pick(window.overlay.get_width() - 10, 10), window.page));
  overlay.startChip().activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return chrome.starts == 1; }));
  EXPECT_FALSE(chrome.panel);

  // The pill's menu opens the read-aloud panel, which hides the chips and the pill; a drag is forgotten.
  const auto firstPlace = pill->pillCenter();
  // Drags the pill 100 up, so that its return to the first place later on can be told from never
  // having moved.
  pill->dragMoved(0, -100);
  pill->dragEnded(0, -100);
  EXPECT_NE(pill->pillCenter(), firstPlace);
  testsupport::spinFor(std::chrono::milliseconds(400)); // past the drag's button gate
  namedButton(*pill, "reader.tts.openMenu").activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return chrome.panel == TalvoReaderPanel::tts; }));
  // The menu only set the panel in the chrome's state; the overlay hides once it is told to look
  // again.
  overlay.refresh();
  EXPECT_FALSE(overlay.get_visible());
  chrome.panel.reset();
  overlay.refresh();
  EXPECT_TRUE(overlay.get_visible());
  EXPECT_EQ(pill->pillCenter(), firstPlace) << "shown again at its first place";

  // Pause from the pill, then stop: the session ends and everything goes with it.
  namedButton(*pill, "reader.tts.floatingPlayPause").activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return controller->isPausedByUser(); }));
  namedButton(*pill, "reader.tts.stop").activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return !controller->isActive(); }));
  // No refresh comes before this: the overlay hides because it follows the end of the session.
  EXPECT_FALSE(overlay.get_visible());
  // Work that the stop left in the main loop runs here, while the overlay and its window still
  // exist.
  testsupport::runQueuedWork();
}

TEST_F(ReaderSpeechOverlayTest, WithoutAStartActionTheStartChipIsDisabled) {
  auto values = inputs();
  // An empty function means that there is no start action. No controller is set in either half of
  // this test, so the action alone decides whether the chip is enabled.
  values.startSpeech = {};
  ReaderSpeechOverlay overlay(values);
  EXPECT_FALSE(overlay.startChip().get_sensitive());
  ReaderSpeechOverlay withStart(inputs());
  EXPECT_TRUE(withStart.startChip().get_sensitive());
}

TEST_F(ReaderSpeechOverlayTest, TheStartChipShowsItsWholeTextInEveryLanguageInTheNarrowestWindow) {
  controller = &make();
  ReaderSpeechOverlay overlay(inputs());
  ChipWindow window(overlay);
  // The window was presented at 400 by 600, so the new size takes effect later; the loop below
  // waits for the width of 640.
  window.window.set_default_size(640, 480);
  startReading();
  auto& chip = overlay.startChip();
  Gtk::Label* label = nullptr;
  auto& capsule = const_cast<ReaderChipCapsule&>(chip.capsule());
  // Searches the row inside the capsule for its label, since the measurements below need the
  // label's own layout.
  for (auto* child = capsule.get_first_child()->get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = dynamic_cast<Gtk::Label*>(child)) label = found;
  ASSERT_NE(label, nullptr);
  for (const auto& choice : AppLanguage::choices()) {
    SCOPED_TRACE(choice.tag);
    // Only the stored tag changes. The chip is not rebuilt, so it has to take up the new language
    // by itself.
    runtime::UserDefaults::standard().setString(std::string(AppLanguage::storedTagKey), choice.tag);
    const auto text = AppLanguage::localizedIn(choice.tag, "reader.tts.startFromPage");
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return window.overlay.get_width() == 640 && label->get_text().raw() == text; }));
    // A frame painted after the new text is laid out for it.
    ASSERT_TRUE(testsupport::waitForPaintedFrame(window.overlay));
    // Every character on one line, inside the chip, and the chip inside the window.
    const auto layout = label->get_layout();
    EXPECT_FALSE(layout->is_ellipsized());
    EXPECT_EQ(layout->get_line_count(), 1);
    int inkWidth = 0, inkHeight = 0;
    // Despite its name, inkWidth receives the logical width of the text, which is the room the
    // label must offer.
    layout->get_pixel_size(inkWidth, inkHeight);
    EXPECT_LE(inkWidth, label->get_width());
    const auto bounds = boundsIn(chip, window.overlay);
    EXPECT_GE(bounds.origin.x, 0);
    EXPECT_LE(bounds.origin.x + bounds.size.width, 640);
  }
}
