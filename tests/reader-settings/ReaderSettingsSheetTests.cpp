// The settings sheets over a real reader, driven through their buttons,
// sliders, swatches, tiles and the tap above the sheet.
#include <gtest/gtest.h>

#include "palvik/Tooltip.h"

#include "SettingsReaderWindow.h"
#include "aitasks/ControllerSignals.h"
#include "language/AppLanguage.h"
#include "reader-pages/DrawnPages.h"
#include "reader/chrome/panels/ReaderAutoPageSettingsPanel.h"
#include "reader/chrome/panels/ReaderBackgroundPickerPanel.h"
#include "reader/chrome/panels/ReaderSettingValueSlider.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"

using namespace reader;
using Keys = TextReaderSettingKeys;
using testsupport::namedWidget;

namespace {

// Opens the settings sheets in a reader window, works their named widgets, and checks the stored
// settings, the overlay's current panel and the window's counters. The usual path is open(), which
// waits until the sheet has a size, then click(), which activates a button and waits for its
// effect, then direct checks. The window and the standard defaults are shared along that path, so
// a sheet's starting values are stored before or while it is open. The last test needs no reader:
// it hosts the automatic paging panel alone and replaces the model with lambdas over local
// variables.
class SettingsSheetTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The reset comes before the window is built, so the reader does not start with settings left
    // by another test.
    runtime::UserDefaults::resetStandard();
    shown = std::make_unique<settingstest::SettingsReaderWindow>(
        folder.write("mill.txt", settingstest::sampleBookText("Mill")));
    TALVO_WAIT_UNTIL(shown->model().pagination().paginationReady());
  }
  void TearDown() override {
    // The window goes first, so no open reader reacts to the reset that follows.
    shown.reset();
    runtime::UserDefaults::resetStandard();
  }
  runtime::UserDefaults& defaults() { return runtime::UserDefaults::standard(); }

  void open(TalvoReaderPanel panel) {
    shown->model().overlays().setPanel(panel);
    // A sheet can be mapped before it is given a size, and the tests that measure widgets or press
    // at a position need that size.
    TALVO_WAIT_UNTIL(shown->shownSheet() && shown->shownSheet()->get_mapped() && shown->shownSheet()->get_width() > 0);
  }
  // A button of the sheet, as a click reaches it; waits for `done`.
  void click(std::string_view name, const std::function<bool()>& done) {
    auto* button = shown->control<Gtk::Button>(name);
    ASSERT_NE(button, nullptr) << name;
    // A button that is off is reported here by name; otherwise the failure would show only as a
    // wait that ran out. A failed assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(button->is_sensitive()) << name;
    button->activate();
    ASSERT_TRUE(testsupport::spinUntil(done)) << name;
  }
  bool sensitive(std::string_view name) {
    auto* widget = shown->control(name);
    // A missing widget counts as insensitive, so a check for "not sensitive" also passes when no
    // widget has that name.
    return widget && widget->is_sensitive();
  }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  std::unique_ptr<settingstest::SettingsReaderWindow> shown;
};

// Emits a signal on the slider's own drag gesture, as a press or release on the thumb does.
void emitOnEditGesture(Gtk::Widget& scale, const char* signal) {
  // GTK hands over a new reference to this list and to each item taken from it, which is why both
  // are released below.
  GListModel* controllers = gtk_widget_observe_controllers(scale.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    // Only drag gestures get the signal. The null argument takes the place of the event sequence,
    // as for a pointer instead of a touch.
    if (GTK_IS_GESTURE_DRAG(object)) g_signal_emit_by_name(object, signal, nullptr);
    g_object_unref(object);
  }
  g_object_unref(controllers);
  // Work the handlers put off runs here, so callers can read the counters right after the call.
  testsupport::runQueuedWork();
}

bool moveSlider(Gtk::Widget& scale, double value) {
  gboolean handled = FALSE;
  // GtkRange emits this signal when the user moves the slider. A true result means that a handler
  // took the value over and GTK does not apply it itself.
  g_signal_emit_by_name(scale.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
  return handled;
}

} // namespace

