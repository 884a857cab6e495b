// The timer, speed and playlist sheets in a shown window: their rows and
// buttons as a person presses them, the marks they show, and Escape; the
// light sheets' faces in both schemes and at night.
#include <gtest/gtest.h>

#include "language/AppLanguage.h"
#include "look/ContrastProbe.h"
#include "look/SchemeSwitch.h"
#include "readaloud-sheets/SheetFixtures.h"
#include "readaloud/views/TalvoReaderTTSSheets.h"
#include "readaloud/views/sheets/ReaderTTSBottomCard.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistLayout.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"
#include "readaloud/views/sheets/ReaderTTSSpeedSheet.h"
#include "readaloud/views/sheets/ReaderTTSTimerSheet.h"
#include "readaloud/views/sheets/ReaderTTSVoiceSheet.h"
#include "support/DrawnPixels.h"
#include "support/FindWidget.h"
#include "support/PaintedFrame.h"

using aitasktest::click;
using reader::ReaderNavigationChapter;
using sheettest::ShownSheet;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

Gtk::Button& buttonNamed(Gtk::Widget& root, const std::string& name) {
  auto* button = dynamic_cast<Gtk::Button*>(testsupport::findWidget(root, name));
  if (!button) throw std::runtime_error("no button " + name);
  return *button;
}

bool isSelected(Gtk::Widget& widget) { return widget.has_css_class("selected"); }

// Red, green and blue of a window's pixel as its renderer draws it, once a frame is painted.
std::array<int, 3> drawnPixel(Gtk::Window& window, int x, int y) {
  EXPECT_TRUE(testsupport::waitForPaintedFrame(window));
  const auto pixels = testsupport::drawn(window);
  if (!pixels) return {-1, -1, -1};
  return pixels->rgb(x, y);
}

std::vector<ReaderNavigationChapter> numberedChapters(int count, int chunksEach) {
  std::vector<ReaderNavigationChapter> chapters;
  for (int i = 0; i < count; ++i) chapters.push_back({"Chapter " + std::to_string(i + 1), i * chunksEach});
  return chapters;
}

} // namespace

TEST(ReadAloudTimerSheet, RowsReportTheirValuesTheChoiceIsMarkedAndEscapeCloses) {
  std::vector<int> chosen;
  int closed = 0;
  ShownSheet shown(std::make_unique<ReaderTTSTimerSheet>(ReaderTTSTimerSheetInputs{
      .selection = 30,
      .bottomInset = 20,
      .select = [&](int minutes) { chosen.push_back(minutes); },
      .close = [&] { ++closed; },
      .choices = ReaderTTSTimerSheet::standardChoices(),
  }));
  auto& view = *shown.view;
  // The card sits at the bottom centre whatever the inset.
  TALVO_WAIT_UNTIL(view.card().panelRect().width > 0);
  const auto frame = readerTTSBottomCardFrame(800, 900);
  EXPECT_EQ(view.card().panelRect().x, frame.x);
  EXPECT_EQ(view.card().panelRect().y + view.card().panelRect().height, frame.y + frame.height);
  // Presses beside the card reach what lies under the sheet; on the card they stay in it.
  EXPECT_EQ(view.pick(10, 10), nullptr);
  auto* onCard = view.pick(400, 900 - 18 - 20);
  ASSERT_NE(onCard, nullptr);
  EXPECT_TRUE(onCard->is_ancestor(view) || onCard == &view);
  for (int value : {-1, 15, 30, 60, 90, 0})
    EXPECT_EQ(isSelected(buttonNamed(view, "reader.tts.timer." + std::to_string(value))), value == 30) << value;
  EXPECT_EQ(namedButton(view, "reader.tts.timerCancel").get_label().raw(), AppLanguage::localized("common.cancel"));

  click(buttonNamed(view, "reader.tts.timer.-1"));
  click(buttonNamed(view, "reader.tts.timer.0"));
  click(buttonNamed(view, "reader.tts.timer.90"));
  EXPECT_EQ(chosen, (std::vector<int>{-1, 0, 90}));
  EXPECT_EQ(closed, 0);

  // A value that matches no row marks none.
  view.setSelection(45);
  for (int value : {-1, 15, 30, 60, 90, 0})
    EXPECT_FALSE(isSelected(buttonNamed(view, "reader.tts.timer." + std::to_string(value))));

  click(namedButton(view, "reader.tts.timerCancel"));
  EXPECT_EQ(closed, 1);
  shown.escape();
  EXPECT_EQ(closed, 2);
}

