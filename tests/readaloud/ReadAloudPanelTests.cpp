// The read-aloud panel and the floating pill as real widgets in a shown
// window, over a speech controller with the scripted engine.
#include "SpeechControllerFixture.h"

#include "language/AppLanguage.h"
#include "readaloud/views/TalvoReaderTTSFloatingControl.h"
#include "readaloud/views/TalvoReaderTTSView.h"
#include "readaloud/views/sheets/ReaderTTSPanelSheets.h"
#include "readaloud/voices/SpeechSettings.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

#include <gtkmm.h>

using namespace readaloudtest;
using namespace readaloud;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// The sheet over the panel, while one is shown.
Gtk::Widget* shownSheet(Gtk::Widget& panel) {
  // Null when the layer is empty, which the tests read as "no sheet shown", even while the
  // backdrop is up.
  return testsupport::namedWidget<Gtk::Widget>(panel, "reader.tts.sheetLayer").get_first_child();
}

// Emits the signal directly, so the handlers have run by the time this returns. No pointer event
// is involved and GTK does not check visibility or sensitivity here, so a test that cares about
// those has to check them itself. Takes a plain widget so that what `findWidget` returns can be
// passed, but that widget must have a "clicked" signal.
void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Row numbers in the tests index into this list, so its length and order matter: row 2 is the
// third part, and the row count checked is 3.
const std::vector<std::string> pageChunks{"The first part of the page.", "The second part follows.",
                                          "The third part ends it."};

// Plays the part of the panel's caller. The view's actions write into the fields below, and the
// tests read those fields to see what the view asked for.
class ReadAloudPanelTest : public SpeechControllerTest {
protected:
  // Runs after the test body's locals are gone, so the view shown last has already been destroyed.
  // The window is dropped before the base class takes down its own state. Tests that show several
  // views reset the window themselves, hence the null check.
  void TearDown() override {
    if (window) {
      window->unset_child();
      window.reset();
    }
    SpeechControllerTest::TearDown();
  }

  // The widget in a shown window of the size.
  void show(Gtk::Widget& widget, int width = 900, int height = 700) {
    // Replaces any window of an earlier call. The widget stays owned by the caller, who has to
    // detach it before destroying it if the window is to live on.
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->set_child(widget);
    window->present();
    // Later steps read widths and bounds, which mean nothing before the first layout. A failed
    // assertion leaves only this helper: the test is marked as failed but its body runs on.
    ASSERT_TRUE(testsupport::spinUntil([&] { return widget.get_mapped() && widget.get_width() > 0; }));
  }

  // The view is built with the value `panel` has at this moment; later changes come back through
  // `setPanel`. With the default argument no sheet has a factory. `openBookshelf` is left empty,
  // which the first test relies on when it expects the bookshelf button to be insensitive.
  std::unique_ptr<TalvoReaderTTSView> makePanel(ReaderSpeechController& controller,
                                                TalvoReaderTTSSheetFactories sheets = {}) {
    return std::make_unique<TalvoReaderTTSView>(
        controller,
        TalvoReaderTTSValues{.panel = panel, .title = "Page", .chunks = pageChunks, .chapters = {{"Page", 0}}},
        TalvoReaderTTSActions{
            .setPanel = [this](std::optional<TalvoReaderPanel> value) { panel = value; },
            .setCurrentChunkIndex = [this](int index) { chosenChunk = index; },
            .openBookshelf = {},
            .startReading = [this] { ++startReadingCount; },
            .sheets = std::move(sheets),
        });
  }

  std::unique_ptr<Gtk::Window> window;
  // What `setPanel` last wrote. Empty means the panel was closed; a sheet value such as `ttsTimer`
  // means the panel is open with that sheet over it.
  std::optional<TalvoReaderPanel> panel = TalvoReaderPanel::tts;
  // Stays empty until the view hands an index back to its caller, so a test can tell "never
  // written" from index 0.
  std::optional<int> chosenChunk;
  // Only counts the requests. Nothing starts speaking through it, so a test that wants a session
  // has to start the controller itself.
  int startReadingCount = 0;
};

} // namespace

