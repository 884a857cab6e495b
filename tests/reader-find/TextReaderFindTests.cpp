// Find, bookmarks, chapter steps, reset and read-aloud on the real text
// reader screen: a text book from a temporary folder shown in a window, the
// find bar's own widgets driven with key events and activation, the bookmark
// store in a temporary home, and a speech controller over a scripted engine.
#include <gtest/gtest.h>

#include "../readaloud/FakeSpeechEngine.h"
#include "../readaloud/ManualSpeechScheduler.h"
#include "foundation/Utf16.h"
#include "language/AppLanguage.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/text/ReaderSpeechParagraph.h"
#include "readaloud/views/TalvoReaderTTSView.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "reader/chrome/ReaderCatalogPanel.h"
#include "reader/find/TalvoReaderFindBar.h"
#include "reader/text/Unicode.h"
#include "reader/textreader/TextReaderView.h"
#include "support/DrawnPixels.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "tabs/TabOverviewView.h"

namespace {

using reader::ReaderFindMatch;
using reader::TalvoReaderFindBar;
using reader::TextReaderModel;
using reader::TextReaderSettingKeys;
using reader::TextReaderView;
using testsupport::namedButton;
using testsupport::namedWidget;

// Six chapters of several pages; "zebra" twice, in chapters 2 and 5.
std::string book() {
  // The paragraphs are numbered and carry their chapter's number, so a test can name one exact
  // place in the book, such as "Paragraph 7 of chapter 1", and tell it apart from the same
  // paragraph in another chapter.
  std::string text;
  for (int chapter = 1; chapter <= 6; ++chapter) {
    text += "Chapter " + std::to_string(chapter) + "\n";
    for (int paragraph = 0; paragraph < 30; ++paragraph) {
      text += "Paragraph " + std::to_string(paragraph) + " of chapter " + std::to_string(chapter);
      // The word is written with a capital while the tests type "zebra", so a match that reads
      // back as "Zebra" shows two things: letter case is ignored, and the range cuts the book's
      // own text and not the query. The text around it is plain filler that must not contain the
      // word again, because the counter is expected to show a total of 2.
      if ((chapter == 2 && paragraph == 12) || (chapter == 5 && paragraph == 3)) text += " meets a Zebra";
      text += " and tells a little more of the story, line after line, so that the pages fill up.\n";
    }
  }
  return text;
}

// Emits a key through the widget's own key controllers, as the keyboard reaches it.
bool pressKey(Gtk::Widget& widget, guint key) {
  bool handled = false;
  // The list model comes with a reference of its own, released after the loop. The loop condition
  // also stops at the first controller that takes the key, so later controllers do not see it.
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers) && !handled; ++i) {
    // Getting an item hands over a reference. It is released at the end of each turn for
    // controllers of other kinds too, otherwise the widget's controllers would outlive the widget.
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_EVENT_CONTROLLER_KEY(object)) {
      // The signal writes its result through this pointer as a gboolean, which is as wide as an
      // int. A C++ bool here would be too small for what GLib stores.
      gboolean done = FALSE;
      // The arguments pass through a C variadic call, so their types must match the signal's
      // signature exactly: key value, key code, modifier state, then the place for the result. The
      // key code is 0 and no modifier is held, so a handler has just the key value to go by.
      g_signal_emit_by_name(object, "key-pressed", key, 0u, GdkModifierType(0), &done);
      handled = done;
    }
    g_object_unref(object);
  }
  g_object_unref(controllers);
  return handled;
}

// Runs the widget's window-wide Escape, as GTK tries it when nothing on the way to the focus took the key.
bool answersEscape(Gtk::Widget& widget) {
  // Works alongside pressKey: that one tries a widget's key controllers, this one its shortcut
  // controllers. A test calls both to follow an Escape that the focused widget lets pass. The
  // result is true when a shortcut for Escape was found and its action reported that it did
  // something.
  bool handled = false;
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers) && !handled; ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    // A shortcut controller is itself a list model of its shortcuts, so the inner loop can walk it
    // with the same calls as the outer one.
    if (GTK_IS_SHORTCUT_CONTROLLER(object))
      for (guint j = 0; j < g_list_model_get_n_items(G_LIST_MODEL(object)) && !handled; ++j) {
        // The item's reference has to be held until the action has run, because the trigger and
        // the action read from it below are borrowed from the shortcut and are not released
        // separately.
        auto* shortcut = GTK_SHORTCUT(g_list_model_get_item(G_LIST_MODEL(object), j));
        auto* trigger = gtk_shortcut_get_trigger(shortcut);
        // A shortcut whose trigger is of another kind, such as an alternative of two triggers, is
        // passed over. The trigger's modifiers are not compared.
        if (GTK_IS_KEYVAL_TRIGGER(trigger) &&
            gtk_keyval_trigger_get_keyval(GTK_KEYVAL_TRIGGER(trigger)) == GDK_KEY_Escape)
          handled = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut), GTK_SHORTCUT_ACTION_EXCLUSIVE,
                                                 widget.gobj(), nullptr);
        g_object_unref(shortcut);
      }
    g_object_unref(object);
  }
  g_object_unref(controllers);
  return handled;
}

// Ranges in the reader count UTF-16 units while the text is UTF-8, so both ends are turned into
// byte offsets before cutting. For "讀書" the range {0, 2} becomes bytes 0 to 6, as each character
// is one unit but three bytes. The range must lie inside the chunk.
std::string textOf(const std::string& chunk, reader::Utf16Range range) {
  const auto start = foundation::utf16OffsetToByte(chunk, static_cast<std::size_t>(range.location));
  const auto end = foundation::utf16OffsetToByte(chunk, static_cast<std::size_t>(range.end()));
  return chunk.substr(start, end - start);
}

// Fixture for one reader in one window. A test calls open() first, since model(), bar() and the
// other helpers go through `view`, which is null until then. From there it acts on widgets or on
// the model and waits for layout, search or speech to settle before reading results. The members
// also depend on their order: `defaults` takes its path from `files`, so `files` must be declared,
// and thus built, before it.
class ReaderScreen : public ::testing::Test {
protected:
  // The standard defaults are reset before and after a test so that settings do not carry over
  // between tests in the same process. The reader itself is given the fixture's own `defaults`,
  // stored in the temporary folder.
  void SetUp() override { runtime::UserDefaults::resetStandard(); }
  void TearDown() override {
    // The window is null when a test ends before open() made one. The view is a managed widget
    // that belongs to the window, so `view` must not be used once the window has been destroyed.
    if (window) window->destroy();
    window.reset();
    runtime::UserDefaults::resetStandard();
  }