TEST(ReadAloudTimerSheet, TheCardAndItsTextsTurnDarkInTheDarkSchemeAndInTheReadersNightMode) {
  ShownSheet shown(std::make_unique<ReaderTTSTimerSheet>(ReaderTTSTimerSheetInputs{
                       .selection = 0,
                       .bottomInset = 0,
                       .select = [](int) {},
                       .close = [] {},
                       .choices = ReaderTTSTimerSheet::standardChoices(),
                   }),
                   400, 600);
  TALVO_WAIT_UNTIL(shown.view->card().panelRect().height > 0);
  const auto card = shown.view->card().panelRect();
  // The card's own padding under its title, and a row's text colour.
  const auto face = [&] { return drawnPixel(shown.window, card.x + card.width / 2, card.y + 6); };
  const auto rowText = [&] {
    return buttonNamed(*shown.view, "reader.tts.timer.15").get_style_context()->get_color().get_red();
  };
  struct Case {
    palvik::ColorScheme scheme;
    bool night;
    bool dark;
  };
  for (const auto& [scheme, night, dark] :
       {Case{palvik::ColorScheme::light, false, false}, Case{palvik::ColorScheme::dark, false, true},
        Case{palvik::ColorScheme::light, true, true}}) {
    SCOPED_TRACE(std::string(looktest::schemeName(scheme)) + (night ? " night" : ""));
    looktest::useScheme(scheme);
    if (night)
      shown.window.add_css_class(readaloud::readerTTSNightClass);
    else
      shown.window.remove_css_class(readaloud::readerTTSNightClass);
    const auto [red, green, blue] = face();
    if (dark) {
      EXPECT_LE(red + green + blue, 3 * 60) << "a dark card";
      EXPECT_GT(rowText(), 0.8) << "light text on it";
    } else {
      EXPECT_GE(red + green + blue, 3 * 240) << "a white card";
      EXPECT_LT(rowText(), 0.2) << "ink on it";
    }
  }
  looktest::useScheme(palvik::ColorScheme::light);
}

// The playlist and the voice sheet follow the scheme and the reader's night as the timer does:
// a white face by day in the light scheme; a dark one in the dark scheme and at night, on which
// every text of theirs reads.
TEST(ReadAloudSheets, ThePlaylistAndTheVoicesTurnDarkInTheDarkSchemeAndAtNightAndTheirTextsRead) {
  constexpr int width = 800;
  constexpr int height = 700;
  struct Sheet {
    const char* name;
    std::function<std::unique_ptr<Gtk::Widget>()> make;
    // A point of the sheet's face beside its rows.
    std::pair<int, int> face;
  };
  const auto playlistCard = readerTTSPlaylistCardFrame(width, height);
  const int voiceHeight = readerTTSVoiceSheetHeight(height, 0);
  const Sheet sheets[] = {
      {"playlist",
       [] {
         return std::make_unique<ReaderTTSPlaylistSheet>(ReaderTTSPlaylistSheetInputs{
             .title = "Book",
             .chapters = numberedChapters(30, 2),
             .currentIndex = 4,
             .bottomInset = 0,
             .select = [](std::int64_t) {},
             .close = [] {},
         });
       },
       {playlistCard.x + 6, playlistCard.y + playlistCard.height / 2}},
      {"voices",
       [voiceHeight] {
         return std::make_unique<ReaderTTSVoiceSheet>(ReaderTTSVoiceSheetInputs{
             .values = {.voices = sheettest::fakeVoices(),
                        .selection = std::string("en-gb-enhanced"),
                        .preferredSelections = {"en-gb-enhanced"},
                        .currentLanguageIdentifier = "en-US",
                        .height = voiceHeight},
             .refresh = [] {},
             .select = [](const std::string&) {},
             .close = [] {},
             .openURL = [](const std::string&) {},
         });
       },
       {width / 2, height - voiceHeight + 6}},
  };
  struct Look {
    palvik::ColorScheme scheme;
    bool night;
    bool dark;
  };
  for (const auto& sheet : sheets) {
    ShownSheet shown(sheet.make(), width, height);
    for (const auto& [scheme, night, dark] :
         {Look{palvik::ColorScheme::light, false, false}, Look{palvik::ColorScheme::dark, false, true},
          Look{palvik::ColorScheme::light, true, true}}) {
      SCOPED_TRACE(std::string(sheet.name) + ", " + looktest::schemeName(scheme) + (night ? " night" : ""));
      looktest::useScheme(scheme);
      if (night)
        shown.window.add_css_class(readaloud::readerTTSNightClass);
      else
        shown.window.remove_css_class(readaloud::readerTTSNightClass);
      const auto [red, green, blue] = drawnPixel(shown.window, sheet.face.first, sheet.face.second);
      if (!dark) {
        EXPECT_GE(red + green + blue, 3 * 240) << "a white face";
        continue;
      }
      EXPECT_LE(red + green + blue, 3 * 60) << "a dark face";
      const auto unreadable = looktest::lowContrastTexts(shown.window);
      EXPECT_TRUE(unreadable.empty()) << looktest::describe(unreadable);
    }
  }
  looktest::useScheme(palvik::ColorScheme::light);
}

