/*
 * Drives the find bar above a real web view in a presented window, with pages served from a local
 * server. The fixture loads a page and puts text or keys into the field; the bar's session then
 * asks the engine, whose answers arrive through the main loop, so the tests wait for states
 * instead of reading them at once. Results are checked from three sides: the session's counter,
 * the page's own selection, and the colours in a snapshot. Some tests call the field directly,
 * while the typing test sends real key events and so needs the window active and the field
 * focused.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "runtime/GLibOwnership.h"
#include "support/FieldHandlers.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/XdotoolClick.h"
#include "web/find/TalvoFindInPageBar.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Pages where "needle" is found `matches` times among many words with n and e,
// so that the first letters typed have far more matches than the whole word.
std::string needlePage(int matches) {
  std::string body = "<!doctype html><meta charset=utf-8><body>";
  // Each paragraph holds the word exactly once, so the number of a match is also the number of its
  // paragraph. The tests rely on this when they compare the counter with the selection.
  for (int i = 1; i <= matches; ++i)
    body += fmt::format("<p>{}. In the evening nine keen engineers need one needle, then ten more pens.</p>", i);
  return body;
}

using testsupport::clickOn;
using testsupport::xdotool;

// Depth first and including the root itself; null when no widget has the name.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
  if (std::string(root.get_name()) == name) return &root;
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = findNamed(*child, name)) return found;
  return nullptr;
}

struct FindBarTest : ::testing::Test {
  testsupport::LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<nembra::WebPageModel> page;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<nembra::WebViewContainer> container;
  std::unique_ptr<TalvoFindInPageBar> bar;
  std::unique_ptr<Gtk::Box> column;
  int dismissed = 0;

  void SetUp() override {
    server.handle("/words",
                  testsupport::LoopbackResponse::html("<p>lantern one</p><p>a lantern two</p><p>the last lantern</p>"));
    server.handle("/other", testsupport::LoopbackResponse::html("<p>nothing here</p>"));
    server.handle("/eleven", testsupport::LoopbackResponse::html(needlePage(11)));
    server.handle("/many", testsupport::LoopbackResponse::html(needlePage(800)));
    page = std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, false);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(800, 600);
    container = std::make_unique<nembra::WebViewContainer>(*page, 0);
    container->set_vexpand(true);
    bar = std::make_unique<TalvoFindInPageBar>(*page, "", [this] { ++dismissed; });
    column = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->append(*bar);
    column->append(*container);
    window->set_child(*column);
    window->present();
    load("/words");
  }
  // The bar and the container were built on the page, so both go before it. The bar may be gone
  // already, as one test destroys it itself.
  void TearDown() override {
    if (bar) column->remove(*bar);
    bar.reset();
    window->unset_child();
    column.reset();
    container.reset();
    page.reset();
    window.reset();
  }

  void load(const std::string& path) {
    page->load(foundation::URL::parse(server.url(path)).value());
    // The address is compared too, because right after load() the page may not be loading yet and
    // the old document would pass for the new one.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return page->currentURL() && page->currentURL()->string() == server.url(path) && !page->isLoading(); }));
  }
  std::string counter() const {
    return TalvoFindInPageBar::counterText(bar->session().currentMatch(), bar->session().totalMatches());
  }
  // What the bar shows once no answer is outstanding.
  std::string settledCounter() {
    // While a request is pending the counter can still belong to the previous step, so it is read
    // only after the answer.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !bar->session().isRequestPending(); }));
    return counter();
  }
  // The paragraph (1-based) holding the page's selection, which is the current match; 0 for none.
  int selectedParagraph() {
    std::optional<int> paragraph;
    // A selection normally starts in a text node, which has no closest(), so the search begins at
    // its parent element. Adding 1 to the index makes it 1-based and leaves 0 for a selection
    // outside a paragraph; -1 stands for a script that failed.
    page->scripts().evaluateScript("const node = getSelection().anchorNode;"
                                   "const p = node && (node.nodeType === 1 ? node : node.parentElement).closest('p');"
                                   "return p ? [...document.querySelectorAll('p')].indexOf(p) + 1 : 0;",
                                   nlohmann::json::object(), [&](std::optional<nlohmann::json> result) {
                                     paragraph = result && result->is_number_integer() ? result->get<int>() : -1;
                                   });
    EXPECT_TRUE(testsupport::spinUntil([&] { return paragraph.has_value(); }));
    return paragraph.value_or(-1);
  }
  // Pixels of the shown page in the current match's colour and in the other
  // matches' colour, as the engine paints them.
  struct MatchPixels {
    int current = 0;
    int others = 0;
  };
  MatchPixels matchPixels() {
    struct Snapshot {
      GdkTexture* texture = nullptr;
      bool done = false;
    };
    auto shot = std::make_shared<Snapshot>(); // outlives a wait that timed out
    webkit_web_view_get_snapshot(
        page->webView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_INCLUDE_SELECTION_HIGHLIGHTING,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          // Takes over the heap-allocated shared pointer passed as user data, so this reference is
          // released when the callback ends. The snapshot itself lives on while the waiting
          // function holds its own.
          std::unique_ptr<std::shared_ptr<Snapshot>> shot(static_cast<std::shared_ptr<Snapshot>*>(data));
          (*shot)->texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          (*shot)->done = true;
        },
        new std::shared_ptr<Snapshot>(shot));
    EXPECT_TRUE(testsupport::spinUntil([&] { return shot->done; }));
    GdkTexture* texture = shot->texture;
    MatchPixels pixels;
    if (!texture) return pixels;
    const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    std::vector<guchar> data(static_cast<std::size_t>(width) * height * 4);
    // The row stride is exactly four bytes times the width, so the buffer has no padding and the
    // loop below can step through it as one run of pixels.
    gdk_texture_download(texture, data.data(), static_cast<gsize>(width) * 4); // B, G, R, A
    for (std::size_t i = 0; i < data.size(); i += 4) {
      const int b = data[i], g = data[i + 1], r = data[i + 2];
      // Both colours are strong in red and weak in blue, and green tells them apart: (255, 150,
      // 50) counts as the current match and (255, 255, 0) as another one. Blended pixels at the
      // edges of letters may fall in neither range.
      if (r > 230 && g > 120 && g < 180 && b < 90)
        ++pixels.current;
      else if (r > 230 && g > 230 && b < 60)
        ++pixels.others;
    }
    g_clear_object(&shot->texture);
    return pixels;
  }
};

TEST_F(FindBarTest, CountsStepsWithReturnAndShiftReturnAndClosesWithEscape) {
  EXPECT_EQ(counter(), "0/0");
  EXPECT_FALSE(bar->session().canNavigate());
  TALVO_WAIT_UNTIL(bar->queryField().holdsFocus());

  bar->queryField().set_text("lantern");
  TALVO_WAIT_UNTIL(counter() == "1/3");
  bar->queryField().submit(false); // Return
  TALVO_WAIT_UNTIL(counter() == "2/3");
  bar->queryField().submit(false);
  bar->queryField().submit(false); // pressed before the answer came: played out after it
  // Two steps from 2/3 go to 3/3 and wrap to 1/3. Waiting for the pending flag as well makes sure
  // that no further step is still to come.
  TALVO_WAIT_UNTIL(counter() == "1/3" && !bar->session().isRequestPending());
  bar->queryField().submit(true); // Shift+Return
  TALVO_WAIT_UNTIL(counter() == "3/3");
  EXPECT_TRUE(bar->queryField().holdsFocus());

  bar->queryField().set_text("zeppelin");
  // Waits for the answer and not for "0/0", since the counter could read that before the engine
  // has replied.
  TALVO_WAIT_UNTIL(!bar->session().isRequestPending());
  EXPECT_EQ(counter(), "0/0");
  EXPECT_FALSE(bar->session().canNavigate());

  bar->queryField().cancel(); // Escape
  // The callback merely counts, so the bar is still there after Escape and its cleared state can
  // be read.
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(bar->queryField().get_text(), "");
  EXPECT_EQ(counter(), "0/0");
}

TEST_F(FindBarTest, ABarGoneWhileItsFieldHasTheKeysLeavesNothingListeningOnIt) {
  TALVO_WAIT_UNTIL(bar->queryField().holdsFocus());
  bar->queryField().set_text("lantern");
  // The window keeps its focused field until it moves the focus, after the bar has gone.
  const auto field = runtime::GObjectRef<GtkWidget>::retain(GTK_WIDGET(bar->queryField().gobj()));
  GtkWidget* focus = gtk_window_get_focus(window->gobj());
  // The focus sits on a widget inside the field, not on the field itself, which is why ancestry is
  // tested here.
  ASSERT_TRUE(focus && gtk_widget_is_ancestor(focus, field.get()));
  column->remove(*bar);
  bar.reset();
  EXPECT_EQ(testsupport::fieldHandlers(field.get()), 0u);
  // The old focus is used just as an address to compare with; nothing is read through it.
  TALVO_WAIT_UNTIL(gtk_window_get_focus(window->gobj()) != focus);
}

TEST_F(FindBarTest, NavigationResetsTheSearchButKeepsTheBar) {
  bar->queryField().set_text("lantern");
  TALVO_WAIT_UNTIL(counter() == "1/3");
  load("/other");
  // Checked without a further wait: the field must be empty by the time the page has finished
  // loading.
  EXPECT_EQ(bar->queryField().get_text(), "");
  EXPECT_EQ(counter(), "0/0");
  EXPECT_EQ(dismissed, 0);

  bar->queryField().set_text("lantern"); // not on this page
  TALVO_WAIT_UNTIL(!bar->session().isRequestPending());
  EXPECT_EQ(counter(), "0/0");
}

// Typed at 5 ms a key, faster than the engine answers, on pages of 11 and
// 800 matches: the counter shows the whole word's own count, the current
// match is the one the counter names, and Return, Shift+Return and the arrow
// buttons move through the matches and wrap.
TEST_F(FindBarTest, FastTypingCountsTheLastQueryAndStepsThroughEveryMatch) {
  struct Case {
    const char* path;
    int matches;
  };
  for (const auto& test : {Case{"/eleven", 11}, Case{"/many", 800}}) {
    SCOPED_TRACE(test.path);
    load(test.path);
    const auto of = [&](int current) { return fmt::format("{}/{}", current, test.matches); };
    // The key events go to whichever window is active, so typing before this holds could lose
    // letters.
    TALVO_WAIT_UNTIL(bar->queryField().holdsFocus() && window->is_active());

    ASSERT_TRUE(xdotool({"type", "--delay", "5", "needle"}));
    TALVO_WAIT_UNTIL(bar->queryField().get_text() == "needle");
    EXPECT_EQ(settledCounter(), of(1));
    EXPECT_EQ(selectedParagraph(), 1);
    TALVO_WAIT_UNTIL(matchPixels().current > 0); // the current match stands apart
    EXPECT_GT(matchPixels().others, 0);

    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_EQ(settledCounter(), of(2));
    EXPECT_EQ(selectedParagraph(), 2);

    ASSERT_TRUE(xdotool({"key", "--delay", "5", "shift+Return", "shift+Return"}));
    // Two steps back from 2 pass 1 and wrap to the last match, 11/11 on the shorter page. The
    // target is awaited first because the keys may not have arrived yet, and with nothing pending
    // settledCounter() would return the old count.
    TALVO_WAIT_UNTIL(counter() == of(test.matches)); // wrapped back to the last match
    EXPECT_EQ(settledCounter(), of(test.matches));
    EXPECT_EQ(selectedParagraph(), test.matches);

    // Three steps on from the last match wrap to 1 and end at 3.
    ASSERT_TRUE(xdotool({"key", "--delay", "5", "Return", "Return", "Return"}));
    TALVO_WAIT_UNTIL(counter() == of(3));
    EXPECT_EQ(settledCounter(), of(3));
    EXPECT_EQ(selectedParagraph(), 3);

    auto* next = findNamed(*bar, "browser.find.next");
    auto* previous = findNamed(*bar, "browser.find.previous");
    ASSERT_TRUE(next && previous);
    ASSERT_TRUE(clickOn(*next));
    TALVO_WAIT_UNTIL(counter() == of(4));
    ASSERT_TRUE(clickOn(*previous));
    ASSERT_TRUE(clickOn(*previous));
    // From 4, two clicks back end at 2. The field must still have the focus afterwards, or the
    // keys sent below would miss it.
    TALVO_WAIT_UNTIL(counter() == of(2));
    EXPECT_EQ(settledCounter(), of(2));
    EXPECT_EQ(selectedParagraph(), 2);
    EXPECT_TRUE(bar->queryField().holdsFocus());

    // Editing the word searches again from the top.
    ASSERT_TRUE(xdotool({"key", "--delay", "5", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "eedle"}));
    TALVO_WAIT_UNTIL(bar->queryField().get_text() == "needle");
    EXPECT_EQ(settledCounter(), of(1));
    EXPECT_EQ(selectedParagraph(), 1);

    ASSERT_TRUE(xdotool({"key", "Escape"}));
    TALVO_WAIT_UNTIL(dismissed == 1);
    // Closing has to take both kinds of highlight off the page, not just clear the counter.
    TALVO_WAIT_UNTIL(matchPixels().current == 0 && matchPixels().others == 0);
    // The next round uses the same bar and waits for exactly one dismissal again.
    dismissed = 0;
  }
}

} // namespace