  // Builds the reader, shows it and returns once the pages can be read. A test may call it again
  // for another book: the file is written anew under the same name, and `view` and `window` are
  // replaced. Such tests destroy the earlier window first.
  void open(const std::string& text = book(),
            std::function<std::optional<WindowOverviewConfiguration>()> windowOverview = {}, int width = 700,
            int height = 560) {
    reader::TextReaderInputs inputs;
    inputs.source = reader::TextReaderSource::file(files.write("zebra.txt", text), "Zebra Book");
    inputs.windowOverview = std::move(windowOverview);
    // Managed, so the window's child slot owns it from set_child on, and `view` is a plain pointer
    // for the tests to reach it.
    view = Gtk::make_managed<TextReaderView>(std::move(inputs), defaults);
    // Set before anything can start reading aloud, so that the controller is built over the
    // scripted engine and not over real audio. The lambda keeps `this` and runs later, when the
    // reader asks for a controller.
    model().readAloud().setSpeechControllerFactory([this] {
      auto engine = std::make_unique<readaloudtest::FakeSpeechEngine>();
      // The address is taken before the engine is moved into the controller, which owns it from
      // then on. `speechEngine` is usable as long as that controller lives, and a new controller
      // from this factory points it at the new engine.
      speechEngine = engine.get();
      return std::make_unique<readaloud::ReaderSpeechController>(
          readaloud::ReaderSpeechControllerDependencies{std::move(engine), scheduler});
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->set_child(*view);
    window->present();
    // Four things have to hold: a document is there, it is loaded to its end, its pages are
    // computed, and the page area has made widgets for them. Stopping at an earlier stage would
    // let a test read chapters that are still growing or index an empty list of pages.
    TALVO_WAIT_UNTIL(model().loading().document() && model().loading().document()->isComplete &&
                     model().pagination().paginationReady() && !view->pageArea().pageViews().empty());
  }

  TextReaderModel& model() { return view->model(); }
  // Reads aloud and opens the playlist from the stage's button.
  void openPlaylistOverTheStage() {
    // The reading is started before the panel is set, so the stage opens over a controller that
    // exists. Tests that use this helper can therefore expect speech() to be non-null afterwards.
    model().readAloud().startReadAloud();
    model().overlays().setPanel(TalvoReaderPanel::tts);
    Gtk::Widget* playlistButton = nullptr;
    // The search is repeated inside the condition because the button may not exist when the wait
    // begins. It must also be mapped, as a widget can be in the tree before it is on screen.
    TALVO_WAIT_UNTIL((playlistButton = testsupport::findWidget(*view, "reader.tts.playlistButton")) &&
                     playlistButton->get_mapped());
    g_signal_emit_by_name(playlistButton->gobj(), "clicked");
  }
  TalvoReaderFindBar* bar() {
    // Looked up afresh on each call, because opening find again makes a new bar and closing it
    // leaves none. The result is null when there is no bar, so tests wait for it before using it,
    // and a pointer kept from before is not valid for the next bar.
    return dynamic_cast<TalvoReaderFindBar*>(testsupport::findWidget(*view, "reader.find.bar"));
  }
  // This is the text in the script being shown, not the stored chunk. Match and page ranges are
  // offsets into this text, so cutting words out of the stored chunk with them would compare the
  // wrong script. The chunk index must be one the document has.
  const std::string& chunkText(std::int64_t chunk) { return *model().loading().scriptConvertedText(chunk); }
  std::string activeMatchText() {
    // Without an active match the helper returns an empty string, so a failed search shows up as a
    // plain mismatch in the comparison and not as a read of an empty optional.
    const auto& match = model().find().readerFind().activeMatch;
    return match ? textOf(chunkText(match->chunkIndex), match->range) : std::string();
  }
  const reader::ReaderPageSlice& shownPage() {
    // The index is used unchecked, so pages must be ready and not empty. The result refers into
    // the current list of pages: tests that go on to change page or layout copy it with `const
    // auto page = shownPage()`.
    return model().pagination().currentPages()[static_cast<std::size_t>(model().pagination().currentPageIndex())];
  }
  std::int64_t chunkOfChapter(int chapter) {
    // The argument counts from zero while the headings count from one: chunkOfChapter(4) is the
    // chunk of "Chapter 5", which holds the second zebra.
    return model().loading().document()->chapters[static_cast<std::size_t>(chapter)].chunkIndex;
  }
  // The flag waited on stays true while a search runs, and also while a query without a match may
  // still be answered by a book that is loading. With a document that stays incomplete this wait
  // would not end, so such a test waits on the find controller instead.
  void waitForSearch() { TALVO_WAIT_UNTIL(!model().find().isFindSearching()); }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder files;
  runtime::UserDefaults defaults{files.path() / "defaults.json"};
  std::unique_ptr<Gtk::Window> window;
  TextReaderView* view = nullptr;
  // Shared with each controller the factory builds, so a test can move the speech timers forward
  // by hand and need not wait for real time.
  std::shared_ptr<readaloudtest::ManualSpeechScheduler> scheduler =
      std::make_shared<readaloudtest::ManualSpeechScheduler>();
  readaloudtest::FakeSpeechEngine* speechEngine = nullptr;
};

// One walk through two matches, A in chapter 2 and B in chapter 5: typing finds A, Return goes to
// B, Next wraps round to A, Previous wraps back to B, and Previous again reaches A without
// wrapping. The notice and the counter are compared along the way, then a word that is absent,
// then closing.
TEST_F(ReaderScreen, FindBarSearchesCountsStepsPastTheEndsAndClosesWithEscape) {
  open();
  model().find().openFind();
  TALVO_WAIT_UNTIL(bar() && bar()->get_mapped());
  auto* shown = bar();
  ASSERT_NE(shown, nullptr);
  // These references are taken once and used until Escape closes the bar. Typing and stepping must
  // therefore keep the same widgets and not rebuild them.
  auto& previous = namedButton(*shown, "reader.find.previous");
  auto& searching = namedWidget<Gtk::Spinner>(*shown, "reader.find.searching");
  auto& counter = namedWidget<Gtk::Label>(*shown, "reader.find.counter");
  auto& wrapped = namedWidget<Gtk::Label>(*shown, "reader.find.wrapped");
  auto& notFound = namedWidget<Gtk::Label>(*shown, "reader.find.notFound");
  // Being mapped does not mean having the focus yet, so the focus is waited for separately before
  // the model's own focus flag is compared.
  TALVO_WAIT_UNTIL(shown->queryField().holdsFocus());
  EXPECT_TRUE(model().find().isReaderFindQueryFocused());
  EXPECT_FALSE(previous.is_sensitive()) << "nothing to step with an empty query";

  shown->queryField().set_text("zebra");
  // Nothing runs between setting the text and this check, so the spinner has to appear with the
  // change itself and not when the search gets going.
  EXPECT_TRUE(searching.get_visible());
  waitForSearch();
  ASSERT_TRUE(model().find().readerFind().activeMatch.has_value());
  EXPECT_EQ(activeMatchText(), "Zebra");
  // Copied, because each step below replaces the active match and this one is needed again when
  // the search wraps round to it.
  const auto first = *model().find().readerFind().activeMatch;
  EXPECT_EQ(model().pagination().currentChunkIndex(), first.chunkIndex);
  EXPECT_TRUE(shownPage().range.contains(first.range.location)) << "the match's page is shown";
  // The reading position moves to the match itself and not to the top of its page, so a new layout
  // can find the page that holds the match.
  EXPECT_EQ(model().pagination().currentCharacterOffset(), first.range.location);
  EXPECT_FALSE(searching.get_visible());
  // The expected text comes from the same localized string the bar uses, so the comparison does
  // not depend on the language the test runs in.
  const auto counterText = [&](int ordinal, int total) {
    return AppLanguage::localized("reader.find.counter", ordinal, total);
  };
  // The total is waited for on its own: the active match can be known before the matches of the
  // whole book have been counted.
  TALVO_WAIT_UNTIL(counter.get_visible());
  EXPECT_EQ(counter.get_text().raw(), counterText(1, 2));
  EXPECT_FALSE(wrapped.get_visible());

  // Return steps on at once, keeping the focus in the field.
  ASSERT_TRUE(pressKey(shown->queryField(), GDK_KEY_Return));
  waitForSearch();
  const auto second = *model().find().readerFind().activeMatch;
  // The two zebras lie in chapters of their own chunks, so a larger chunk index is enough to show
  // that the step went forward.
  EXPECT_GT(second.chunkIndex, first.chunkIndex);
  EXPECT_EQ(activeMatchText(), "Zebra");
  EXPECT_TRUE(shown->queryField().holdsFocus());

  TALVO_WAIT_UNTIL(counter.get_text().raw() == counterText(2, 2));

  // Past the last one: on from the book's start, with a notice; never "Not found" beside a match.
  g_signal_emit_by_name(namedButton(*shown, "reader.find.next").gobj(), "clicked"); // as a click does
  waitForSearch();
  // The whole match is compared, chunk and range, so landing on some other place in the same
  // chapter would fail.
  EXPECT_EQ(model().find().readerFind().activeMatch, first);
  EXPECT_TRUE(model().find().findWrapped());
  EXPECT_TRUE(wrapped.get_visible());
  EXPECT_EQ(wrapped.get_text().raw(), AppLanguage::localized("reader.find.wrappedToStart"));
  EXPECT_FALSE(notFound.get_visible());
  TALVO_WAIT_UNTIL(counter.get_text().raw() == counterText(1, 2));

  // Before the first one: on from the end.
  g_signal_emit_by_name(previous.gobj(), "clicked");
  waitForSearch();
  EXPECT_EQ(model().find().readerFind().activeMatch, second);
  EXPECT_EQ(wrapped.get_text().raw(), AppLanguage::localized("reader.find.wrappedToEnd"));
  // From the second match back to the first is an ordinary step, so the notice left by the
  // previous wrap has to go away again.
  g_signal_emit_by_name(previous.gobj(), "clicked");
  waitForSearch();
  EXPECT_EQ(model().find().readerFind().activeMatch, first);
  EXPECT_FALSE(wrapped.get_visible());
  EXPECT_FALSE(notFound.get_visible());

  // A word the book lacks: "Not found", and no match or count beside it.
  shown->queryField().set_text("okapi");
  waitForSearch();
  EXPECT_TRUE(notFound.get_visible());
  EXPECT_FALSE(model().find().readerFind().activeMatch.has_value());
  EXPECT_FALSE(counter.get_visible());

  ASSERT_TRUE(pressKey(shown->queryField(), GDK_KEY_Escape));
  EXPECT_FALSE(model().overlays().isReaderFindVisible());
  // Closing puts the whole session back to a fresh one, so the next opening does not start with an
  // old query or match.
  EXPECT_EQ(model().find().readerFind(), reader::ReaderFindSession{});
  // Escape is handled inside the bar's own field, so the bar is looked for after the queued work
  // has run and not straight after the key.
  EXPECT_TRUE(testsupport::runQueuedWork());
  EXPECT_EQ(bar(), nullptr);
}

TEST_F(ReaderScreen, BlankQueriesSearchNothingAndOpeningAgainBuildsANewBar) {
  open();
  model().find().openFind();
  TALVO_WAIT_UNTIL(bar() && bar()->get_mapped());
  bar()->queryField().set_text("zebra");
  waitForSearch();
  ASSERT_TRUE(model().find().readerFind().activeMatch.has_value());

  // Blanks follow a query that had a match, so the test covers clearing an old result as well as
  // not starting a new search. The state is read with no wait in between.
  bar()->queryField().set_text("   ");
  EXPECT_FALSE(model().find().findController().isSearching());
  EXPECT_FALSE(model().find().readerFind().activeMatch.has_value()) << "the match is cleared";
  EXPECT_FALSE(namedButton(*bar(), "reader.find.next").is_sensitive());
  // It does not matter here whether the field takes Return. The check fails just when the key is
  // taken and a search starts from it.
  EXPECT_FALSE(pressKey(bar()->queryField(), GDK_KEY_Return) && model().find().findController().isSearching());
  EXPECT_FALSE(model().find().findController().isSearching());

  // A second opening is a new bar that asks for the focus again.
  auto* before = bar();
  // The generation is a number that changes with each opening. It tells a new request for the
  // focus from one already answered, which matters when find is opened while a bar is still up.
  const auto generation = model().find().readerFindFocusGeneration();
  model().find().openFind();
  EXPECT_NE(model().find().readerFindFocusGeneration(), generation);
  // The pointer is compared with the old bar's, because waiting for a mapped bar alone would be
  // satisfied by the one that is about to be replaced.
  TALVO_WAIT_UNTIL(bar() && bar() != before && bar()->get_mapped());
  TALVO_WAIT_UNTIL(bar()->queryField().holdsFocus());
  // The model was showing a query before this, so an empty field shows that the new bar does not
  // take over the old text.
  EXPECT_EQ(bar()->queryField().get_text(), "");
}

TEST_F(ReaderScreen, SelectionSearchRunsAtOnceTakesTheKeysAndEscapeGivesThemBackToThePages) {
  open();
  // A selection of spaces, a line break and a tab counts as empty: the bar does not even open.
  model().find().searchSelection(" \n\t ");
  EXPECT_FALSE(model().overlays().isReaderFindVisible());

  model().find().searchSelection("zebra");
  EXPECT_TRUE(model().overlays().isReaderFindVisible());
  // Read straight after the call, with no wait. A search put off by a timer would not be running
  // yet and would fail here.
  EXPECT_TRUE(model().find().findController().isSearching()) << "no typing delay";
  waitForSearch();
  EXPECT_EQ(activeMatchText(), "Zebra");
  TALVO_WAIT_UNTIL(bar() && bar()->queryField().holdsFocus());
  EXPECT_TRUE(model().find().isReaderFindQueryFocused());
  // The selected text is placed in the field as well, so the reader can see and edit what was
  // searched.
  EXPECT_EQ(bar()->queryField().get_text(), "zebra");

  ASSERT_TRUE(pressKey(bar()->queryField(), GDK_KEY_Escape));
  EXPECT_FALSE(model().overlays().isReaderFindVisible());
  TALVO_WAIT_UNTIL(view->has_focus());

  // Escape on the pages closes a bar that lost the keys to a click on the page.
  model().find().searchSelection("zebra");
  // The bar's request for the focus has to be over before the focus is moved to the pages,
  // otherwise it could take the focus back after the next line.
  TALVO_WAIT_UNTIL(bar() && bar()->queryField().holdsFocus());
  view->grab_focus();
  ASSERT_TRUE(pressKey(*view, GDK_KEY_Escape));
  EXPECT_FALSE(model().overlays().isReaderFindVisible());
  // Closing the bar gives the pages their full height back and lays them out again. The page index
  // is read after that, so the comparison below measures the key press and not the new layout.
  TALVO_WAIT_UNTIL(model().pagination().paginationReady());
  const auto page = model().pagination().currentPageIndex();
  // A page turn by key is the practical proof that the pages have the keyboard again.
  ASSERT_TRUE(pressKey(*view, GDK_KEY_Page_Down));
  EXPECT_GT(model().pagination().currentPageIndex(), page);

  // A focused widget that goes away leaves the keys with the pages, never with the window's menus.
  window->unset_focus();
  TALVO_WAIT_UNTIL(view->has_focus());
}

TEST_F(ReaderScreen, TheBarKeepsThePagesLastLineAboveItAndTheMatchStaysShownThroughALayoutChange) {
  open();
  // Measured before the bar opens: the height under the bar and the height after closing are both
  // compared with this value.
  const double fullHeight = model().pagination().screenGeometry().viewport.height;
  model().find().openFind();
  TALVO_WAIT_UNTIL(bar() && bar()->get_mapped());
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() &&
                   model().pagination().screenGeometry().viewport.height == fullHeight - TalvoReaderFindBar::barHeight);
  // On screen: the page ends above the bar's top edge.
  const auto pageBottomAboveBar = [&] {
    // The lambda answers false when there are no cells yet or when bounds cannot be computed, so
    // the wait around it tries again and does not fail during a layout.
    auto cells = view->pageArea().currentCells();
    graphene_rect_t page;
    graphene_rect_t found;
    if (cells.empty() ||
        !gtk_widget_compute_bounds(GTK_WIDGET(cells.back()->gobj()), GTK_WIDGET(view->gobj()), &page) ||
        !gtk_widget_compute_bounds(GTK_WIDGET(bar()->gobj()), GTK_WIDGET(view->gobj()), &found))
      return false;
    // A page of no height has not been laid out and does not count. Half a pixel is allowed for
    // rounding: a page from 20 with a height of 480 ends at 500 and passes for a bar whose top is
    // at 499.5 or lower on the screen.
    return page.size.height > 0 && page.origin.y + page.size.height <= found.origin.y + 0.5;
  };
  TALVO_WAIT_UNTIL(pageBottomAboveBar());

  // The search goes through the model here and not through the field, as this test is about the
  // layout around a match and not about typing.
  model().find().runFind("zebra", false, false);
  waitForSearch();
  ASSERT_TRUE(model().find().readerFind().activeMatch.has_value());
  const auto match = *model().find().readerFind().activeMatch;
  const auto matchShown = [&] {
    // Looks at each page of the spread on screen, since with two pages side by side the match may
    // be on either. The pages are read anew on each call, so the same lambda serves before and
    // after a layout change.
    for (const auto& page : model().pagination().currentSpreadPages())
      if (model().find().activeFindMatchRange(page)) return true;
    return false;
  };
  EXPECT_TRUE(matchShown());
  // Larger type: the match stays on the new pages.
  const auto layout = model().pagination().paginationLayoutID(model().pagination().screenGeometry().viewport, 1);
  defaults.setDouble(TextReaderSettingKeys::fontSize.key, model().settings().fontSize + 6);
  // Readiness alone could still describe the old layout, so the wait also asks for a different
  // layout identifier and for pages that belong to the match's chunk. Without these the checks
  // below could pass on pages of the old type size.
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() &&
                   model().pagination().paginationLayoutID(model().pagination().screenGeometry().viewport, 1) !=
                       layout &&
                   !model().pagination().currentPages().empty() &&
                   model().pagination().currentPages().front().chunkIndex == match.chunkIndex);
  testsupport::runQueuedWork();
  EXPECT_EQ(model().pagination().currentChunkIndex(), match.chunkIndex);
  EXPECT_TRUE(matchShown());