TEST_F(SettingsSheetTest, StepButtonsSnapClampAndNeverReportAnAdjustment) {
  // These values lie off the grid or out of step with the buttons, and they are stored before the
  // sheet opens so that it starts from them.
  defaults().setDouble(Keys::fontSize.key, 25.4);
  defaults().setDouble(Keys::lineHeight.key, 2.99);
  defaults().setDouble(Keys::pageMargin.key, 15.5);
  defaults().setDouble(Keys::letterSpacing.key, 1.65);
  open(TalvoReaderPanel::settings);
  const auto stored = [&](const TextReaderNumberSetting& s) { return defaults().doubleValue(s.key, -1); };

  // One less than 25.4 is 24.4, which snaps to 24.
  click("reader.pageSettings.fontSize.decrease", [&] { return stored(Keys::fontSize) == 24; });
  click("reader.pageSettings.lineHeight.increase", [&] { return std::abs(stored(Keys::lineHeight) - 3.0) < 1e-9; });
  // The line height is now at 3.0, its upper bound, so the button that would raise it further has
  // to turn off.
  EXPECT_TRUE(testsupport::spinUntil([&] { return !sensitive("reader.pageSettings.lineHeight.increase"); }));
  click("reader.pageSettings.pageMargin.increase", [&] { return stored(Keys::pageMargin) == 17; });
  // The sum 1.65 + 0.1 = 1.75 snaps to 1.8. The stored double may differ from the decimal in its
  // last digits, hence the tolerance.
  click("reader.pageSettings.letterSpacing.increase",
        [&] { return std::abs(stored(Keys::letterSpacing) - 1.8) < 1e-9; });
  // The badge shows the value free of rounding noise.
  auto* badge = shown->control<ReaderSettingValueSlider>("reader.pageSettings.letterSpacing.slider");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(namedWidget<Gtk::Label>(*badge, "reader.settingSlider.value").get_text(), "1.8");

  // Out of range from elsewhere: the first tap clamps, the side beyond is off.
  defaults().setDouble(Keys::fontSize.key, 50);
  EXPECT_TRUE(testsupport::spinUntil([&] { return !sensitive("reader.pageSettings.fontSize.increase"); }));
  // One less than 50 is 49, still above the range, so the value drops to the bound 42 in a single
  // tap.
  click("reader.pageSettings.fontSize.decrease", [&] { return stored(Keys::fontSize) == 42; });
  defaults().setDouble(Keys::fontSize.key, 12);
  EXPECT_TRUE(testsupport::spinUntil([&] { return !sensitive("reader.pageSettings.fontSize.decrease"); }));
  EXPECT_NEAR(shown->control("reader.pageSettings.fontSize.decrease")->get_opacity(), 0.3, 0.01);
  // Both counters only grow, so a sum of 0 proves that neither a start nor an end was reported.
  EXPECT_EQ(shown->adjustmentStarts + shown->adjustmentEnds, 0);
}

TEST_F(SettingsSheetTest, ASliderDragReportsItsStartAndEndOnceAndWritesGridValues) {
  open(TalvoReaderPanel::settings);
  for (const char* row : {"lineHeight", "pageMargin"}) {
    auto* scale = shown->control(std::string("reader.pageSettings.") + row + ".scale");
    ASSERT_NE(scale, nullptr) << row;
    // The counters run on from one row to the next. Starts and ends are equal at this point, so
    // the same number serves as the base for both.
    const int startsBefore = shown->adjustmentStarts;
    emitOnEditGesture(*scale, "begin");
    EXPECT_EQ(shown->adjustmentStarts, startsBefore + 1) << row;
    // The row is a char pointer, so one side is made a std::string to compare the text and not the
    // addresses.
    EXPECT_TRUE(moveSlider(*scale, row == std::string("lineHeight") ? 2.4449 : 20.6));
    // The second move decides what stays stored: 2.5 is on the grid already, and 21.2 snaps to 21.
    EXPECT_TRUE(moveSlider(*scale, row == std::string("lineHeight") ? 2.5 : 21.2));
    emitOnEditGesture(*scale, "end");
    // A gesture can end more than once for one drag; the second end must not be counted.
    emitOnEditGesture(*scale, "end");
    EXPECT_EQ(shown->adjustmentStarts, startsBefore + 1) << row;
    EXPECT_EQ(shown->adjustmentEnds, startsBefore + 1) << row;
  }
  EXPECT_NEAR(defaults().doubleValue(Keys::lineHeight.key, 0), 2.5, 1e-9);
  EXPECT_EQ(defaults().doubleValue(Keys::pageMargin.key, 0), 21);
  // The drag began with the anchor taken: the text stays in view.
  EXPECT_TRUE(shown->model().pagination().layoutAnchorOffset().has_value());
}