TEST_F(ReadAloudPanelTest, ARowClickReadsFromThereAndTheMarkFollowsTheController) {
  auto& controller = make();
  auto view = makePanel(controller);
  show(*view);
  auto& stage = view->stage();
  ASSERT_EQ(stage.rowCount(), 3u);
  EXPECT_EQ(stage.markedRow(), -1) << "nothing is marked while no session runs";
  // A row without a session asks the controller, which ignores it.
  click(*stage.row(2));
  // `startReadingCount` plays no part here: a row goes to the controller, unlike the play button,
  // which asks the caller when no session runs.
  EXPECT_FALSE(controller.isActive());

  controller.start(pageChunks, {{"Page", 0}}, 0, 0, "Page", 0);
  // Read straight after `start`, with no turn of the main loop between, so the mark has to follow
  // the controller synchronously. The same holds for the checks after the click below.
  EXPECT_EQ(stage.markedRow(), 0);
  auto* row = testsupport::findWidget(*view, "reader.tts.webParagraph.2");
  ASSERT_NE(row, nullptr);
  click(*row);
  EXPECT_EQ(controller.currentChunkIndex(), 2);
  EXPECT_EQ(stage.markedRow(), 2);
  EXPECT_TRUE(stage.row(2)->has_css_class("current"));
  EXPECT_FALSE(stage.row(0)->has_css_class("current"));
  // The chunk index moves at once, but what the engine was asked to say is compared only after
  // pending work has been delivered and the loop has settled.
  engine->deliverPending();
  settle();
  EXPECT_EQ(engine->last().text, pageChunks[2]);
  // The one chapter carries the page title: the title line stays hidden.
  EXPECT_EQ(stage.chapterLine(), "Page");
  EXPECT_FALSE(stage.showsTitleLine());
  // A page has the generated cover of its title, as a book without a picture.
  auto& cover = namedWidget<ReaderBookCover>(stage, "reader.tts.cover");
  EXPECT_EQ(cover.title(), "Page");
  EXPECT_EQ(cover.index(), 0);
  EXPECT_TRUE(cover.usesWindowLayout());
  EXPECT_FALSE(cover.showsImage());
  // `makePanel` passes no `openBookshelf` action, and a button with nothing to do must be
  // insensitive.
  EXPECT_FALSE(testsupport::findWidget(*view, "reader.tts.bookshelfButton")->get_sensitive());
}

TEST_F(ReadAloudPanelTest, CloseLeavesSpeechRunningAndEscapeDoesTheSame) {
  auto& controller = make();
  controller.start(pageChunks, {}, 0, 0, "Page", 0);
  auto view = makePanel(controller);
  show(*view);
  ASSERT_TRUE(namedButton(*view, "reader.tts.closeStage").get_visible());
  // The close button and the backdrop take turns: with the plain panel the close button shows, and
  // with a sheet value the backdrop does.
  EXPECT_FALSE(namedButton(*view, "reader.tts.dismissPanelBackdrop").get_visible());
  click(namedButton(*view, "reader.tts.closeStage"));
  // Closing only reports an empty panel value to the caller. The controller is not touched, so the
  // session has to be active and still speaking afterwards.
  EXPECT_EQ(panel, std::nullopt);
  EXPECT_TRUE(controller.isActive());
  EXPECT_TRUE(controller.isSpeaking());
}