  // Closing the bar keeps the match in view: the page's foot comes back under
  // the same text, or under the match where the taller page holding that text
  // ends before it.
  const auto spreadStart = model().pagination().currentSpreadPages().front().range.location;
  model().find().closeFind();
  // The height of the screen and the height the pages were computed for are separate values, and
  // the second follows the first. Both must be back at the full height before the pages on screen
  // are the ones to judge.
  TALVO_WAIT_UNTIL(model().pagination().screenGeometry().viewport.height == fullHeight &&
                   model().pagination().paginationReady() &&
                   model().pagination().paginationViewport().height == fullHeight);
  EXPECT_EQ(model().pagination().currentChunkIndex(), match.chunkIndex);
  const auto front = model().pagination().currentSpreadPages().front().range;
  // Example: the spread began at 1000 and the match is at 1600. A front page covering 1000 to 1700
  // passes by the first half. If the taller page holding 1000 ends at 1500, a front page from 1500
  // to 2100 passes by the second half, because it starts later and holds the match.
  EXPECT_TRUE(front.contains(spreadStart) || (front.location > spreadStart && front.contains(match.range.location)));
  bool matchInView = false;
  // The match must lie on one page with both its start and its end. A page that shows just its
  // first letters does not count as showing it.
  for (const auto& page : model().pagination().currentSpreadPages())
    matchInView |= page.range.location <= match.range.location && match.range.end() <= page.range.end();
  EXPECT_TRUE(matchInView);
}

// Two pages side by side; the match lies in the right page's last line, which
// the shorter pages under the bar do not reach: closing the bar brings back
// the pair of pages it opened on, the match still in view.
TEST_F(ReaderScreen, OpeningAndClosingTheBarKeepTheSpreadAndTheMatchInView) {
  std::string text;
  // Adding 10000 gives each word the same length of six characters, from "w10000" to "w11499", and
  // makes each one unique, so a word taken from a page is found in one place. Every twelfth word
  // ends a line, as word % 12 is 11 for words 11, 23 and so on.
  for (int word = 0; word < 1500; ++word) text += "w" + std::to_string(10000 + word) + (word % 12 == 11 ? "\n" : " ");
  // The window is wide enough for two pages side by side. The check below stops the test if the
  // reader chose a single page, since the rest is about a spread.
  open(text, {}, 1180, 720);
  ASSERT_EQ(model().pagination().paginationSpreadCount(), 2);
  // A copy of the spread as it was before the bar opened. It is the state the test expects to get
  // back at the end.
  const auto before = model().pagination().currentSpreadPages();
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(before[1].chunkIndex, 0);
  const double fullHeight = model().pagination().screenGeometry().viewport.height;
  // The slice may end in a space or a line break, so it is trimmed before the last word is cut off
  // behind the last separator. If there were no separator, find_last_of would give npos, and
  // adding 1 wraps to 0, which takes the whole page as the query.
  const auto rightPage = std::string(reader::text::trimWhitespace(before[1].text));
  const auto query = rightPage.substr(rightPage.find_last_of(" \n") + 1);
  // Reduces a spread to chunk and range, which is what makes two spreads the same place in the
  // book.
  const auto ranges = [](const std::vector<reader::ReaderPageSlice>& spread) {
    std::vector<std::pair<std::int64_t, reader::Utf16Range>> out;
    for (const auto& page : spread) out.emplace_back(page.chunkIndex, page.range);
    return out;
  };

  model().find().openFind();
  TALVO_WAIT_UNTIL(bar() && bar()->get_mapped());
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() &&
                   model().pagination().paginationViewport().height == fullHeight - TalvoReaderFindBar::barHeight);
  EXPECT_EQ(model().pagination().currentSpreadPages().front().range.location, before.front().range.location)
      << "the bar keeps the spread's first line at the top";
  bar()->queryField().set_text(query);
  // The query is typed while the pages are shorter, so its word is beyond the spread shown under
  // the bar and the search has to move the pages to reach it. That makes the return to the first
  // spread worth checking.
  waitForSearch();
  ASSERT_EQ(activeMatchText(), query);
  const auto match = *model().find().readerFind().activeMatch;

  ASSERT_TRUE(pressKey(bar()->queryField(), GDK_KEY_Escape));
  TALVO_WAIT_UNTIL(!model().overlays().isReaderFindVisible() && model().pagination().paginationReady() &&
                   model().pagination().paginationViewport().height == fullHeight);
  testsupport::runQueuedWork();
  EXPECT_EQ(ranges(model().pagination().currentSpreadPages()), ranges(before)) << "the same pages side by side";
  // Confirms that the match found is the one on the old right page, so getting the old spread back
  // also means that the match is in view.
  EXPECT_TRUE(before[1].range.contains(match.range.location));
  EXPECT_EQ(view->pageArea().currentCells().size(), 2u);
}

TEST_F(ReaderScreen, AMatchOverAPageBreakShowsTheLaterPageAndBothPagesHighlightTheirPart) {
  std::string text;
  for (int word = 0; word < 2000; ++word) text += "w" + std::to_string(10000 + word) + (word % 12 == 11 ? "\n" : " ");
  open(text);
  // Copied before find opens, so the page break the query is built around stays known even if the
  // pages are laid out again under the bar.
  const auto pages = model().pagination().currentPages();
  ASSERT_GE(pages.size(), 2u);
  const auto breakAt = pages[1].range.location;
  // Six units around the break, three on each side. The text is plain ASCII, so units, bytes and
  // characters count the same here. With a break at 700 the query is the text from 697 to 702.
  const auto query = textOf(chunkText(0), {breakAt - 3, 6});
  model().find().openFind();
  model().find().runFind(query, false, false);
  waitForSearch();
  ASSERT_TRUE(model().find().readerFind().activeMatch.has_value());
  EXPECT_EQ(model().find().readerFind().activeMatch->range, (reader::Utf16Range{breakAt - 3, 6}));
  // The match starts on page 0, yet page 1 is shown, the page on which it ends.
  EXPECT_EQ(model().pagination().currentPageIndex(), 1);
  // Highlight ranges are relative to their page. With the first page starting at 0 and a break at
  // 700, its part is {697, 3}, and the second page's part is {0, 3}. The two lengths add up to the
  // six units of the match.
  EXPECT_EQ(model().find().activeFindMatchRange(pages[0]),
            (reader::Utf16Range{breakAt - 3 - pages[0].range.location, 3}));
  EXPECT_EQ(model().find().activeFindMatchRange(pages[1]), (reader::Utf16Range{0, 3}));
  // A page the match does not touch has no highlight at all.
  EXPECT_EQ(model().find().findHighlightRanges(pages[2]), std::vector<reader::Utf16Range>{});
}

TEST_F(ReaderScreen, WhileTheBookLoadsTheBarSearchesAndSaysNotFoundOnlyOnceComplete) {
  open();
  TextReaderModel& screen = model();
  screen.find().openFind();
  // A load in progress: the same book again, incomplete, with one chunk less.
  auto partial = *screen.loading().document();
  // A new identifier makes this a different load from the one already shown. The complete version
  // is copied after this line, so both carry the same identifier and the second counts as the
  // first one having grown.
  partial.id = foundation::UUID::random();
  partial.isComplete = false;
  auto complete = partial;
  complete.isComplete = true;
  // The word is in the added chunk alone, so the search of the incomplete book has to come up
  // empty first.
  complete.chunks.push_back("The last chunk finally holds a quagga.");
  screen.loading().applyDocument(partial);
  screen.find().runFind("quagga", false, false);
  // Waits for the find controller and not with waitForSearch(), whose flag is expected to stay
  // true here until the book is complete.
  TALVO_WAIT_UNTIL(!screen.find().findController().isSearching());
  EXPECT_TRUE(screen.find().isFindSearching()) << "the book is not complete yet";
  EXPECT_FALSE(screen.find().findShowsNotFound());
  screen.loading().applyDocument(complete);
  // No new search is asked for after the complete document arrives. The open query has to be taken
  // up again by itself.
  waitForSearch();
  ASSERT_TRUE(screen.find().readerFind().activeMatch.has_value());
  EXPECT_EQ(screen.find().readerFind().activeMatch->chunkIndex, static_cast<std::int64_t>(complete.chunks.size()) - 1);
  // The counterpart on the complete book: now an absent word may be reported as not found.
  screen.find().runFind("okapi", false, false);
  waitForSearch();
  EXPECT_TRUE(screen.find().findShowsNotFound());
}

TEST_F(ReaderScreen, ChineseBooksFindEitherScriptInTheTextShownAndAgainOnASwitch) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "第" + std::to_string(i) + "段：這是一本關於讀書的書，後來發生了很多事情。\n";
  // The character 龍 appears in this line alone, which gives the last case a match at the very end
  // of the text and not in the first paragraph.
  text += "最後一段說到了龍。\n";
  open(text);
  // The cases below make sense just for a book that can be shown in both scripts, so the test
  // stops here otherwise.
  ASSERT_TRUE(model().loading().document()->supportsChineseConversion);
  model().find().openFind();
  struct Case {
    bool traditionalShown;
    const char* query;
    const char* shownMatch;
  };
  // The first four cases pair each script shown with each script typed. A query of "讀書" over
  // simplified text has to come back as "读书", because the match is cut from the text shown and not
  // from the query or the file.
  for (const auto& c : {Case{false, "读书", "读书"}, Case{false, "讀書", "读书"}, Case{true, "读书", "讀書"},
                        Case{true, "讀書", "讀書"}, Case{true, "说到了龙", "說到了龍"}}) {
    SCOPED_TRACE(std::string(c.query) + (c.traditionalShown ? " in traditional" : " in simplified"));
    // The script is set before the search, so the text being searched is already the one the
    // ranges will refer to.
    defaults.setBool(TextReaderSettingKeys::traditionalChinese, c.traditionalShown);
    model().find().runFind(c.query, false, false);
    waitForSearch();
    EXPECT_EQ(activeMatchText(), c.shownMatch) << "ranges refer to the text shown";
    EXPECT_FALSE(model().find().findShowsNotFound());
  }
  // A switch of script searches again and keeps the match on the same words.
  model().find().runFind("讀書", false, false);
  waitForSearch();
  // Traditional is still shown from the last case, so this is a real change of script. No search
  // is started by the test, and the match read below must come from the one the switch sets off.
  defaults.setBool(TextReaderSettingKeys::traditionalChinese, false);
  waitForSearch();
  EXPECT_EQ(activeMatchText(), "读书");
}