TEST(ReadAloudSpeedSheet, TheDarkCardHidesWhatLiesBehindIt) {
  ShownSheet shown(std::make_unique<ReaderTTSSpeedSheet>(ReaderTTSSpeedSheetInputs{
                       .speed = 100,
                       .bottomInset = 0,
                       .select = [](int) {},
                       .close = [] {},
                       .speeds = ReaderTTSSpeedSheet::standardSpeeds(),
                   }),
                   400, 300);
  // White behind the card, as the read-aloud panel's text is.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("window { background: white; }");
  shown.window.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The card's own padding at the bottom middle: the card's colour, none of the white.
  TALVO_WAIT_UNTIL(shown.view->card().panelRect().height > 0);
  const auto card = shown.view->card().panelRect();
  const auto [red, green, blue] = drawnPixel(shown.window, card.x + card.width / 2, card.y + card.height - 6);
  // rgb(43, 52, 54) as it is: 4% let through would show 51 in red over white.
  EXPECT_LE(red, 45) << "an opaque dark face";
  EXPECT_LE(blue, 56);
}

// The timer and speed cards are as tall as what they hold, from the smallest window to a
// large one: no empty half under the speed sheet's Close.
TEST(ReadAloudSheets, TheTimerAndSpeedCardsFitTheirContent) {
  struct Size {
    int width, height;
  };
  const auto speedSheet = [] {
    return std::make_unique<ReaderTTSSpeedSheet>(ReaderTTSSpeedSheetInputs{
        .speed = 100, .select = [](int) {}, .close = [] {}, .speeds = ReaderTTSSpeedSheet::standardSpeeds()});
  };
  const auto timerSheet = [] {
    return std::make_unique<ReaderTTSTimerSheet>(ReaderTTSTimerSheetInputs{
        .selection = 0, .select = [](int) {}, .close = [] {}, .choices = ReaderTTSTimerSheet::standardChoices()});
  };
  // The last control's bottom edge and the card's, in the window.
  const auto edges = [](Gtk::Widget& window, Gtk::Widget& last, const ReaderTTSRect& card) {
    graphene_rect_t bounds;
    EXPECT_TRUE(gtk_widget_compute_bounds(last.gobj(), window.gobj(), &bounds));
    return std::pair{bounds.origin.y + bounds.size.height, float(card.y + card.height)};
  };
  for (const auto& [width, height] : {Size{640, 480}, Size{800, 900}, Size{1280, 1000}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    {
      ShownSheet shown(speedSheet(), width, height);
      auto& card = shown.view->card();
      TALVO_WAIT_UNTIL(card.panelRect().height > 0);
      const auto [close, bottom] =
          edges(shown.window, namedButton(*shown.view, "reader.tts.speedClose"), card.panelRect());
      EXPECT_NEAR(bottom - close, 18, 1) << "the card's padding under Close, nothing more";
      EXPECT_EQ(card.panelRect().y + card.panelRect().height, height - ReaderTTSBottomCardMetrics::margin);
    }
    {
      ShownSheet shown(timerSheet(), width, height);
      auto& card = shown.view->card();
      TALVO_WAIT_UNTIL(card.panelRect().height > 0);
      const auto [cancel, bottom] =
          edges(shown.window, namedButton(*shown.view, "reader.tts.timerCancel"), card.panelRect());
      // Six rows and Cancel may not fit the smallest window: then they scroll in a card of all the room.
      EXPECT_LE(bottom - cancel, 19);
    }
  }
}

TEST(ReadAloudSpeedSheet, PresetsAndSliderReportSpeedsTheSheetFollowsAndEscapeCloses) {
  std::vector<int> chosen;
  int closed = 0;
  ShownSheet shown(std::make_unique<ReaderTTSSpeedSheet>(ReaderTTSSpeedSheetInputs{
                       .speed = 100,
                       .bottomInset = 0,
                       .select = [&](int speed) { chosen.push_back(speed); },
                       .close = [&] { ++closed; },
                       .speeds = ReaderTTSSpeedSheet::standardSpeeds(),
                   }),
                   400, 300);
  auto& view = *shown.view;
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "reader.tts.speedBadge").get_text().raw(), "1.0x");
  ASSERT_NE(view.presetButton(250), nullptr);
  EXPECT_EQ(view.presetButton(250)->get_label().raw(), "2.5x");
  EXPECT_TRUE(isSelected(*view.presetButton(100)));

  click(*view.presetButton(250));
  EXPECT_EQ(chosen, std::vector<int>{250});
  // The controller publishes the new speed; the sheet stays and follows.
  view.setSpeed(250);
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "reader.tts.speedBadge").get_text().raw(), "2.5x");
  EXPECT_TRUE(isSelected(*view.presetButton(250)));
  EXPECT_FALSE(isSelected(*view.presetButton(100)));
  EXPECT_DOUBLE_EQ(namedWidget<Gtk::Scale>(view, "reader.tts.speedSlider").get_value(), 250);
  EXPECT_EQ(chosen.size(), 1U) << "a published speed is not a choice";

  // A drag reports each step it reaches, snapped to 50.
  for (double value : {262.0, 280.0, 171.0}) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(namedWidget<Gtk::Scale>(view, "reader.tts.speedSlider").gobj(), "change-value",
                          GTK_SCROLL_JUMP, value, &handled);
    EXPECT_TRUE(handled);
  }
  EXPECT_EQ(chosen, (std::vector<int>{250, 300, 150}));
  EXPECT_DOUBLE_EQ(namedWidget<Gtk::Scale>(view, "reader.tts.speedSlider").get_value(), 150);

  click(namedButton(view, "reader.tts.speedClose"));
  shown.escape();
  EXPECT_EQ(closed, 2);
}