// However narrow or short the window, the text's viewport, which clips the text as it
// scrolls, keeps clear of the close button above it and of the controls below it.
TEST_F(ReadAloudPanelTest, TheTextScrollsClearOfTheCloseButtonAndTheControlsAtEveryWindowSize) {
  auto& controller = make();
  std::vector<std::string> book;
  for (int i = 0; i < 60; ++i)
    book.push_back("Paragraph " + std::to_string(i) + " of a chapter read aloud, long enough to wrap.");
  // Starts in the middle of the 60 paragraphs so that there is text both above and below the
  // spoken one, and the viewport really has something to clip at both edges.
  controller.start(book, {{"Chapter", 0}}, 30, 0, "Book", 0);
  struct Size {
    int width, height;
  };
  // The controller and its session are shared by all sizes; the view and its window are made anew
  // for each.
  for (const auto& [width, height] : {Size{640, 480}, Size{900, 700}, Size{1280, 1000}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    auto view = std::make_unique<TalvoReaderTTSView>(
        controller, TalvoReaderTTSValues{.panel = panel, .title = "Book", .chunks = book, .chapters = {{"Chapter", 0}}},
        TalvoReaderTTSActions{.setPanel = [this](std::optional<TalvoReaderPanel> value) { panel = value; }});
    show(*view, width, height);
    // The default size is only a request to the window, so wait until the view really has it.
    // Otherwise the bounds could belong to another size.
    TALVO_WAIT_UNTIL(view->get_width() == width && view->get_height() == height);
    auto& viewport = namedWidget<Gtk::ScrolledWindow>(*view, "reader.tts.textViewport");
    // Rows still being made or a glide under way would mean measuring a layout that is still
    // changing.
    TALVO_WAIT_UNTIL(!view->stage().isGliding() && !view->stage().isMakingRows() && viewport.get_height() > 0);
    // Bounds in the view's own coordinates, so the three rectangles can be compared with each
    // other directly.
    const auto bounds = [&](const char* name) {
      graphene_rect_t rect;
      EXPECT_TRUE(
          gtk_widget_compute_bounds(testsupport::findWidget(*view, name)->gobj(), GTK_WIDGET(view->gobj()), &rect))
          << name;
      return rect;
    };
    const auto text = bounds("reader.tts.textViewport");
    const auto close = bounds("reader.tts.closeStage");
    const auto controls = bounds("reader.tts.controls");
    EXPECT_GT(text.size.height, 0);
    // Compares the top edge of the text with the bottom edge of the button; touching is allowed,
    // overlapping is not. The next check does the same at the lower end.
    EXPECT_GE(text.origin.y, close.origin.y + close.size.height) << "text under the close button";
    EXPECT_LE(text.origin.y + text.size.height, controls.origin.y) << "text under the controls";
    // `view` is destroyed at the end of this round, so it is taken out of the window first.
    // Resetting the window also leaves nothing for `TearDown` to detach.
    window->unset_child();
    window.reset();
  }
}

TEST_F(ReadAloudPanelTest, SheetValuesShowTheBackdropAndTheSheetsChoicesLeadBackAsTheTableSays) {
  auto& controller = make();
  controller.start(pageChunks, {}, 0, 0, "Page", 0);
  int speedSheetsMade = 0;
  // Outlives the factory call so that the test can make the sheet's choices itself. It holds the
  // context of whichever sheet was made last: first speed, later playlist.
  std::optional<TalvoReaderTTSSheetContext> lastContext;
  TalvoReaderTTSSheetFactories sheets;
  // Captures locals by reference. This works because `view` is declared after them and so is
  // destroyed before them.
  sheets.speed.make = [&](const TalvoReaderTTSSheetContext& context) {
    ++speedSheetsMade;
    lastContext.emplace(context);
    auto sheet = std::make_unique<Gtk::Label>("speed sheet");
    sheet->set_name("test.speedSheet");
    return sheet;
  };
  sheets.playlist.make = [&](const TalvoReaderTTSSheetContext& context) {
    lastContext.emplace(context);
    return std::make_unique<Gtk::Label>("playlist");
  };
  auto view = makePanel(controller, sheets);
  show(*view);

  // The timer sheet has no view yet: the backdrop alone, which leads back.
  click(*testsupport::findWidget(*view, "reader.tts.timerButton"));
  // No factory was set for the timer, yet the panel value still changes. The caller's state does
  // not depend on there being a sheet to show.
  EXPECT_EQ(panel, TalvoReaderPanel::ttsTimer);
  EXPECT_TRUE(namedButton(*view, "reader.tts.dismissPanelBackdrop").get_visible());
  EXPECT_FALSE(namedButton(*view, "reader.tts.closeStage").get_visible());
  EXPECT_FALSE(view->controls().get_visible());
  EXPECT_EQ(shownSheet(*view), nullptr);
  click(namedButton(*view, "reader.tts.dismissPanelBackdrop"));
  EXPECT_EQ(panel, TalvoReaderPanel::tts);
  EXPECT_TRUE(view->controls().get_visible());

  // A speed choice keeps its sheet.
  click(*testsupport::findWidget(*view, "reader.tts.speedButton"));
  ASSERT_NE(testsupport::findWidget(*view, "test.speedSheet"), nullptr);
  ASSERT_TRUE(lastContext.has_value());
  lastContext->chooseSpeed(150);
  EXPECT_EQ(controller.voices().speedValue(), 150);
  EXPECT_EQ(panel, TalvoReaderPanel::ttsSpeed);
  // Still one: the choice neither closed the sheet nor made it a second time.
  EXPECT_EQ(speedSheetsMade, 1);
  lastContext->close();
  EXPECT_EQ(panel, TalvoReaderPanel::tts);
  EXPECT_EQ(shownSheet(*view), nullptr);

  // A playlist choice jumps, writes the caller's index, then returns.
  click(*testsupport::findWidget(*view, "reader.tts.playlistButton"));
  ASSERT_NE(shownSheet(*view), nullptr);
  // `lastContext` is now the playlist's, replaced when that sheet was made. Three effects are
  // checked: the controller's chunk, the index handed to the caller, and the return to the plain
  // panel.
  lastContext->choosePlaylistChunk(1);
  EXPECT_EQ(controller.currentChunkIndex(), 1);
  EXPECT_EQ(chosenChunk, 1);
  EXPECT_EQ(panel, TalvoReaderPanel::tts);
}

TEST_F(ReadAloudPanelTest, TheVoiceButtonShowsTheVoiceChosenInTheSheetOfAnyLanguage) {
  auto& controller = make();
  controller.start({"An English chunk that is long enough to tell."}, {}, 0, 0, "Page", 0);
  auto view = makePanel(controller, readerTTSPanelSheets());
  show(*view);
  auto& voices = namedButton(*view, "reader.tts.voicesButton");
  // Looks the label up on each call, so the checks hold even if the button replaces its content
  // when the voice changes.
  const auto shownName = [&]() -> Gtk::Label& {
    return namedWidget<Gtk::Label>(voices, "reader.tts.voicesButton.title");
  };
  // No voice has been chosen yet; this is the one picked for the English text.
  EXPECT_EQ(shownName().get_text(), "English (Great Britain)");
  // One of the text's language, then one from the list of all other voices.
  for (const auto& [id, name] : {std::pair{"gmw/en-US", "English (America)"}, std::pair{"gmw/de", "German"}}) {
    click(voices);
    ASSERT_EQ(panel, TalvoReaderPanel::ttsVoices);
    // Looked up anew in each round, because closing the sheet ends it and the next click on the
    // voice button brings up another.
    auto& sheet = namedWidget<Gtk::Widget>(*view, "reader.tts.voiceSheet");
    click(namedButton(sheet, std::string("reader.tts.voice.") + id));
    EXPECT_EQ(panel, TalvoReaderPanel::ttsVoices) << "the sheet stays open";
    click(namedButton(sheet, "reader.tts.voiceClose"));
    EXPECT_EQ(panel, TalvoReaderPanel::tts);
    EXPECT_EQ(shownName().get_text(), name);
    settle();
    // Guards against the button and the engine disagreeing: the id in the engine's latest request
    // must be the one clicked, also for a German voice over English text.
    EXPECT_EQ(engine->last().voiceID, std::optional<std::string>(id)) << "the voice shown is the voice heard";
  }
}

TEST_F(ReadAloudPanelTest, PlayStartsReadingWithoutASessionAndPausesOne) {
  auto& controller = make();
  auto view = makePanel(controller);
  show(*view);
  auto& play = namedButton(view->controls(), "reader.tts.playPause");
  // Without a session the button asks the caller to start. The fixture only counts that, so the
  // controller is started by hand next, and from then on the same button pauses and resumes with
  // the count staying at 1.
  click(play);
  EXPECT_EQ(startReadingCount, 1);
  controller.start(pageChunks, {}, 0, 0, "Page", 0);
  click(play);
  EXPECT_TRUE(controller.isPausedByUser());
  EXPECT_EQ(startReadingCount, 1);
  click(play);
  EXPECT_FALSE(controller.isPausedByUser());
}

TEST_F(ReadAloudPanelTest, TheProgressBarSeeksOnceOnReleaseAndStepsWithArrowKeys) {
  auto& controller = make();
  // At 7 characters a second, 2100 characters last 300 seconds, the 05:00 shown in the pill. A
  // drag to 0.4 of the width is then 120 seconds, or 840 characters.
  std::vector<std::string> long_(1, std::string(2100, 'a'));
  controller.start(long_, {}, 0, 0, "Page", 0);
  auto view = makePanel(controller);
  show(*view, 500, 700);
  auto& bar = view->controls().progress();
  const double width = bar.get_width();
  ASSERT_GT(width, 0);
  bar.dragTo(width * 0.4);
  EXPECT_EQ(controller.characterOffset(), 0) << "nothing moves before the release";
  EXPECT_EQ(bar.pillText(), "02:00/05:00");
  bar.endDragAt(width * 0.4);
  // An empty value means no drag is in progress, so the bar shows the controller's position again.
  EXPECT_FALSE(bar.dragProgress().has_value());
  EXPECT_NEAR(controller.characterOffset(), 840, 1);
  // One step is 15 seconds, or 105 characters: 840 becomes 945, and two steps back from there give
  // 735.
  bar.step(1);
  EXPECT_NEAR(controller.characterOffset(), 945, 1);
  bar.step(-1);
  bar.step(-1);
  EXPECT_NEAR(controller.characterOffset(), 735, 1);
}

TEST_F(ReadAloudPanelTest, ShownTimesAndTheSkipsFollowTheAudioHeard) {
  auto& controller = make();
  // A first paragraph heard in 5 seconds (14 characters a second, twice the first guess), then one not yet heard.
  const std::string first(69, 'a'), second(699, 'b');
  // The first paragraph is 69 letters, a full stop and a line break, 71 characters; the second is
  // 700. Together 771, and 771 / 7 is a little over 110 seconds, shown as 01:50.
  controller.start({first + ".\n" + second + "."}, {{"One", 0}}, 0, 0, "Page", 0);
  auto view = makePanel(controller);
  show(*view, 500, 700);
  auto& bar = view->controls().progress();
  EXPECT_EQ(bar.pillText(), "00:00/01:50") << "771 characters at 7 a second before anything was heard";
  engine->started();
  // Reports the word at character 30, five characters long, as heard at second 2. The seek to
  // second 2 further down relies on this pair.
  engine->word(30, 5, 2.0);
  engine->finish(5.0);
  ASSERT_EQ(controller.characterOffset(), 71) << "the second paragraph is read";
  // Heard: 71 characters (the line break took no time) in 5 seconds; the rest at that pace.
  const double total = 5 + 700 / 14.2;
  EXPECT_NEAR(controller.progress().chapterSeconds(), total, 1e-6);
  EXPECT_EQ(bar.pillText(), "00:05/00:54");
  EXPECT_NEAR(controller.nowPlayingState().duration, total, 1e-6);
  EXPECT_NEAR(controller.nowPlayingState().elapsed, 5, 1e-6);

  // Skips count seconds of audio, not a fixed number of characters: 15 seconds at 14.2 are 213
  // characters, so the offset goes from 71 to 284.
  click(namedButton(*view, "reader.tts.forward15"));
  EXPECT_NEAR(controller.characterOffset(), 71 + 15 * 14.2, 1);
  EXPECT_EQ(bar.pillText(), "00:20/00:54");
  // The first skip back goes from second 20 to second 5. The second would land before the start
  // and is held at 0.
  click(namedButton(*view, "reader.tts.back15"));
  click(namedButton(*view, "reader.tts.back15"));
  EXPECT_EQ(controller.characterOffset(), 0);
  // Within what was heard, a seek from the desktop's media controls lands where the audio was at that second.
  controller.handleRemoteCommand(ReaderNowPlayingCommand::seek(2.0));
  // Exactly 30, from the word reported at second 2. The average pace would have given 2 * 14.2,
  // about 28.
  EXPECT_EQ(controller.characterOffset(), 30);
  EXPECT_EQ(bar.pillText(), "00:02/00:54");

  // Twice the speed: what was heard takes the words-per-minute's share of its time.
  controller.voices().setSpeed(200);
  // The factor comes from the same `speechRate` the settings use, not from an assumed half, so the
  // test follows that curve if it changes.
  const double faster = SpeechSettings::speechRate(100) / SpeechSettings::speechRate(200);
  EXPECT_NEAR(controller.progress().chapterSeconds(), total * faster, 1e-3);
}

TEST_F(ReadAloudPanelTest, StartedMidChapterTheSkippedTextTakesTheEnginesPaceOnceItIsKnown) {
  // 700 characters skipped, then a paragraph whose first words set the pace.
  struct Case {
    const char* name;
    int heardBy3Seconds; // characters heard in the first 3 seconds
    // Elapsed time in the pill after 3 seconds heard. 63 characters give 21 a second, so 700 / 21
    // + 3 is about 36 seconds; 9 give 3 a second, so 700 / 3 + 3 is about 236 seconds, or 03:56.
    const char* shownOnceKnown;
  };
  for (const auto& c : std::vector<Case>{{"fast, like English", 63, "00:36"}, {"slow, like Chinese", 9, "03:56"}}) {
    SCOPED_TRACE(c.name);
    auto& controller = make();
    // Starts at the second chunk, so the 700 characters before it are never heard and their time
    // can only be estimated.
    controller.start({std::string(700, 'a'), std::string(200, 'b') + "."}, {{"One", 0}}, 1, 0, "Page", 0);
    auto view = makePanel(controller);
    show(*view, 500, 700);
    auto& bar = view->controls().progress();
    const auto shownElapsed = [&] { return bar.pillText().substr(0, bar.pillText().find('/')); };
    EXPECT_EQ(shownElapsed(), "01:40") << "the skipped text at 7 characters a second before anything was heard";
    engine->started();
    // A third of the characters after a third of the time, so the pace is already the final one.
    // The display must still keep the guess: 100 seconds for the skipped text plus the one heard.
    engine->word(c.heardBy3Seconds / 3, 1, 1.0);
    EXPECT_EQ(shownElapsed(), "01:41") << "a second heard does not tell the pace yet";
    // Zero stands for "not known" here. The on-screen pill may show a guess, but the state meant
    // for the desktop holds back both length and position.
    EXPECT_EQ(controller.nowPlayingState().duration, 0) << "no length for the desktop while the pace is unknown";
    EXPECT_EQ(controller.nowPlayingState().elapsed, 0);

    engine->word(c.heardBy3Seconds, 1, 3.0);
    const double pace = c.heardBy3Seconds / 3.0;
    EXPECT_EQ(shownElapsed(), c.shownOnceKnown);
    EXPECT_NEAR(controller.nowPlayingState().elapsed, 700 / pace + 3, 1e-6);
    EXPECT_GT(controller.nowPlayingState().duration, controller.nowPlayingState().elapsed);
    // The pace heard later changes what is ahead, never the skipped text's time.
    engine->word(c.heardBy3Seconds + 1, 1, 5.0);
    EXPECT_NEAR(controller.progress().chapterElapsedSeconds(), 700 / pace + 5, 1e-6);
    // Detaches the view before it is destroyed at the end of this round, so the next case starts
    // with a fresh window.
    window->unset_child();
    window.reset();
  }
}

TEST_F(ReadAloudPanelTest, TheSleepTimerButtonShowsTheTimeLeft) {
  auto& controller = make();
  controller.start(pageChunks, {{"Page", 0}}, 0, 0, "Page", 0);
  auto view = makePanel(controller);
  show(*view);
  auto& button = namedButton(*view, "reader.tts.timerButton");
  // Walks the children of the button's content and returns the text of the last label among them.
  // Adding another label after the title would change what this reads.
  const auto shown = [&] {
    std::string text;
    for (auto* child = button.get_first_child()->get_first_child(); child; child = child->get_next_sibling())
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) text = label->get_text();
    return text;
  };
  EXPECT_EQ(shown(), AppLanguage::localized("reader.tts.timer"));
  controller.sleepTimer().set(30);
  EXPECT_EQ(shown(), "30:00");
  // The scheduler's time is advanced by hand, so nothing waits for real: 1800 - 61 leaves 1739
  // seconds, shown as 28:59.
  scheduler->advance(std::chrono::seconds(61));
  EXPECT_EQ(shown(), "28:59");
  // This setting has no fixed number of seconds left to show, so the button returns to its plain
  // title although a timer is set.
  controller.sleepTimer().set(ReaderSpeechSleepTimer::atChapterEnd);
  EXPECT_EQ(shown(), AppLanguage::localized("reader.tts.timer"));
  controller.sleepTimer().set(1);
  scheduler->advance(std::chrono::seconds(60));
  EXPECT_FALSE(controller.isActive()) << "the timer ran out";
  EXPECT_EQ(shown(), AppLanguage::localized("reader.tts.timer"));
}