TEST_F(ReaderScreen, FindStartsAtThePageInViewAndClosingKeepsTheSpreadInView) {
  open();
  // Reading in chapter 4: the first zebra found is the one in chapter 5, not chapter 2.
  model().pagination().goToChunk(chunkOfChapter(3));
  // The jump has to be finished first, because the search takes its starting point from the page
  // in view.
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() &&
                   model().pagination().currentChunkIndex() == chunkOfChapter(3));
  model().find().openFind();
  TALVO_WAIT_UNTIL(bar() && bar()->get_mapped());
  bar()->queryField().set_text("zebra");
  waitForSearch();
  ASSERT_TRUE(model().find().readerFind().activeMatch.has_value());
  const auto found = *model().find().readerFind().activeMatch;
  // Zero-based index 4 is chapter 5. A search from the start of the book would have stopped at
  // chapter 2, index 1.
  EXPECT_EQ(found.chunkIndex, chunkOfChapter(4));
  EXPECT_EQ(model().pagination().currentChunkIndex(), chunkOfChapter(4)) << "the match is shown meanwhile";

  // Closed after only looking: the match's spread stays, its foot back under the text.
  const auto inView = shownPage().range.location;
  // Escape is sent without having stepped through the matches, which is the case in which a reader
  // might expect to be taken back to where the search began.
  ASSERT_TRUE(pressKey(bar()->queryField(), GDK_KEY_Escape));
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() && !model().overlays().isReaderFindVisible() &&
                   model().pagination().paginationViewport().height ==
                       model().pagination().screenGeometry().viewport.height);
  EXPECT_EQ(model().pagination().currentChunkIndex(), found.chunkIndex);
  EXPECT_TRUE(shownPage().range.contains(inView));

  // After a step too: the reader stays at the match.
  model().find().openFind();
  TALVO_WAIT_UNTIL(bar() && bar()->get_mapped());
  bar()->queryField().set_text("zebra");
  waitForSearch();
  // The first match is the one in chapter 5 and there is none after it, so a step forward wraps
  // round to chapter 2.
  ASSERT_TRUE(pressKey(bar()->queryField(), GDK_KEY_Return));
  waitForSearch();
  const auto chosen = *model().find().readerFind().activeMatch;
  EXPECT_EQ(chosen.chunkIndex, chunkOfChapter(1)) << "on from the start";
  ASSERT_TRUE(pressKey(bar()->queryField(), GDK_KEY_Escape));
  TALVO_WAIT_UNTIL(model().pagination().paginationReady());
  EXPECT_EQ(model().pagination().currentChunkIndex(), chosen.chunkIndex);

  // The status line gives way to the bar.
  auto* status = testsupport::findWidget(*view, "reader.passiveStatus");
  ASSERT_NE(status, nullptr);
  // Drawable means both visible and mapped. It is checked with the bar closed first, otherwise a
  // status line that is hidden all along would pass the check below.
  TALVO_WAIT_UNTIL(status->is_drawable());
  model().find().openFind();
  TALVO_WAIT_UNTIL(bar() && bar()->get_mapped());
  TALVO_WAIT_UNTIL(!status->is_drawable());
}