TEST(ReadAloudPlaylistSheet, TheCurrentChapterIsMarkedAndCentredAndARowJumpsToItsFirstChunk) {
  std::vector<std::int64_t> chosen;
  int closed = 0;
  ReaderTTSPlaylistSheetInputs inputs{
      .title = "Book",
      .chapters = numberedChapters(200, 3),
      .currentIndex = 301, // inside chapter 101, first chunk 300
      .bottomInset = 0,
      .select = [&](std::int64_t chunk) { chosen.push_back(chunk); },
      .close = [&] { ++closed; },
  };
  ShownSheet shown(std::make_unique<ReaderTTSPlaylistSheet>(inputs), 800, 700);
  auto& view = *shown.view;
  auto& list = view.list();
  EXPECT_EQ(view.currentChapterID(), 300);
  TALVO_WAIT_UNTIL(!list.pendingCentredRow() && list.visibleRow(100));
  const int height = list.get_child()->get_height();
  TALVO_WAIT_UNTIL(list.get_vadjustment()->get_value() == readerTTSPlaylistCentredOffset(100, 200, height));
  auto* current = list.visibleRow(100);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->get_name().raw(), "reader.tts.playlist.chapter.300");
  EXPECT_TRUE(current->has_css_class("current"));
  EXPECT_FALSE(list.get_vscrollbar()->get_child_visible()) << "the list scrolls without an indicator";
  // The row's middle is the list's middle.
  double x = 0, y = 0;
  ASSERT_TRUE(current->translate_coordinates(*list.get_child(), 0, 27, x, y));
  EXPECT_NEAR(y, height / 2.0, 1.0);

  auto* neighbour = list.visibleRow(101);
  ASSERT_NE(neighbour, nullptr);
  EXPECT_FALSE(neighbour->has_css_class("current"));
  click(*neighbour);
  EXPECT_EQ(chosen, std::vector<std::int64_t>{303}) << "the chapter's first chunk, not its row";

  // Scrolling by hand stays; an update with the same chapters and chapter neither reloads nor scrolls.
  const int reloads = list.reloadCount();
  list.get_vadjustment()->set_value(0);
  inputs.select = [&](std::int64_t chunk) { chosen.push_back(-chunk); };
  inputs.currentIndex = 302;
  view.update(inputs);
  testsupport::spinFor(std::chrono::milliseconds(250));
  EXPECT_EQ(list.reloadCount(), reloads);
  EXPECT_EQ(list.get_vadjustment()->get_value(), 0);
  ASSERT_NE(list.visibleRow(0), nullptr);
  click(*list.visibleRow(0));
  EXPECT_EQ(chosen.back(), 0) << "the new closure";

  // A new current chapter re-centres.
  inputs.currentIndex = 597;
  view.update(inputs);
  TALVO_WAIT_UNTIL(list.get_vadjustment()->get_value() == readerTTSPlaylistCentredOffset(199, 200, height) &&
                   list.visibleRow(199));
  EXPECT_TRUE(list.visibleRow(199)->has_css_class("current"));

  click(namedButton(view, "reader.tts.playlistCancel"));
  shown.escape();
  EXPECT_EQ(closed, 2);
}