TEST_F(SettingsSheetTest, SwatchesPageTurnResetAndAutomaticPaging) {
  // A picture is stored first so that the tap on wheat has something to clear.
  defaults().setInteger(Keys::backgroundTexture, toRaw(ReaderBackgroundTexture::bamboo));
  open(TalvoReaderPanel::settings);
  auto* background = shown->control("reader.pageSettings.backgroundFace");
  ASSERT_NE(background, nullptr);

  // The wait asks for both effects, since the theme and the background are separate keys. The
  // background's fallback is 0, so a missing key does not pass for -1.
  click("reader.pageSettings.theme.wheat", [&] {
    return defaults().integerValue(Keys::theme, -1) == toRaw(ReaderTheme::wheat) &&
           defaults().integerValue(Keys::backgroundTexture, 0) == -1;
  });
  click("reader.pageSettings.theme.night", [&] { return defaults().boolValue(Keys::nightMode, false); });
  // Choosing night only switches night mode on; the stored day theme stays wheat.
  EXPECT_EQ(defaults().integerValue(Keys::theme, -1), toRaw(ReaderTheme::wheat));
  click("reader.pageSettings.theme.paper",
        [&] { return defaults().integerValue(Keys::theme, -1) == toRaw(ReaderTheme::paper); });
  EXPECT_TRUE(defaults().boolValue(Keys::nightMode, false)); // night mode stays until switched off elsewhere
  EXPECT_EQ(shown->model().settings().displayedTheme(), ReaderTheme::night);

  click("reader.pageSettings.pageTurn.curl", [&] { return defaults().integerValue(Keys::pageTurnMode, -1) == 2; });
  // Paging has to be off here, because the automatic paging button below acts differently when it
  // is already on.
  EXPECT_FALSE(shown->model().overlays().isAutoPaging());
  click("reader.pageSettings.reset", [&] { return shown->resets == 1; });

  // Off: read-aloud stops, paging starts and every panel closes in one tap.
  click("reader.pageSettings.autoPage", [&] { return !shown->model().overlays().panel().has_value(); });
  EXPECT_TRUE(shown->model().overlays().isAutoPaging());
  EXPECT_EQ(shown->speechStops, 1);
  // On: the same button only opens the card.
  open(TalvoReaderPanel::settings);
  // Paging is still on from the tap before, so this tap takes the other branch; the count of
  // speech stops must stay at 1.
  click("reader.pageSettings.autoPage",
        [&] { return shown->model().overlays().panel() == TalvoReaderPanel::autoPageSettings; });
  EXPECT_EQ(shown->speechStops, 1);
}

// The red dot on Backgrounds shows whole, inside the button's face.
TEST_F(SettingsSheetTest, TheBackgroundsBadgeShowsWhole) {
  open(TalvoReaderPanel::settings);
  auto* face = shown->control("reader.pageSettings.backgroundFace");
  auto* badge = shown->control("reader.pageSettings.background.badge");
  ASSERT_TRUE(face && badge);
  // The bounds below mean nothing until the badge has been given its size.
  TALVO_WAIT_UNTIL(badge->get_mapped() && badge->get_width() > 0);
  graphene_rect_t bounds;
  // The bounds are in the face's coordinates, so the last two checks keep the dot at least one
  // unit from the face's top and right edges.
  ASSERT_TRUE(gtk_widget_compute_bounds(badge->gobj(), face->gobj(), &bounds));
  EXPECT_EQ(bounds.size.width, bounds.size.height) << "a round dot, not a sliver";
  EXPECT_GE(bounds.size.width, 8);
  EXPECT_GE(bounds.origin.y, 1);
  EXPECT_LE(bounds.origin.x + bounds.size.width, face->get_width() - 1);
}