TEST_F(ReaderScreen, BookmarksAreAddedAtTheShownPageOpenedAndDeleted) {
  open();
  const auto chapterTwo = chunkOfChapter(1);
  model().pagination().goToChunk(chapterTwo);
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() && model().pagination().currentChunkIndex() == chapterTwo);
  model().bookmarks().addBookmark();
  ASSERT_EQ(model().bookmarks().bookmarks().size(), 1u);
  // Copied, since the next bookmark is put in front of it and its identifier is needed at the end
  // for deleting it.
  const auto mark = model().bookmarks().bookmarks().front();
  EXPECT_EQ(mark.title, "Chapter 2");
  EXPECT_TRUE(mark.preview.starts_with("Paragraph 0 of chapter 2")) << "the heading is left out: " << mark.preview;
  // The size counts bytes, which equals characters for this ASCII text.
  EXPECT_LE(mark.preview.size(), 180u);
  EXPECT_EQ(mark.chunkIndex, chapterTwo);
  EXPECT_EQ(mark.characterOffset, shownPage().range.location);
  // Adding a bookmark also opens the contents on the bookmarks tab, so the reader sees the new
  // entry at once.
  EXPECT_EQ(model().overlays().panel(), TalvoReaderPanel::catalog);
  EXPECT_EQ(model().bookmarks().catalogTab(), ReaderCatalogTab::bookmarks);
  // Reads the list back from the defaults under the book's key, which shows that it was stored
  // when added and not just kept in memory.
  EXPECT_EQ(ReaderBookmark::load(model().loading().bookmarkKey(), defaults), model().bookmarks().bookmarks());

  // A second one on a later page comes first.
  model().pageTurning().turnPage(true);
  model().bookmarks().addBookmark();
  ASSERT_EQ(model().bookmarks().bookmarks().size(), 2u);
  // Page indexes count from zero, so 1 is the chapter's second page, reached by the page turn
  // above.
  EXPECT_EQ(model().bookmarks().bookmarks().front().pageIndex, 1);

  struct Case {
    const char* name;
    ReaderBookmark bookmark;
    std::int64_t chunk;
    std::function<bool()> holds;
  };
  // Builds bookmarks that lack some of their position data. Opening one has to fall back step by
  // step: the character offset, then the page index, then the preview text, and finally the start
  // of the chunk.
  const auto bookmarkAt = [](std::int64_t chunk, std::optional<std::int64_t> offset, std::optional<std::int64_t> page,
                             std::string preview) {
    ReaderBookmark made;
    made.chunkIndex = chunk;
    made.characterOffset = offset;
    made.pageIndex = page;
    made.preview = std::move(preview);
    return made;
  };
  const auto pastTheEnd = bookmarkAt(0, 10'000'000, std::nullopt, "");
  const auto pageOnly = bookmarkAt(0, std::nullopt, 1, "");
  // This preview is not in the book as it stands: it begins with spaces, and after "tells" the
  // book goes on with "a little more". The place must therefore be found from a trimmed part of it
  // and not from the whole string.
  const auto byPreview = bookmarkAt(0, std::nullopt, std::nullopt, "  Paragraph 7 of chapter 1 and tells\nmore");
  // Chunk 99 is beyond the book, so this case covers an index out of range together with a preview
  // that is not found.
  const auto lostPreview = bookmarkAt(99, std::nullopt, std::nullopt, "nowhere in the book");
  // Each condition is a lambda so that it is evaluated after the bookmark has been opened. As a
  // plain value it would be computed here, before the pages have moved.
  const Case cases[] = {
      {"an offset past the chunk opens its end", pastTheEnd, 0,
       [&] {
         return model().pagination().currentPageIndex() ==
                static_cast<std::int64_t>(model().pagination().currentPages().size()) - 1;
       }},
      {"a page index alone opens that page", pageOnly, 0, [&] { return model().pagination().currentPageIndex() == 1; }},
      {"a preview opens where it is found", byPreview, 0,
       [&] {
         // The search in the string gives a byte position, while page ranges count UTF-16 units,
         // so it is converted before the comparison.
         const auto at = chunkText(0).find("Paragraph 7 of chapter 1");
         return shownPage().range.contains(static_cast<std::int64_t>(foundation::byteToUtf16Offset(chunkText(0), at)));
       }},
      {"a preview not found opens the chunk's start (chunk clamped)", lostPreview,
       static_cast<std::int64_t>(model().loading().document()->chunks.size()) - 1,
       [&] { return model().pagination().currentPageIndex() == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model().bookmarks().openBookmark(c.bookmark);
    TALVO_WAIT_UNTIL(model().pagination().paginationReady() && model().pagination().currentChunkIndex() == c.chunk);
    EXPECT_TRUE(c.holds());
  }

  model().bookmarks().deleteBookmark(mark.id);
  ASSERT_EQ(model().bookmarks().bookmarks().size(), 1u);
  EXPECT_NE(model().bookmarks().bookmarks().front().id, mark.id);
  // The stored list shrinks too, so a deleted bookmark does not come back with the next load.
  EXPECT_EQ(ReaderBookmark::load(model().loading().bookmarkKey(), defaults).size(), 1u);
}

TEST_F(ReaderScreen, ChapterStepsStopAtBothEndsAndResetKeepsFontSpeedAndScript) {
  open();
  const auto chapters = static_cast<int>(model().loading().document()->chapters.size());
  ASSERT_GE(chapters, 6);
  // At the first chapter the command is reported as unavailable, and calling it anyway has to
  // leave the page where it is. The same pair of checks follows at the last chapter.
  EXPECT_FALSE(model().commands().canMoveToPreviousChapter());
  model().commands().goToPreviousChapter();
  EXPECT_EQ(model().pagination().currentChunkIndex(), 0);
  model().commands().goToNextChapter();
  EXPECT_EQ(model().pagination().currentChunkIndex(), chunkOfChapter(1));
  model().pagination().goToChunk(chunkOfChapter(chapters - 1));
  EXPECT_FALSE(model().commands().canMoveToNextChapter());
  model().commands().goToNextChapter();
  EXPECT_EQ(model().pagination().currentChunkIndex(), chunkOfChapter(chapters - 1));
  model().commands().goToPreviousChapter();
  EXPECT_EQ(model().pagination().currentChunkIndex(), chunkOfChapter(chapters - 2));

  // The first three values must survive the reset, and the ones from the type size on must go.
  // Each is set to something other than the value expected below, so a reset that did nothing
  // would show.
  defaults.setString(TextReaderSettingKeys::fontFamily, "notoSerifCJK");
  defaults.setDouble(TextReaderSettingKeys::autoPageSpeed, 9);
  defaults.setBool(TextReaderSettingKeys::traditionalChinese, true);
  defaults.setDouble(TextReaderSettingKeys::fontSize.key, 31);
  defaults.setBool(TextReaderSettingKeys::nightMode, true);
  defaults.setInteger(TextReaderSettingKeys::pageTurnMode, 2);
  defaults.setInteger(TextReaderSettingKeys::autoPageMode, 0);
  model().commands().resetReadingSettings();
  const auto& settings = model().settings();
  EXPECT_EQ(settings.fontSize, 25);
  EXPECT_FALSE(settings.isNightModeEnabled);
  EXPECT_EQ(settings.pageTurnModeRawValue, 0);
  EXPECT_EQ(settings.autoPageModeRawValue, 1);
  // The test does not set the theme itself; the value is compared along with the others after the
  // reset.
  EXPECT_EQ(settings.themeRawValue, 1);
  EXPECT_EQ(settings.fontFamilyRawValue, "notoSerifCJK");
  EXPECT_EQ(settings.autoPageSpeed, 9);
  EXPECT_TRUE(settings.usesTraditionalChinese);
}

TEST_F(ReaderScreen, ReadAloudStartsAtTheShownPageAndItsParagraphIsHighlightedAndFollowed) {
  open();
  // Reading starts from the second page, so that a start at offset 0 cannot pass for a start at
  // the page shown.
  model().pageTurning().turnPage(true);
  ASSERT_EQ(model().pagination().currentPageIndex(), 1);
  const auto page = shownPage();
  model().readAloud().startReadAloud();
  auto* speech = model().readAloud().speech();
  ASSERT_NE(speech, nullptr);
  ASSERT_TRUE(speech->isActive());
  EXPECT_EQ(speech->currentChunkIndex(), 0);
  EXPECT_EQ(speech->characterOffset(), page.range.location);
  ASSERT_TRUE(model().readAloud().speechParagraphHighlight().has_value());
  // The highlight is kept once for the book, as a chunk and a range, and asked for per page. A
  // page without any part of the paragraph gets an empty optional.
  EXPECT_TRUE(model().readAloud().speechHighlightRange(page).has_value());
  EXPECT_EQ(model().pagination().currentPageIndex(), 1) << "the spoken text is in view: no turn";

  // The voice moves on to a later page: the page follows.
  const auto& pages = model().pagination().currentPages();
  ASSERT_GE(pages.size(), 4u);
  // Five units into the page keeps the target clear of the page's first character. For a page that
  // starts at 1500 the voice moves to 1505.
  const auto later = pages[3].range.location + 5;
  speech->seekToCharacterOffset(static_cast<int>(later));
  // Read straight after the seek: the page follows along with the move and not at some later time.
  EXPECT_EQ(model().pagination().currentPageIndex(), 3);
  const auto highlight = model().readAloud().speechHighlightRange(shownPage());
  ASSERT_TRUE(highlight.has_value());
  EXPECT_EQ(model().readAloud().speechHighlightColor().alpha, 1.0);
  // At night the same highlight is drawn mostly transparent, and the colour is worked out from the
  // current setting each time it is asked for.
  defaults.setBool(TextReaderSettingKeys::nightMode, true);
  EXPECT_DOUBLE_EQ(model().readAloud().speechHighlightColor().alpha, 0.22);

  speech->stop();
  EXPECT_FALSE(model().readAloud().speechParagraphHighlight().has_value());
  EXPECT_FALSE(model().readAloud().speechHighlightRange(shownPage()).has_value());
}

// Eight chapters "第N章 …" of twelve indented paragraphs, as a long Chinese novel is laid out.
std::string novel() {
  std::string text;
  // The chapter number is in the title and in each paragraph, so the text of one chapter cannot be
  // mistaken for another's in the checks on the stage and the speech.
  for (int chapter = 1; chapter <= 8; ++chapter) {
    text += "第" + std::to_string(chapter) + "章 读书的第" + std::to_string(chapter) + "天\n";
    for (int paragraph = 1; paragraph <= 12; ++paragraph)
      text += "　　这是" + std::to_string(chapter) + "章的" + std::to_string(paragraph) +
              "段，说的是读书的人后来发生了很多事情，一页又一页地写下去，直到天黑。\n";
  }
  return text;
}

// Whether the stage's paragraph row is made and its start lies in the viewport.
bool stageRowInView(readaloud::ReaderTTSTextStage& stage, int paragraph) {
  // Meant for waiting: a row that is not made, has no parent or has no height yet gives false and
  // not a failure.
  auto* row = testsupport::findWidget(stage, "reader.tts.paragraph." + std::to_string(paragraph));
  graphene_rect_t bounds;
  if (!row || !row->get_parent() || !gtk_widget_compute_bounds(row->gobj(), row->get_parent()->gobj(), &bounds) ||
      bounds.size.height <= 0)
    return false;
  const auto scrolled =
      testsupport::namedWidget<Gtk::ScrolledWindow>(stage, "reader.tts.textViewport").get_vadjustment();
  // The row's bounds are taken relative to its parent, the same space the scroll position counts
  // in. Scrolled to 200 with 400 in view, a row starting at 200 or 599 counts and one at 600 does
  // not. Its lower end may be cut off.
  return bounds.origin.y >= scrolled->get_value() &&
         bounds.origin.y < scrolled->get_value() + scrolled->get_page_size();
}

TEST_F(ReaderScreen, ReadAloudAfterAChapterChosenInTheContentsStartsThereAndItsStageShowsThatChapter) {
  open(novel());
  const auto chapters = model().loading().shownChapters();
  ASSERT_EQ(chapters.size(), 8u);
  // Index 5 is the sixth chapter, far enough in that starting at the beginning of the book would
  // be noticed.
  const auto chosen = chapters[5].chunkIndex;
  const auto title = chapters[5].title;

  // The contents, as the menu opens them, and a click on the chapter's row.
  model().overlays().setPanel(TalvoReaderPanel::catalog);
  Gtk::Widget* row = nullptr;
  TALVO_WAIT_UNTIL((row = testsupport::findWidget(*view, "reader.catalog.chapter." + std::to_string(chosen))) &&
                   row->get_mapped());
  g_signal_emit_by_name(row->gobj(), "clicked");
  TALVO_WAIT_UNTIL(!model().overlays().panel() && model().pagination().paginationReady() &&
                   model().pagination().currentChunkIndex() == chosen);
  // A copy of the page from before the read-aloud button is pressed. The reading is compared with
  // it later, after the conversion and the Play click.
  const auto page = shownPage();
  EXPECT_EQ(model().pagination().currentPageIndex(), 0);

  // The read-aloud button of the controls opens the stage while the book converts for speaking.
  model().overlays().setPanel(TalvoReaderPanel::controls);
  Gtk::Widget* button = nullptr;
  TALVO_WAIT_UNTIL((button = testsupport::findWidget(*view, "reader.readAloud")) && button->get_mapped());
  g_signal_emit_by_name(button->gobj(), "clicked");
  // The controller exists as soon as the button is clicked, although it is not yet reading. That
  // gives the panel something to show and control while the chapters convert.
  auto* speech = model().readAloud().speech();
  ASSERT_NE(speech, nullptr);
  ASSERT_FALSE(speech->isActive()) << "the chapters not shown yet convert first";
  auto* panel = dynamic_cast<readaloud::TalvoReaderTTSView*>(testsupport::findWidget(*view, "reader.tts.panel"));
  ASSERT_NE(panel, nullptr);
  auto& stage = panel->stage();
  EXPECT_EQ(stage.chapterLine(), title) << "the stage shows the chapter on the pages before speech starts";
  // The rows come from the chapter's converted text split the same way the speech splits it, so
  // one row stands for one spoken paragraph.
  EXPECT_EQ(stage.rowCount(), readaloud::ReaderSpeechParagraph::paragraphs(chunkText(chosen)).size())
      << "its rows are that chapter's paragraphs";
  EXPECT_EQ(stage.followedTarget(), std::nullopt) << "nothing is followed before speech starts";
  TALVO_WAIT_UNTIL(panel->get_mapped() && stageRowInView(stage, 0));

  // Play pressed meanwhile, as people do: the reading starts at the page shown all the same.
  g_signal_emit_by_name(testsupport::namedButton(*panel, "reader.tts.playPause").gobj(), "clicked");
  // Play came before speech was ready. It must neither cancel the start under way nor begin a
  // second one at another place, which the chunk and offset below confirm.
  TALVO_WAIT_UNTIL(speech->isActive());
  EXPECT_EQ(speech->currentChunkIndex(), chosen);
  EXPECT_EQ(speech->characterOffset(), page.range.location);
  ASSERT_FALSE(speechEngine->spoken.empty());
  // The first entry is the earliest text given to the engine, so a false start elsewhere would
  // show even if the reading were corrected afterwards.
  EXPECT_EQ(speechEngine->spoken.front().text, title) << "the chapter's first paragraph is spoken first";
  EXPECT_EQ(stage.chapterLine(), title);
  // The mark and the scroll position are waited for together, as the stage follows the speech with
  // a layout step in between.
  TALVO_WAIT_UNTIL(stage.markedRow() == 0 && stageRowInView(stage, 0));
  EXPECT_TRUE(testsupport::findWidget(stage, "reader.tts.paragraph.0")->has_css_class("current"));

  // Closed: the pages show the chapter's first page, its first paragraph highlighted.
  g_signal_emit_by_name(testsupport::namedButton(*panel, "reader.tts.closeStage").gobj(), "clicked");
  EXPECT_EQ(model().overlays().panel(), std::nullopt);
  TALVO_WAIT_UNTIL(model().pagination().paginationReady());
  EXPECT_EQ(model().pagination().currentChunkIndex(), chosen);
  EXPECT_EQ(model().pagination().currentPageIndex(), 0);
  ASSERT_TRUE(model().readAloud().speechParagraphHighlight().has_value());
  EXPECT_EQ(model().readAloud().speechParagraphHighlight()->chunkIndex, chosen);
  EXPECT_EQ(model().readAloud().speechParagraphHighlight()->range.location, 0);
}

// A click as the pointer makes it: a press and a release at the widget's middle through its own click gesture.
void clickThroughGesture(Gtk::Widget& widget) {
  // Half the allocated size, so the widget must be laid out first. Before that its width and
  // height are 0.
  const double x = widget.get_width() / 2.0, y = widget.get_height() / 2.0;
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) {
      // Press and release go to each click gesture with a press count of 1, since a handler may be
      // attached to either signal. Unlike pressKey, the loop does not stop early because these
      // signals report no result.
      g_signal_emit_by_name(object, "pressed", 1, x, y);
      g_signal_emit_by_name(object, "released", 1, x, y);
    }
    g_object_unref(object);
  }
  g_object_unref(controllers);
}