TEST_F(ReadAloudPanelTest, APillDraggedFromStopDoesNotStopAndItsButtonsWorkOtherwise) {
  auto& controller = make();
  controller.start(pageChunks, {}, 0, 0, "Page", 0);
  // The pill reads its time from this variable, so the period in which clicks are ignored after a
  // drag passes only when the test says so.
  double clock = 100;
  int opened = 0, stopped = 0;
  TalvoReaderTTSFloatingControl pill({
      .controller = controller,
      .open = [&] { ++opened; },
      .stop = [&] { ++stopped; },
      .clock = [&] { return clock; },
  });
  show(pill, 800, 600);
  EXPECT_EQ(pill.pillCenter(), (ReaderTTSPoint{74, 472}));
  // The turning is an animation, so it may be off where the desktop settings disable animations.
  EXPECT_TRUE(pill.isTurning() || !Gtk::Settings::get_default()->property_gtk_enable_animations().get_value());

  // The arguments are the distance from where the drag began, not a position: the centre moves
  // from x 74 to 94 and keeps its y of 472.
  pill.dragMoved(20, 0);
  pill.dragEnded(20, 0);
  // The clock has not moved since the drag ended, so this click falls within the suppression
  // period and must be swallowed.
  click(namedButton(pill, "reader.tts.stop"));
  EXPECT_EQ(stopped, 0) << "a drag that began on stop moves the pill only";
  EXPECT_EQ(pill.pillCenter(), (ReaderTTSPoint{94, 472}));

  // Moves on by exactly the suppression period: at its very end clicks already count again.
  clock += TalvoReaderTTSFloatingGeometry::suppressionSeconds;
  click(namedButton(pill, "reader.tts.floatingPlayPause"));
  EXPECT_TRUE(controller.isPausedByUser());
  EXPECT_FALSE(pill.isTurning());
  click(namedButton(pill, "reader.tts.openMenu"));
  EXPECT_EQ(opened, 1);
  click(namedButton(pill, "reader.tts.stop"));
  EXPECT_EQ(stopped, 1);

  // Outside the pill the page keeps the pointer.
  EXPECT_TRUE(pill.contains(94, 472));
  EXPECT_FALSE(pill.contains(400, 300));
}