TEST_F(SettingsSheetTest, TheBackgroundsButtonKeepsItsIconBesideItsTextInEveryLanguage) {
  for (const char* language : {"en", "zh-Hans"}) {
    defaults().setString(AppLanguage::storedTagKey, language);
    shown->model().overlays().setPanel(std::nullopt);
    open(TalvoReaderPanel::settings);
    auto* button = shown->control("reader.pageSettings.background");
    auto* text = shown->control<Gtk::Label>("reader.pageSettings.background.text");
    auto* icon = shown->control("reader.pageSettings.background.icon");
    ASSERT_TRUE(button && text && icon) << language;
    // The expected text is looked up under the language stored above, so a sheet still showing the
    // former language would fail.
    EXPECT_EQ(text->get_text().raw(), AppLanguage::localized("reader.appearanceCompact")) << language;
    graphene_rect_t textBounds, iconBounds;
    // Both rectangles are measured against the button, which makes the text's right edge and the
    // icon's left edge comparable.
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(text->gobj()), button->gobj(), &textBounds));
    ASSERT_TRUE(gtk_widget_compute_bounds(icon->gobj(), button->gobj(), &iconBounds));
    EXPECT_GT(textBounds.size.width, 0) << language;
    EXPECT_LE(textBounds.origin.x + textBounds.size.width, iconBounds.origin.x) << language;
  }
}

TEST_F(SettingsSheetTest, ClosingAndOpeningTheOtherPanels) {
  open(TalvoReaderPanel::settings);
  click("reader.pageSettings.fontPicker",
        [&] { return shown->model().overlays().panel() == TalvoReaderPanel::fontPicker; });
  // The overlay's panel changes before the picker's widget need exist, so the widget gets a wait
  // of its own.
  TALVO_WAIT_UNTIL(shown->control("reader.fontPicker.panel") != nullptr);
  // Behind the picker the settings sheet's close is off: only the picker answers.
  EXPECT_FALSE(sensitive("reader.pageSettings.close"));
  click("reader.fontPicker.close", [&] { return shown->model().overlays().panel() == TalvoReaderPanel::settings; });
  // Closing the picker hands control back to the settings sheet; Escape is sent only once that
  // sheet's close button answers again.
  TALVO_WAIT_UNTIL(sensitive("reader.pageSettings.close"));
  aitasktest::triggerShortcut(*shown->control("reader.pageSettings.close"), GDK_KEY_Escape);
  TALVO_WAIT_UNTIL(!shown->model().overlays().panel().has_value());

  // A tap in the empty area above the sheet closes everything.
  open(TalvoReaderPanel::settings);
  auto* above = shown->control("reader.panelSheet.tapArea");
  ASSERT_NE(above, nullptr);
  // The area needs some height, or the press below would have no empty space to land on.
  EXPECT_GT(above->get_height(), 0);
  pressAt(*above, 20, 5);
  TALVO_WAIT_UNTIL(!shown->model().overlays().panel().has_value());
}

TEST_F(SettingsSheetTest, BackgroundTilesApplyAtOnceAndThePickerStaysOpen) {
  open(TalvoReaderPanel::settings);
  click("reader.pageSettings.background",
        [&] { return shown->model().overlays().panel() == TalvoReaderPanel::backgroundPicker; });
  TALVO_WAIT_UNTIL(shown->control("reader.backgroundPicker.panel") != nullptr);
  auto* picker = shown->control<ReaderBackgroundPickerPanel>("reader.backgroundPicker.panel");
  ASSERT_NE(picker, nullptr);
  // The followTheme tile is the only one without a picture, as it stands for the plain theme
  // colour.
  for (auto texture : allReaderBackgroundTextures)
    EXPECT_EQ(picker->hasPicture(texture), texture != ReaderBackgroundTexture::followTheme) << toRaw(texture);

  // The fallback of -9 is not a texture's value here, and it keeps a missing key apart from
  // followTheme's -1.
  click("reader.backgroundPicker.tile.nightSky", [&] {
    return defaults().integerValue(Keys::backgroundTexture, -9) == toRaw(ReaderBackgroundTexture::nightSky);
  });
  // Choosing a tile applies it but does not close the picker, so several can be tried in turn.
  EXPECT_EQ(shown->model().overlays().panel(), TalvoReaderPanel::backgroundPicker);
  EXPECT_EQ(shown->model().settings().pageBackgroundColor(), fallbackColor(ReaderBackgroundTexture::nightSky));
  click("reader.backgroundPicker.tile.followTheme",
        [&] { return defaults().integerValue(Keys::backgroundTexture, -9) == -1; });
  click("reader.backgroundPicker.close",
        [&] { return shown->model().overlays().panel() == TalvoReaderPanel::settings; });
}