TEST_F(ReaderScreen, ABooksReadAloudPanelListsTheSpokenChunksParagraphsAndAParagraphClickedIsReadFromItsStart) {
  open();
  const auto chunk = chunkOfChapter(2);
  model().pagination().goToChunk(chunk);
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() && model().pagination().currentChunkIndex() == chunk);
  model().readAloud().startReadAloud();
  auto* speech = model().readAloud().speech();
  ASSERT_NE(speech, nullptr);
  // Waiting until speech is active makes sure the controller has its chunk before the panel opens
  // and builds its rows from it.
  TALVO_WAIT_UNTIL(speech->isActive());
  model().overlays().setPanel(TalvoReaderPanel::tts);
  readaloud::TalvoReaderTTSView* panel = nullptr;
  TALVO_WAIT_UNTIL((panel = dynamic_cast<readaloud::TalvoReaderTTSView*>(
                        testsupport::findWidget(*view, "reader.tts.panel"))) != nullptr &&
                   panel->get_mapped());
  auto& stage = panel->stage();

  // One row per paragraph of the chunk being read, not one per chunk of the book.
  const auto paragraphs = readaloud::ReaderSpeechParagraph::paragraphs(chunkText(chunk));
  // The chapter must have enough paragraphs for row 17 to exist below and for the stage to need
  // scrolling to reach it.
  ASSERT_GT(paragraphs.size(), 20u);
  EXPECT_EQ(stage.rowCount(), paragraphs.size());
  // The rows for web pages have another name, so this shows that a text book gets the plain
  // paragraph rows.
  EXPECT_EQ(testsupport::findWidget(stage, "reader.tts.webParagraph.0"), nullptr);
  EXPECT_EQ(stage.markedRow(), 0);
  EXPECT_EQ(stage.chapterLine(), "Chapter 3");

  // A text book has no picture of its own: the header shows its generated cover in the window layout.
  auto& cover = namedWidget<ReaderBookCover>(stage, "reader.tts.cover");
  EXPECT_FALSE(cover.showsImage());
  EXPECT_TRUE(cover.usesWindowLayout());
  EXPECT_EQ(cover.title(), "Zebra Book");
  EXPECT_EQ(cover.index(), model().readerInputs().coverIndex);
  // Its size is 0 until the stage has been laid out, so the comparison with the fixed cover size
  // waits for that.
  TALVO_WAIT_UNTIL(cover.get_width() > 0);
  EXPECT_EQ(cover.get_width(), readaloud::ReaderTTSTextStage::coverWidth);
  EXPECT_EQ(cover.get_height(), readaloud::ReaderTTSTextStage::coverHeight);

  // A later paragraph clicked: read from its first character, marked, scrolled to and highlighted on the page.
  constexpr int chosen = 17;
  auto* row = stage.row(chosen);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::string(row->get_name()), "reader.tts.paragraph." + std::to_string(chosen));
  // clickThroughGesture takes the middle from the row's width, so the row has to be laid out
  // before the click.
  TALVO_WAIT_UNTIL(row->get_mapped() && row->get_width() > 0);
  clickThroughGesture(*row);
  EXPECT_EQ(speech->currentChunkIndex(), chunk);
  EXPECT_EQ(speech->characterOffset(), paragraphs[chosen].range.location);
  // Position and mark are right immediately after the click, while the speaking itself waits for
  // the scheduler below.
  EXPECT_EQ(stage.markedRow(), chosen);
  EXPECT_TRUE(row->has_css_class("current"));
  // The controller's timers run on the manual scheduler, so the new paragraph is not handed to the
  // engine until the test moves the time on.
  scheduler->advance(std::chrono::milliseconds(100));
  ASSERT_FALSE(speechEngine->spoken.empty());
  EXPECT_EQ(speechEngine->last().text, paragraphs[chosen].text);
  TALVO_WAIT_UNTIL(stageRowInView(stage, chosen));
  ASSERT_TRUE(model().readAloud().speechParagraphHighlight().has_value());
  EXPECT_EQ(model().readAloud().speechParagraphHighlight()->chunkIndex, chunk);
  EXPECT_EQ(model().readAloud().speechParagraphHighlight()->range.location, paragraphs[chosen].range.location);

  // Reading moves on to the next chunk: its paragraphs replace the rows.
  speech->jumpToChunk(static_cast<int>(chunk) + 1);
  // Taken from the next chunk's own text, as rows left over from the chunk before would have the
  // wrong count or the wrong mark.
  const auto next = readaloud::ReaderSpeechParagraph::paragraphs(chunkText(chunk + 1));
  EXPECT_EQ(stage.rowCount(), next.size());
  EXPECT_EQ(stage.markedRow(), 0);
  EXPECT_EQ(stage.chapterLine(), "Chapter 4");
}

TEST_F(ReaderScreen, AChapterChosenInTheReadAloudPlaylistIsReadFromThereAndTheSheetCloses) {
  open();
  ASSERT_GE(model().loading().document()->chapters.size(), 4u);
  openPlaylistOverTheStage();
  ASSERT_EQ(model().overlays().panel(), TalvoReaderPanel::ttsPlaylist);

  // Rows exist only once the list has a height: wait for the chosen chapter's.
  const auto chosen = chunkOfChapter(3);
  // Playlist rows are named after the chapter's chunk and not after its place in the list.
  const auto rowName = "reader.tts.playlist.chapter." + std::to_string(chosen);
  Gtk::Widget* row = nullptr;
  TALVO_WAIT_UNTIL((row = testsupport::findWidget(*view, rowName)) && row->get_mapped());
  g_signal_emit_by_name(row->gobj(), "clicked"); // as a click does: the sheet goes from its own row's handler

  auto* speech = model().readAloud().speech();
  ASSERT_NE(speech, nullptr);
  EXPECT_TRUE(speech->isActive()) << "the reading goes on";
  EXPECT_EQ(speech->currentChunkIndex(), chosen);
  // A chapter picked from the list is read from its first character, whatever page was shown
  // before.
  EXPECT_EQ(speech->characterOffset(), 0);
  EXPECT_EQ(model().pagination().currentChunkIndex(), chosen) << "the pages follow the choice";
  EXPECT_EQ(model().overlays().panel(), TalvoReaderPanel::tts) << "back to the panel";
  // The sheet is closed from a handler of its own row, so its widget is expected to be gone after
  // the queued work and not inside the click.
  EXPECT_TRUE(testsupport::runQueuedWork());
  EXPECT_EQ(testsupport::findWidget(*view, "reader.tts.playlistSheet"), nullptr);

  // Closing the panel from its own button leaves the reading running.
  g_signal_emit_by_name(testsupport::findWidget(*view, "reader.tts.closeStage")->gobj(), "clicked");
  EXPECT_EQ(model().overlays().panel(), std::nullopt);
  EXPECT_TRUE(testsupport::runQueuedWork());
  EXPECT_EQ(testsupport::findWidget(*view, "reader.tts.panel"), nullptr);
  // The panel is a view of the reading and not its owner: the controller belongs to the model and
  // goes on without it.
  EXPECT_TRUE(speech->isActive());
}

TEST_F(ReaderScreen, EscapeOnAReadAloudSheetGoesBackToThePanelAndOnThePanelClosesIt) {
  open();
  openPlaylistOverTheStage();
  Gtk::Widget* sheet = nullptr;
  TALVO_WAIT_UNTIL((sheet = testsupport::findWidget(*view, "reader.tts.playlistSheet")) && sheet->get_mapped());
  // The reference stays in use while the sheet lies over the panel, so the panel must remain in
  // the tree beneath it.
  auto& panel = testsupport::namedWidget<Gtk::Widget>(*view, "reader.tts.panel");

  // The key reaches the pages first, then the window-wide takers: the panel under the sheet lets it by.
  view->grab_focus();
  // These checks follow the order in which the key travels: the pages refuse it while a sheet is
  // open, the panel refuses it too, and the sheet takes it. Had the panel answered, one Escape
  // would have closed both.
  EXPECT_FALSE(pressKey(*view, GDK_KEY_Escape));
  EXPECT_FALSE(answersEscape(panel));
  EXPECT_EQ(model().overlays().panel(), TalvoReaderPanel::ttsPlaylist);
  EXPECT_TRUE(answersEscape(*sheet));
  EXPECT_EQ(model().overlays().panel(), TalvoReaderPanel::tts) << "back to the panel, not out of read-aloud";

  // The sheet has to be gone before the next Escape, which is then meant for the panel and is
  // taken by the pages' own key handling.
  EXPECT_TRUE(testsupport::runQueuedWork());
  ASSERT_TRUE(pressKey(*view, GDK_KEY_Escape));
  EXPECT_EQ(model().overlays().panel(), std::nullopt);
}

TEST_F(ReaderScreen, ReadAloudThatCannotStartSaysSoInTheReaderUntilClosedOrStartedAgain) {
  open();
  auto* notice = testsupport::findWidget(*view, "reader.notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->get_visible());

  // The read-aloud button of the controls: it starts on the first click and shows the panel.
  model().overlays().setPanel(TalvoReaderPanel::controls);
  Gtk::Widget* button = nullptr;
  TALVO_WAIT_UNTIL((button = testsupport::findWidget(*view, "reader.readAloud")) && button->get_mapped());
  g_signal_emit_by_name(button->gobj(), "clicked");
  ASSERT_NE(model().readAloud().speech(), nullptr);
  // This book is in English and has nothing to convert, so the reading is active right after the
  // click and no wait is needed.
  EXPECT_TRUE(model().readAloud().speech()->isActive());
  EXPECT_EQ(model().overlays().panel(), TalvoReaderPanel::tts);

  struct Case {
    readaloud::SpeechEngineFailure failure;
    const char* key;
  };
  for (const auto& c :
       {Case{readaloud::SpeechEngineFailure::noAudioOutput, "reader.tts.error.noAudioOutput"},
        Case{readaloud::SpeechEngineFailure::engineUnavailable, "reader.tts.error.engineUnavailable"}}) {
    // In the first turn the reading from the button is still active. In the second it was ended by
    // the first failure, so it is started again, which also has to hide the notice.
    if (!model().readAloud().speech()->isActive()) model().readAloud().startReadAloud();
    ASSERT_TRUE(model().readAloud().speech()->isActive());
    EXPECT_FALSE(notice->get_visible()) << "a new start clears the last failure";
    speechEngine->fail(c.failure);
    TALVO_WAIT_UNTIL(!model().readAloud().speech()->isActive());
    EXPECT_TRUE(notice->get_visible()) << c.key;
    auto* message = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*view, "reader.notice.message"));
    ASSERT_NE(message, nullptr);
    // Each failure has its own text, so a notice left from the first case would not pass for the
    // second.
    EXPECT_EQ(message->get_text().raw(), AppLanguage::localized(c.key));
    EXPECT_TRUE(message->get_mapped()) << "shown over the read-aloud panel";
  }
  g_signal_emit_by_name(testsupport::findWidget(*view, "reader.notice.close")->gobj(), "clicked");
  EXPECT_FALSE(notice->get_visible());
  // Closing the notice clears the failure in the model too. Hiding the widget alone would let the
  // next update bring it back.
  EXPECT_FALSE(model().readAloud().speechFailure().has_value());
}

TEST_F(ReaderScreen, ReadAloudSheetsLieBelowTheNoticeThatReadingCannotStart) {
  open();
  openPlaylistOverTheStage();
  // The helper has started the reading, and stopping it with a failure is what brings up the
  // notice while the playlist is open.
  ASSERT_NE(model().readAloud().speech(), nullptr);
  speechEngine->fail(readaloud::SpeechEngineFailure::noAudioOutput);
  TALVO_WAIT_UNTIL(!model().readAloud().speech()->isActive());
  auto& notice = testsupport::namedWidget<Gtk::Widget>(*view, "reader.notice");
  ASSERT_TRUE(notice.get_visible());
  // Bounds are measured against the whole reader view, so sheet and notice share one coordinate
  // space. When they cannot be computed the check records a failure and a zero rectangle is
  // returned.
  const auto boundsOf = [this](Gtk::Widget& widget) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(view->gobj()), &bounds));
    return bounds;
  };

  const std::pair<TalvoReaderPanel, const char*> sheets[] = {
      {TalvoReaderPanel::ttsPlaylist, "reader.tts.playlistSheet"},
      {TalvoReaderPanel::ttsTimer, "reader.tts.timerSheet"},
      {TalvoReaderPanel::ttsSpeed, "reader.tts.speedSheet"},
      {TalvoReaderPanel::ttsVoices, "reader.tts.voiceSheet"}};
  for (const auto& [panel, name] : sheets) {
    // Goes from one sheet straight to the next without closing in between, so each one must be
    // placed under a notice that is already there.
    model().overlays().setPanel(panel);
    Gtk::Widget* sheet = nullptr;
    TALVO_WAIT_UNTIL((sheet = testsupport::findWidget(*view, name)) && sheet->get_mapped() && notice.get_mapped() &&
                     sheet->get_height() > 0 && notice.get_height() > 0);
    // Its title stays in sight: the whole sheet, whatever its height, starts under the notice.
    const auto noticeBounds = boundsOf(notice);
    // With a notice at 12 and a height of 40, a sheet has to start at 52 or lower on the screen.
    EXPECT_GE(boundsOf(*sheet).origin.y, noticeBounds.origin.y + noticeBounds.size.height) << name;
  }

  // Once the notice is closed the sheets have the whole height again.
  g_signal_emit_by_name(testsupport::findWidget(*view, "reader.notice.close")->gobj(), "clicked");
  Gtk::Widget* sheet = nullptr;
  // The voices sheet is the one the loop left open. It is not opened again, so this shows that an
  // open sheet moves up when the notice goes.
  TALVO_WAIT_UNTIL((sheet = testsupport::findWidget(*view, "reader.tts.voiceSheet")) && sheet->get_mapped() &&
                   boundsOf(*sheet).origin.y == 0);
}