TEST_F(ReadAloudPanelTest, ALongBookMakesTheRowsAroundTheSpokenChunkAndMoreAsTheViewportNearsThem) {
  auto& controller = make();
  std::vector<std::string> book;
  for (int i = 0; i < 3000; ++i) book.push_back("Chunk " + std::to_string(i) + " of a long book, read aloud.");
  controller.start(book, {{"Book", 0}}, 1500, 0, "Book", 0);
  auto view = std::make_unique<TalvoReaderTTSView>(
      controller, TalvoReaderTTSValues{.panel = panel, .title = "Book", .chunks = book, .chapters = {{"Book", 0}}},
      TalvoReaderTTSActions{.setPanel = [this](std::optional<TalvoReaderPanel> value) { panel = value; }});
  show(*view);
  auto& stage = view->stage();
  // Counts every chunk of the book, whether or not it has a widget. `madeRowCount` below counts
  // the rows that really exist.
  ASSERT_EQ(stage.rowCount(), book.size());
  TALVO_WAIT_UNTIL(!stage.isMakingRows());
  EXPECT_LT(stage.madeRowCount(), 200u) << "not one row per chunk of the book";
  // The rows made form one run starting at `firstMadeRow`. This check and the next say that the
  // spoken chunk lies inside that run.
  EXPECT_LE(stage.firstMadeRow(), 1500u);
  EXPECT_GT(stage.firstMadeRow() + stage.madeRowCount(), 1500u);
  EXPECT_EQ(stage.markedRow(), 1500);
  auto* spoken = testsupport::findWidget(*view, "reader.tts.webParagraph.1500");
  ASSERT_NE(spoken, nullptr);
  EXPECT_TRUE(spoken->has_css_class("current"));

  // Scrolling up to the first row made brings the rows above it; what was shown stays in its place.
  auto& viewport = namedWidget<Gtk::ScrolledWindow>(stage, "reader.tts.textViewport");
  auto adjustment = viewport.get_vadjustment();
  const auto first = stage.firstMadeRow();
  // Goes to the top of the rows made so far, not of the book, which is what prompts the stage to
  // make more above.
  adjustment->set_value(0);
  TALVO_WAIT_UNTIL(stage.firstMadeRow() < first && !stage.isMakingRows());
  graphene_rect_t bounds;
  auto* formerFirst = testsupport::findWidget(*view, "reader.tts.webParagraph." + std::to_string(first));
  ASSERT_NE(formerFirst, nullptr);
  // The row's bounds may be missing or without height until the next layout has run.
  TALVO_WAIT_UNTIL(gtk_widget_compute_bounds(formerFirst->gobj(), GTK_WIDGET(viewport.gobj()), &bounds) &&
                   bounds.size.height > 0);
  EXPECT_GT(adjustment->get_value(), 0) << "the rows made above did not push the shown ones down";
  EXPECT_FALSE(viewport.get_vscrollbar()->get_child_visible()) << "the text scrolls without an indicator";

  // A click far away reads from there: the rows are made around it, and the mark follows.
  controller.jumpToChunk(10);
  // Chunk 10 is far outside the rows made around 1500, so the mark may take some turns of the main
  // loop to arrive, unlike in a short page.
  TALVO_WAIT_UNTIL(stage.markedRow() == 10);
  ASSERT_NE(stage.row(10), nullptr);
  EXPECT_TRUE(stage.row(10)->has_css_class("current"));
  // The rows made above it while the view glides there push it down: the glide ends with it in view all the same.
  TALVO_WAIT_UNTIL(!stage.isGliding() && !stage.isMakingRows());
  TALVO_WAIT_UNTIL(gtk_widget_compute_bounds(GTK_WIDGET(stage.row(10)->gobj()), GTK_WIDGET(viewport.gobj()), &bounds) &&
                   bounds.size.height > 0);
  // Together with the next check: the whole row lies within the viewport, not just a part of it.
  EXPECT_GE(bounds.origin.y, 0);
  EXPECT_LE(bounds.origin.y + bounds.size.height, viewport.get_height());
  EXPECT_LE(stage.firstMadeRow(), 10u);
  // A run stretched from 10 to the old rows near 1500 would hold well over a thousand, so this
  // shows that the distant rows were not kept.
  EXPECT_LT(stage.madeRowCount(), 200u);
  click(*stage.row(12));
  EXPECT_EQ(controller.currentChunkIndex(), 12);
}