TEST_F(SettingsSheetTest, AutoPageCardSetsSpeedAndModeBackKeepsPagingExitStops) {
  // Paging is on before the card opens; otherwise Back and Exit could not be told apart by whether
  // it still runs.
  shown->model().overlays().setAutoPaging(true);
  open(TalvoReaderPanel::autoPageSettings);
  auto* speed = shown->control("reader.autoPage.speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_TRUE(moveSlider(*speed, 7.6));
  // The speed moves in whole steps, so 7.6 is stored as 8.
  EXPECT_EQ(defaults().doubleValue(Keys::autoPageSpeed, 0), 8);
  // The card is opaque: the pages turning beneath do not show through it.
  auto* card = shown->control("reader.autoPage.card");
  ASSERT_NE(card, nullptr);
  // A size alone is not enough to read pixels; the card must also have been painted once.
  TALVO_WAIT_UNTIL(card->get_width() > 0 && testsupport::waitForPaintedFrame(*card));
  const auto pixels = readertest::drawn(*card);
  ASSERT_TRUE(pixels.has_value());
  // An alpha of 255 at the centre is full opacity.
  EXPECT_EQ(pixels->alpha(pixels->width / 2, pixels->height / 2), 255);
  // Scroll is open while one page shows: no note says why it would be greyed.
  EXPECT_FALSE(shown->control("reader.autoPage.scrollNote")->get_visible());
  click("reader.autoPage.mode.scroll", [&] { return defaults().integerValue(Keys::autoPageMode, -1) == 0; });
  click("reader.autoPage.back", [&] { return !shown->model().overlays().panel().has_value(); });
  EXPECT_TRUE(shown->model().overlays().isAutoPaging());
  // Back has closed the card, so it is opened again for Exit, which ends paging and also closes
  // the card.
  open(TalvoReaderPanel::autoPageSettings);
  click("reader.autoPage.exit", [&] { return !shown->model().overlays().isAutoPaging(); });
  EXPECT_FALSE(shown->model().overlays().panel().has_value());
}

TEST(ReaderAutoPageSettingsPanel, ScrollStoredWithTwoPagesShowsSelectedButTakesNoTaps) {
  // The panel's lambdas hold references to these locals. They are declared before the window, so
  // they outlive it.
  auto mode = ReaderAutoPageMode::scroll;
  double speed = 5;
  int stops = 0, closes = 0;
  Gtk::Window window;
  // The panel is managed, so it belongs to the window once it is set as the child.
  auto* panel = Gtk::make_managed<ReaderAutoPageSettingsPanel>(ReaderAutoPageSettingsPanelInputs{
      .mode = {[&] { return mode; }, [&](ReaderAutoPageMode m) { mode = m; }},
      .speed = {[&] { return speed; }, [&](double s) { speed = s; }},
      .theme = [] { return ReaderTheme::night; },
      .allowsScroll = [] { return false; },
      .stop = [&] { ++stops; },
      .close = [&] { ++closes; },
  });
  window.set_child(*panel);
  window.present();
  ASSERT_TRUE(testsupport::spinUntil([&] { return panel->get_mapped(); }));
  // The mode is still scroll at this point: the stored choice does not keep its button usable when
  // scrolling is not allowed.
  EXPECT_FALSE(panel->modeButton(ReaderAutoPageMode::scroll).is_sensitive());
  EXPECT_TRUE(panel->modeButton(ReaderAutoPageMode::cover).is_sensitive());
  // The greyed Scroll says why, under the modes and as its tooltip.
  auto& note = namedWidget<Gtk::Label>(*panel, "reader.autoPage.scrollNote");
  EXPECT_TRUE(note.get_visible());
  EXPECT_EQ(note.get_text().raw(), AppLanguage::localized("reader.autoPage.scrollNeedsOnePage"));
  EXPECT_EQ(palvik::tooltipText(panel->modeButton(ReaderAutoPageMode::scroll)).raw(), note.get_text().raw());
  // Cover stays usable, and tapping it writes through the mode's setter into the local variable.
  panel->modeButton(ReaderAutoPageMode::cover).activate();
  ASSERT_TRUE(testsupport::spinUntil([&] { return mode == ReaderAutoPageMode::cover; }));
  // A stored speed off the scale is shown, never rewritten by the panel.
  speed = 40;
  // The refresh reads the speed again; 40 must come through without a write to the setter.
  panel->refresh();
  EXPECT_EQ(speed, 40);
  // Neither the mode tap nor the refresh may stop paging or close the panel.
  EXPECT_EQ(stops + closes, 0);
  window.unset_child();
}