TEST_F(ReaderScreen, TheWindowOverviewShowsOverTheReaderAndClosesThroughIt) {
  // Captured by reference in the overview's configuration, to tell closing the overview from
  // choosing a tab in it.
  bool tabSelected = false;
  open(book(), [&]() -> std::optional<WindowOverviewConfiguration> {
    WindowOverviewConfiguration configuration;
    configuration.tabs = {ostrel::BrowserTab::fresh("Home", ostrel::TabPrivacy::standard)};
    configuration.selectTab = [&](const foundation::UUID&) { tabSelected = true; };
    return configuration;
  });
  model().find().openFind();
  model().overlays().showWindowOverview();
  // The named widget is a holder that stays in the tree, and the overview is its first child. With
  // no holder the result is null and the check below reports it.
  auto* overview =
      dynamic_cast<TabOverviewView*>(testsupport::findWidget(*view, "reader.windowOverview")
                                         ? testsupport::findWidget(*view, "reader.windowOverview")->get_first_child()
                                         : nullptr);
  ASSERT_NE(overview, nullptr);
  EXPECT_TRUE(overview->get_visible());
  // Find was opened just before the overview, so its request for the focus is still open. The
  // overview has to win, or typing would go to a field hidden behind it.
  EXPECT_FALSE(model().find().findShouldFocusOnAppearance(model().find().readerFindFocusGeneration()))
      << "the find field leaves the keyboard to the overview";
  g_signal_emit_by_name(overview->closeButton().gobj(), "clicked");
  EXPECT_FALSE(model().overlays().isShowingWindowOverview());
  EXPECT_FALSE(tabSelected);
  EXPECT_TRUE(testsupport::runQueuedWork());
  // The holder remains and its child is removed, so the overview can be shown again in the same
  // place.
  EXPECT_EQ(testsupport::findWidget(*view, "reader.windowOverview")->get_first_child(), nullptr);

  // A reader without an overview offers none.
  reader::TextReaderInputs plain;
  // The same document given from memory with no overview function. The model is tested without a
  // view, which is enough to see that the request is ignored.
  plain.source = reader::TextReaderSource::inMemory(*model().loading().document());
  TextReaderModel bare(std::move(plain), defaults);
  bare.overlays().showWindowOverview();
  EXPECT_FALSE(bare.overlays().isShowingWindowOverview());
}

// Three chapters in traditional characters, which the reader can show converted.
std::string traditionalChineseBook() {
  std::string text;
  for (int chapter = 1; chapter <= 3; ++chapter) {
    text += "第" + std::to_string(chapter) + "章 讀書的日子\n";
    // The sentence repeats so that a chapter has enough text for the script to be recognised. The
    // tests look for its simplified form "这是一本关于读书的书".
    for (int i = 0; i < 30; ++i) text += "這是一本關於讀書的書，後來發生了很多事情。\n";
  }
  return text;
}

TEST_F(ReaderScreen, TitlesChaptersAndTheReadAloudPanelShowTheScriptChosen) {
  open(traditionalChineseBook());
  ASSERT_TRUE(model().loading().document()->supportsChineseConversion);
  ASSERT_GE(model().loading().shownChapters().size(), 3u);
  // The book is written in traditional characters and no script has been chosen, so simplified
  // titles here are the result of the conversion.
  for (const auto& chapter : model().loading().shownChapters())
    EXPECT_NE(chapter.title.find("读书的日子"), std::string::npos);

  model().readAloud().startReadAloud();
  TALVO_WAIT_UNTIL(model().readAloud().speech() && model().readAloud().speech()->isActive());
  model().overlays().setPanel(TalvoReaderPanel::tts);
  readaloud::TalvoReaderTTSView* panel = nullptr;
  TALVO_WAIT_UNTIL((panel = dynamic_cast<readaloud::TalvoReaderTTSView*>(
                        testsupport::findWidget(*view, "reader.tts.panel"))) != nullptr);
  ASSERT_FALSE(panel->stage().chunks().empty());
  EXPECT_NE(panel->stage().chunks().front().find("这是一本关于读书的书"), std::string::npos)
      << "the text read, as shown";
  // The converted form being present is not enough: the original must also be gone, or a
  // half-converted chunk would pass.
  EXPECT_EQ(panel->stage().chunks().front().find("這是"), std::string::npos);
  ASSERT_FALSE(panel->values().chapters.empty());
  EXPECT_NE(panel->values().chapters.front().title.find("读书的日子"), std::string::npos);

  // The other script: the chapters follow at once.
  defaults.setBool(TextReaderSettingKeys::traditionalChinese, true);
  // Checked without a wait, so the list of chapters has to be converted within the change of the
  // setting.
  EXPECT_NE(model().loading().shownChapters().front().title.find("讀書的日子"), std::string::npos);
}

TEST_F(ReaderScreen, ChapterTitlesFollowAGrowingLoadAndAnotherLoadInTheScriptShown) {
  open(traditionalChineseBook());
  auto& loading = model().loading();
  ASSERT_TRUE(loading.document()->supportsChineseConversion);
  // Collected anew on each call, because each load or change of script replaces the titles.
  const auto titles = [&] {
    std::vector<std::string> shown;
    for (const auto& chapter : loading.shownChapters()) shown.push_back(chapter.title);
    return shown;
  };
  // A load that grows: the chapters shown so far, then more of them.
  auto growing = *loading.document();
  // A new identifier starts another load. The calls below keep it while chapters are added, so
  // they count as the same load growing.
  growing.id = foundation::UUID::random();
  growing.isComplete = false;
  growing.chapters.resize(2);
  const auto addChapter = [&](std::string title) {
    // The title is copied into the chunk first and moved into the chapter afterwards. The
    // chapter's chunk index is the size minus 1, the position of the chunk just added, so the
    // chunk must be added before the chapter.
    growing.chunks.push_back(title + "\n這是新的一章。");
    growing.chapters.push_back({std::move(title), static_cast<std::int64_t>(growing.chunks.size()) - 1});
  };
  loading.applyDocument(growing);
  EXPECT_EQ(titles(), (std::vector<std::string>{"第1章 读书的日子", "第2章 读书的日子"}));
  struct Step {
    const char* title;
    std::vector<std::string> shown;
  };
  const Step steps[] = {
      {"第3章 後來的書", {"第1章 读书的日子", "第2章 读书的日子", "第3章 后来的书"}},
      {"第4章 龍", {"第1章 读书的日子", "第2章 读书的日子", "第3章 后来的书", "第4章 龙"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.title);
    addChapter(step.title);
    // Applying the longer document must keep the titles already converted and add the new one,
    // without a gap or a repeat.
    loading.applyDocument(growing);
    EXPECT_EQ(titles(), step.shown);
  }
  // Grown with an earlier title changed: that one is shown anew too.
  growing.chapters[0].title = "第1章 龍的日子";
  // The change of the first title comes together with growth, so converting just the added titles
  // would leave "第1章 读书的日子" at the front.
  addChapter("第5章 書");
  loading.applyDocument(growing);
  EXPECT_EQ(titles().front(), "第1章 龙的日子");
  EXPECT_EQ(titles().back(), "第5章 书");
  EXPECT_EQ(loading.document()->chapters.front().title, "第1章 龍的日子") << "the stored titles stay as they are";

  // Another load of the same length in the script shown converts its own titles.
  auto other = growing;
  // The number of chapters stays the same and just the identifier and the titles differ. Deciding
  // by the length of the list would keep the titles of the load before.
  other.id = foundation::UUID::random();
  for (auto& chapter : other.chapters) chapter.title += " 後記";
  loading.applyDocument(other);
  for (const auto& title : titles()) EXPECT_TRUE(title.ends_with(" 后记")) << title;
  // And the other script shows the whole list in it.
  defaults.setBool(TextReaderSettingKeys::traditionalChinese, true);
  // Both the title and its addition appear in traditional characters again, as the list is made
  // from the stored titles.
  EXPECT_EQ(titles().back(), "第5章 書 後記");
}

TEST_F(ReaderScreen, ReadAloudSpeaksTheScriptShown) {
  std::string text;
  // Enough lines for the book to be split into three chunks or more, while the pages shown come
  // from the first.
  for (int i = 0; i < 600; ++i) text += "第" + std::to_string(i) + "段：這是一本關於讀書的書，後來發生了很多事情。\n";
  open(text);
  ASSERT_TRUE(model().loading().document()->supportsChineseConversion);
  ASSERT_GE(model().loading().document()->chunks.size(), 3u)
      << "chunks the pages never converted are converted for speaking";
  model().readAloud().startReadAloud();
  EXPECT_NE(model().readAloud().speech(), nullptr) << "the panel has its controller while the book converts";
  TALVO_WAIT_UNTIL(model().readAloud().speech() && model().readAloud().speech()->isActive());
  const auto& spoken = model().readAloud().speech()->chunks();
  ASSERT_FALSE(spoken.empty());
  // Goes through each chunk handed to the speech and not just the first, since chunks that were
  // not on the pages need a conversion of their own.
  for (const auto& chunk : spoken) {
    EXPECT_NE(chunk.find("这是一本关于读书的书"), std::string::npos);
    EXPECT_EQ(chunk.find("這是"), std::string::npos);
  }
}

// Chapters headed "Chapter N", each of `paragraphs` lines.
std::string manyChapters(int count, int paragraphs) {
  std::string text;
  for (int chapter = 1; chapter <= count; ++chapter) {
    // The heading gives the chapter detection one entry per chapter. The number of lines sets how
    // much text there is to lay out between two jumps.
    text += "Chapter " + std::to_string(chapter) + "\n";
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph)
      text += "A paragraph of chapter " + std::to_string(chapter) + " that tells a little of the story.\n";
  }
  return text;
}

// Pixels of text inside the widget's rectangle of `area`: far from the light catalog's background.
int inkPixelsOver(Gtk::Widget& area, Gtk::Widget& widget) {
  // Returns 0 when the area cannot be drawn yet or when the widget has no place in it, so callers
  // can wait for a number above 0.
  const auto pixels = testsupport::drawn(area);
  if (!pixels) return 0;
  double x = 0, y = 0;
  if (!widget.translate_coordinates(area, 0, 0, x, y)) return 0;
  const auto paper = reader::ReaderCatalogColors::forTheme(reader::ReaderTheme::paper).background;
  const std::array<int, 3> background{static_cast<int>(paper.red * 255), static_cast<int>(paper.green * 255),
                                      static_cast<int>(paper.blue * 255)};
  int ink = 0;
  // The rectangle is cut to the picture on all four sides. A row that is half scrolled out has a
  // negative start or an end beyond the picture, and reading pixels there would be out of range.
  for (int row = std::max(0, static_cast<int>(y));
       row < std::min(pixels->height, static_cast<int>(y) + widget.get_height()); ++row)
    for (int column = std::max(0, static_cast<int>(x));
         column < std::min(pixels->width, static_cast<int>(x) + widget.get_width()); ++column) {
      const auto rgb = pixels->rgb(column, row);
      // Adds 1 for a pixel whose three channel differences sum to more than 150. On a background
      // of 250, 250, 250 dark text of 40, 40, 40 differs by 630 and counts, while a faint 240,
      // 240, 240 differs by 30 and does not.
      ink +=
          std::abs(rgb[0] - background[0]) + std::abs(rgb[1] - background[1]) + std::abs(rgb[2] - background[2]) > 150;
    }
  return ink;
}