TEST_F(ReadAloudPanelTest, AChunkOfThousandsOfCharactersIsLaidOutForItsWidthAndAgainInTheSpokenRowsFont) {
  // The limit counts UTF-8 bytes, not characters. Each round adds 12 Chinese characters of 3 bytes
  // and 23 of one byte, 59 in all, so 204 rounds give 7140 characters.
  std::string longChunk;
  while (longChunk.size() < 12'000) longChunk += "他走在路上，看着远方的山 and the road went on. ";
  const std::vector<std::string> chunks{"Before.", longChunk, "After."};
  auto& controller = make();
  auto view = std::make_unique<TalvoReaderTTSView>(
      controller, TalvoReaderTTSValues{.panel = panel, .title = "Book", .chunks = chunks, .chapters = {{"Book", 0}}},
      TalvoReaderTTSActions{.setPanel = [this](std::optional<TalvoReaderPanel> value) { panel = value; }});
  show(*view);
  // Kept for the rest of the test and measured again once the row is spoken, so the row must keep
  // this child when it becomes the current one.
  auto* text = view->stage().row(1)->get_child();
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(testsupport::spinUntil([&] { return text->get_width() > 0; }));

  // What a window asks when it measures its content: no unwrapped line thousands of pixels wide, one line high.
  int minimum = 0, natural = 0, ignored = 0, oneLine = 0;
  // A size of -1 means no limit in the other direction. `ignored` takes the baselines, which do
  // not matter here.
  text->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  EXPECT_LT(natural, view->get_width());
  text->measure(Gtk::Orientation::VERTICAL, -1, minimum, oneLine, ignored, ignored);
  EXPECT_GT(oneLine, 0);
  // Wrapped to the width it has: many lines, and more lines at half the width.
  const int width = text->get_width();
  int wrapped = 0, narrower = 0;
  text->measure(Gtk::Orientation::VERTICAL, width, minimum, wrapped, ignored, ignored);
  text->measure(Gtk::Orientation::VERTICAL, width / 2, minimum, narrower, ignored, ignored);
  EXPECT_GT(wrapped, 20 * oneLine);
  // Half the width needs about twice the lines. Asking for more than one and a half times the
  // height leaves room for where the lines happen to break.
  EXPECT_GT(narrower, wrapped * 3 / 2);
  // The height the row was really given equals the one measured for its width, so no text is cut
  // off and no gap is left.
  EXPECT_EQ(text->get_height(), wrapped);
  auto drawn = Gtk::WidgetPaintable::create(*text);
  EXPECT_GT(drawn->get_intrinsic_height(), 0);

  // Spoken, the row takes the larger, heavier font: its height at the same width follows.
  controller.start(chunks, {{"Book", 0}}, 1, 0, "Book", 0);
  ASSERT_TRUE(view->stage().row(1)->has_css_class("current"));
  int spoken = 0;
  // The class is set at once, but the new font reaches the measured height only when the styles
  // are next worked out, so the measuring is repeated until it grows.
  ASSERT_TRUE(testsupport::spinUntil([&] {
    text->measure(Gtk::Orientation::VERTICAL, width, minimum, spoken, ignored, ignored);
    return spoken > wrapped;
  })) << "the spoken row kept the heights of the unspoken font";
}