TEST(ReadAloudPlaylistSheet, DuplicateStartsAreAllCurrentAndNoChaptersShowAnEmptyList) {
  ReaderTTSPlaylistSheetInputs inputs{
      .title = "Page",
      .chapters = {{"Intro", 0}, {"Same A", 2}, {"Same B", 2}},
      .currentIndex = 0, // before nothing: the first chapter
      .bottomInset = 34,
      .select = {},
      .close = {},
  };
  inputs.currentIndex = 2;
  ShownSheet shown(std::make_unique<ReaderTTSPlaylistSheet>(inputs), 600, 500);
  auto& list = shown.view->list();
  TALVO_WAIT_UNTIL(!list.pendingCentredRow() && list.visibleRow(2));
  EXPECT_FALSE(list.visibleRow(0)->has_css_class("current"));
  EXPECT_TRUE(list.visibleRow(1)->has_css_class("current"));
  EXPECT_TRUE(list.visibleRow(2)->has_css_class("current"));
  const int height = list.get_child()->get_height();
  EXPECT_EQ(list.get_vadjustment()->get_value(), readerTTSPlaylistCentredOffset(1, 3, height)) << "the first of them";
  // Three rows fit: they start at the list's top, with no gap above them.
  double x = 0, y = 0;
  ASSERT_TRUE(list.visibleRow(0)->translate_coordinates(list, 0, 0, x, y));
  EXPECT_EQ(y, 0);
  EXPECT_EQ(list.get_vadjustment()->get_value(), 0);

  inputs.chapters.clear();
  shown.view->update(inputs);
  EXPECT_EQ(shown.view->currentChapterID(), 0);
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(list.visibleRow(0), nullptr);
  EXPECT_FALSE(list.pendingCentredRow());
}