// Counts GTK's warnings that it drew a widget it had not laid out.
class UnallocatedSnapshots {
public:
  UnallocatedSnapshots() {
    // Listens from construction to destruction, and just to warnings in GTK's own log domain.
    handler = g_log_set_handler("Gtk", G_LOG_LEVEL_WARNING, &UnallocatedSnapshots::heard, this);
  }
  // The handler holds a pointer to this object, so it has to be removed before the object goes
  // away.
  ~UnallocatedSnapshots() { g_log_remove_handler("Gtk", handler); }
  int count() const { return heardCount; }

private:
  static void heard(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
    // Static because GLib calls it as a plain C function, with the object passed as user data.
    // Other warnings are not counted.
    if (std::string_view(message).find("without a current allocation") != std::string_view::npos)
      ++static_cast<UnallocatedSnapshots*>(self)->heardCount;
    // Passed on to the default handler, so counted and other warnings still appear in the test's
    // output.
    g_log_default_handler(domain, level, message, nullptr);
  }
  guint handler = 0;
  int heardCount = 0;
};

TEST_F(ReaderScreen, TheContentsShowTheirRowsCentredOnTheChapterReadEveryTimeTheyOpen) {
  struct Book {
    int chapters, paragraphs;
    std::vector<std::size_t> jumps;
  };
  // A short list, and a long one scrolled far before each jump, down and back up.
  const Book books[] = {{60, 3, {3, 30, 12}}, {300, 40, {150, 287, 9, 211, 74, 299}}};
  for (const auto& book : books) {
    SCOPED_TRACE(std::to_string(book.chapters) + " chapters");
    // The second book gets a window of its own. The first must be gone by then, or its drawer
    // could add warnings to the new count.
    if (window) window->destroy();
    open(manyChapters(book.chapters, book.paragraphs));
    const auto chapters = model().loading().shownChapters();
    ASSERT_EQ(chapters.size(), static_cast<std::size_t>(book.chapters));
    // Made after the book is open, so it counts what is drawn while the contents open and close
    // and not while the reader first appears.
    UnallocatedSnapshots warnings;
    for (const auto chosen : book.jumps) {
      SCOPED_TRACE("chapter " + std::to_string(chosen));
      const auto chunk = chapters[chosen].chunkIndex;
      model().overlays().setPanel(TalvoReaderPanel::catalog);
      Gtk::Widget* rows = nullptr;
      TALVO_WAIT_UNTIL((rows = testsupport::findWidget(*view, "reader.catalog.chapters")) && rows->get_mapped());
      // The list sits in a viewport, which sits in the scrolled window, hence two steps up. The
      // cast to a reference throws if that nesting changes.
      auto& scroller = *rows->get_parent()->get_parent();
      auto adjustment = dynamic_cast<Gtk::ScrolledWindow&>(scroller).get_vadjustment();
      // Scrolled to the row when it is not in view; each row is drawn as it comes into view.
      const double rowTop = static_cast<double>(chosen) * reader::ReaderCatalogPanel::chapterRowHeight;
      // Rows share one height, so a row's place follows from its index, even for a row that has no
      // widget yet. The list is moved just when the row is partly or wholly out of view.
      if (rowTop < adjustment->get_value() ||
          rowTop + reader::ReaderCatalogPanel::chapterRowHeight > adjustment->get_value() + adjustment->get_page_size())
        adjustment->set_value(rowTop - adjustment->get_page_size() / 2);
      Gtk::Widget* row = nullptr;
      // The row may be made by the scrolling, so it is searched again on each try. It has to be
      // drawn with visible text before it is clicked, as a person would not click an empty row.
      TALVO_WAIT_UNTIL((row = testsupport::findWidget(*view, "reader.catalog.chapter." + std::to_string(chunk))) &&
                       row->get_mapped() && row->get_child_visible() && inkPixelsOver(scroller, *row) > 0);
      g_signal_emit_by_name(row->gobj(), "clicked");
      TALVO_WAIT_UNTIL(!model().overlays().panel() && model().pagination().paginationReady() &&
                       model().pagination().currentChunkIndex() == chunk);
      // The drawer must be fully away before it is opened again, otherwise the checks below would
      // look at the list as it was left.
      TALVO_WAIT_UNTIL(!rows->get_mapped());

      // Open again: the drawer is laid out and drawn, the chapter read centred, and every row in view drawn.
      model().overlays().setPanel(TalvoReaderPanel::catalog);
      auto* drawer = testsupport::findWidget(*view, "reader.catalog.drawer");
      ASSERT_NE(drawer, nullptr);
      // Once slid in and faded in, as a person sees it.
      const auto revealed = [](Gtk::Widget* widget) {
        // Climbs from the list to the window and asks each revealer on the way. A revealer reports
        // its child as revealed once its animation has finished, so rows in motion are not
        // measured.
        for (; widget; widget = widget->get_parent())
          if (auto* revealer = dynamic_cast<Gtk::Revealer*>(widget); revealer && !revealer->get_child_revealed())
            return false;
        return true;
      };
      TALVO_WAIT_UNTIL(rows->get_mapped() && scroller.get_width() > 0 && drawer->get_width() > 0 && revealed(rows));
      Gtk::Widget* current = nullptr;
      TALVO_WAIT_UNTIL((current = testsupport::findWidget(*view, "reader.catalog.chapter." + std::to_string(chunk))) &&
                       current->get_mapped() && current->get_child_visible() && current->get_width() > 0);
      // Worked out from the size of the view and the length of the list as laid out now, so it is
      // computed after the drawer has its size.
      const double expected =
          reader::ReaderCatalogPanel::centredScrollOffset(chosen, adjustment->get_page_size(), adjustment->get_upper());
      TALVO_WAIT_UNTIL(std::abs(adjustment->get_value() - expected) < 1)
          << adjustment->get_value() << " " << expected << " " << adjustment->get_page_size() << " "
          << adjustment->get_upper();
      TALVO_WAIT_UNTIL(inkPixelsOver(*view, *current) > 0);
      // With rows 50 high, scrolled to 520 with 400 in view, the first row is 520 / 50 = 10 and
      // the end is 920 / 50 = 18, so rows 10 to 17 are checked. Row 10 is partly cut at the top,
      // and row 18, cut at the bottom, is left out.
      const auto firstShown = static_cast<std::size_t>(adjustment->get_value()) /
                              static_cast<std::size_t>(reader::ReaderCatalogPanel::chapterRowHeight);
      const auto lastShown =
          std::min(chapters.size(), static_cast<std::size_t>(adjustment->get_value() + adjustment->get_page_size()) /
                                        static_cast<std::size_t>(reader::ReaderCatalogPanel::chapterRowHeight));
      for (auto shownRow = firstShown; shownRow < lastShown; ++shownRow) {
        const auto around =
            testsupport::findWidget(*view, "reader.catalog.chapter." + std::to_string(chapters[shownRow].chunkIndex));
        ASSERT_NE(around, nullptr) << "row " << shownRow;
        // Measured against the whole reader view, so a row that has its widget but is not painted
        // in the window fails.
        EXPECT_GT(inkPixelsOver(*view, *around), 0) << "row " << shownRow << " is drawn in the window";
      }
      model().overlays().setPanel(std::nullopt);
      TALVO_WAIT_UNTIL(!rows->get_mapped());
    }
    // Compared once per book, after all its jumps, so a single frame drawn too early in any of
    // them is enough to fail.
    EXPECT_EQ(warnings.count(), 0) << "every frame drew the drawer laid out";
  }
}

// A UTF-8 book with a zero-width character between every two words shows as written.
TEST_F(ReaderScreen, UTF8WithManyZeroWidthCharactersShowsAsWritten) {
  std::string text = "Chapter 1\n";
  for (int i = 0; i < 200; ++i) text += "Caf\u00e9\u200Bna\u00efve\u200Cr\u00e9sum\u00e9\u200D\u2060 d\u00e9j\u00e0\n";
  open(text);
  EXPECT_NE(chunkText(0).find("Caf\u00e9\u200Bna\u00efve"), std::string::npos);
  // The letter é is stored as the bytes C3 A9. Read as windows-1252 the first byte would turn into
  // U+00C3, so its absence shows that the encoding was recognised in spite of the zero-width
  // characters.
  EXPECT_EQ(chunkText(0).find("\u00c3"), std::string::npos) << "no windows-1252 reading";
}

// A Japanese text of kanji alone is shown as written, and no script switch is offered.
TEST_F(ReaderScreen, JapaneseKanjiStayAsWrittenWithNoScriptSwitch) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "日本語教室。初級、中級、上級。日本語。\n";
  open(text);
  EXPECT_FALSE(model().loading().document()->supportsChineseConversion);
  EXPECT_NE(chunkText(0).find("日本語教室"), std::string::npos);
  // 语 is the simplified form of 語, so finding it would mean that the Japanese text had been
  // converted.
  EXPECT_EQ(chunkText(0).find("语"), std::string::npos);
  model().overlays().setPanel(TalvoReaderPanel::controls);
  Gtk::Widget* search = nullptr;
  // Waits for another button of the same controls first. Without that, an unmapped script switch
  // might just mean that the controls are not up yet.
  TALVO_WAIT_UNTIL((search = testsupport::findWidget(*view, "reader.find.open")) && search->get_mapped());
  auto* script = testsupport::findWidget(*view, "reader.scriptToggle");
  // The switch is made in any case and merely kept off the screen, so it is expected to be found
  // but not mapped.
  ASSERT_NE(script, nullptr);
  EXPECT_FALSE(script->get_mapped());
}

// A traditional book is shown in simplified by default: the switch back to its
// own script is the one action button in the accent; a simplified book's is not.
TEST_F(ReaderScreen, TheSwitchBackToABooksOwnScriptStandsOutWhileItIsConverted) {
  struct Case {
    const char* paragraph;
    bool traditionalShown;
    bool standsOut;
  };
  // Each of the two books is shown in each of the two scripts. The button stands out in the two
  // cases where the script shown differs from the one the book is written in.
  for (const auto& c : {Case{"這是一本關於讀書的書，後來發生了很多事情。", false, true},
                        Case{"這是一本關於讀書的書，後來發生了很多事情。", true, false},
                        Case{"这是一本关于读书的书，后来发生了很多事情。", false, false},
                        Case{"这是一本关于读书的书，后来发生了很多事情。", true, true}}) {
    SCOPED_TRACE(std::string(c.paragraph) + (c.traditionalShown ? " in traditional" : " in simplified"));
    if (window) window->destroy();
    // Set before the book is opened, so it is loaded in this script. The setting stays in the
    // fixture's defaults between the turns of the loop, which is why each case sets it.
    defaults.setBool(TextReaderSettingKeys::traditionalChinese, c.traditionalShown);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "第" + std::to_string(i) + "段：" + c.paragraph + "\n";
    open(text);
    ASSERT_TRUE(model().loading().document()->supportsChineseConversion);
    model().overlays().setPanel(TalvoReaderPanel::controls);
    Gtk::Widget* script = nullptr;
    TALVO_WAIT_UNTIL((script = testsupport::findWidget(*view, "reader.scriptToggle")) && script->get_mapped());
    EXPECT_EQ(script->has_css_class("converted"), c.standsOut);
    // The find button next to it serves as the comparison: the accent belongs to the script switch
    // and not to the whole group.
    EXPECT_FALSE(testsupport::findWidget(*view, "reader.find.open")->has_css_class("converted"));
  }
}

} // namespace
