// The EPUB sheet and forms through their real widgets: which callback each
// control reaches on which tab, blank names, Return in each field, the list's
// height and the recent rows' values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "export/epub/TalvoEPUBRequests.h"
#include "export/epub/views/TalvoEPUBAppendView.h"
#include "export/epub/views/TalvoEPUBExportView.h"
#include "export/epub/views/TalvoEPUBOperationView.h"
#include "runtime/GLibOwnership.h"
#include "support/FieldHandlers.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"

using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// The identifier is random and new on each call, so two books with the same title are still
// different. The file name stays the same for each format.
ReaderBook book(std::string title, ReaderBookFormat format = ReaderBookFormat::epub) {
  return ReaderBook::make(foundation::UUID::random(), std::move(title), "x.epub", format, std::nullopt);
}

// Emitting the signal skips the check GTK makes on a real press, so sensitivity is asserted first.
// A failed assertion leaves only this function; the test itself goes on.
void click(Gtk::Widget& root, const std::string& name) {
  auto* widget = testsupport::findWidget(root, name);
  ASSERT_NE(widget, nullptr) << name;
  ASSERT_TRUE(widget->get_sensitive()) << name;
  g_signal_emit_by_name(widget->gobj(), "clicked");
}

// Puts a view into a real window for as long as this object lives. It takes the view by reference,
// so the view must be declared before it and outlive it.
struct Shown {
  Gtk::Window window;
  explicit Shown(Gtk::Widget& view, int width = 800, int height = 700) {
    window.set_default_size(width, height);
    window.set_child(view);
    window.present();
    // Presses are placed by the laid-out card: wait for the window's first layout.
    EXPECT_TRUE(testsupport::waitForPaintedFrame(window));
  }
  // Takes the view out before the window goes, because the test owns the view and not the window.
  ~Shown() { window.unset_child(); }
};

// The title is what the forms offer as their first names; the address is what the export form
// shows as the source.
TalvoEPUBExportRequest request(std::string title) {
  return {foundation::UUID::random(), std::move(title), foundation::URL::parse("https://example.org/a/very/long/path"),
          foundation::UUID::random(), nullptr};
}

} // namespace

TEST(EPUBOperationSheet, EachTabReachesItsOwnCallbacks) {
  const auto first = book("First"), second = book("Second");
  // A window without a file picker.
  struct Window : TalvoEPUBOperationOwner {
    // Each callback adds a line here, so one comparison at the end checks which were reached, with
    // which book and in what order.
    std::vector<std::string> calls;
    void createNew() override { calls.push_back("new"); }
    void appendToBook(const ReaderBook& b) override { calls.push_back("append " + b.title); }
    bool offersPicker() const override { return false; }
    void openPicker() override {}
    void openBook(const ReaderBook& b) override { calls.push_back("open " + b.title); }
    void removeRecent(const ReaderBook& b) override { calls.push_back("remove " + b.title); }
    void dismissOperation() override { calls.push_back("dismiss"); }
  } window;
  auto& calls = window.calls;
  TalvoEPUBOperationView view({{first, "1 kB"}, {second, "—"}}, window);
  Shown shown(view);
  const std::string firstRow = "epub.operation.recent." + first.id.uuidString();
  click(view, "epub.operation.new");
  // The same row is clicked on both tabs: here it appends to the book, and after the switch to the
  // open tab it opens it.
  click(view, firstRow);
  click(view, "epub.operation.remove." + second.id.uuidString());
  click(view, "epub.operation.openTab");
  EXPECT_EQ(view.selectedTab(), TalvoEPUBOperationView::Tab::open);
  // No file importer yet: the open tab's file row is there but off.
  auto* picker = testsupport::findWidget(view, "epub.operation.openPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->get_sensitive());
  click(view, firstRow);
  view.update({{first, "1 kB"}}); // the sheet rebuilt with fewer books keeps its tab
  EXPECT_EQ(view.selectedTab(), TalvoEPUBOperationView::Tab::open);
  EXPECT_EQ(testsupport::findWidget(view, "epub.operation.recent." + second.id.uuidString()), nullptr);
  click(view, "epub.operation.close");
  EXPECT_EQ(calls, (std::vector<std::string>{"new", "append First", "remove Second", "open First", "dismiss"}));

  // A tap on the dimmed area dismisses; one on the card does not.
  calls.clear();
  // The gesture's signal is emitted with a press count and a position. In the 800 x 700 window
  // (400, 350) is the middle, on the card, and (2, 2) is the corner outside it. The positions must
  // be written as doubles, since a variadic call does not convert whole numbers.
  auto* gesture = view.backdropGestureForTesting().gobj();
  g_signal_emit_by_name(gesture, "released", 1, 400.0, 350.0);
  EXPECT_TRUE(calls.empty());
  g_signal_emit_by_name(gesture, "released", 1, 2.0, 2.0);
  EXPECT_EQ(calls, std::vector<std::string>{"dismiss"});
}

TEST(EPUBOperationSheet, ListHeightFollowsTheItemsAndTheWindow) {
  // An empty list still gets 56, and growth stops at 430, the same for 7 items as for 20. In a low
  // window the space left decides: 164 - 108 = 56, at 108 nothing is left, and at 50 the result is
  // held at 0 and not negative.
  const struct {
    std::size_t items;
    int window;
    int height;
  } cases[] = {{0, 700, 56}, {6, 538, 392}, {7, 900, 430}, {20, 900, 430}, {3, 164, 56}, {3, 108, 0}, {3, 50, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(epubOperationListHeight(c.items, c.window), c.height) << c.items << " " << c.window;
}

TEST(EPUBRecentBooks, SavedCopiesKeepAbsolutePathsOfKnownBooksOnly) {
  const auto a = foundation::UUID::random(), b = foundation::UUID::random();
  // A space and letters outside ASCII have to survive being written and read back.
  const EPUBSavedCopies::Paths paths{{a, "/home/me/Books/Ünïcode book.epub"}, {b, "/tmp/b.epub"}};
  EXPECT_EQ(EPUBSavedCopies::parse(EPUBSavedCopies::format(paths)), paths);
  // The raw strings are cut around the two identifiers to build one JSON object with three
  // entries.
  const std::string mixed = R"({")" + a.uuidString() + R"(": "/tmp/a.epub", "not-a-uuid": "/tmp/x.epub", ")" +
                            b.uuidString() + R"(": "relative/b.epub"})";
  // One bad entry does not spoil the rest: the second is dropped for its key, the third for its
  // relative path, and the first stays.
  EXPECT_EQ(EPUBSavedCopies::parse(mixed), (EPUBSavedCopies::Paths{{a, "/tmp/a.epub"}}));
  // Empty text, a wrong type, cut-off JSON, null and a value that is not a string all have to give
  // an empty map without an exception.
  for (const char* garbage : {"", "[]", "{", "null", R"({"x": 1})"})
    EXPECT_TRUE(EPUBSavedCopies::parse(garbage).empty());
}

TEST(EPUBRecentBooks, HiddenListAndSizes) {
  const auto a = foundation::UUID::random(), b = foundation::UUID::random();
  // Empty pieces between commas and text that is not an identifier are skipped, so only one entry
  // remains.
  const auto hidden = EPUBHiddenRecentList::parse(",,not-a-uuid," + a.uuidString() + ",");
  EXPECT_EQ(hidden, std::set<foundation::UUID>{a});
  auto both = hidden;
  both.insert(b);
  const auto text = EPUBHiddenRecentList::format(both);
  // The identifiers are random, so the expected order is worked out here: the written list is
  // sorted by text.
  const auto low = std::min(a.uuidString(), b.uuidString()), high = std::max(a.uuidString(), b.uuidString());
  EXPECT_EQ(text, low + "," + high);

  const auto shown = book("Shown"), gone = book("Gone"), hiddenBook = book("Hidden"),
             text_ = book("Text", ReaderBookFormat::text);
  // Four books go in and two come out, in the same order. The text book is dropped for its format
  // and the hidden one for its identifier. A book whose size cannot be found stays and shows a
  // dash.
  const auto items = epubRecentItems(
      {shown, text_, hiddenBook, gone}, {hiddenBook.id},
      [&](const ReaderBook& b) -> std::optional<std::uintmax_t> {
        if (b.id == gone.id) return std::nullopt;
        return 1'234'567;
      },
      "en");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].book.title, "Shown");
  EXPECT_EQ(items[0].size, "1.2 MB");
  EXPECT_EQ(items[1].size, "—");
  EXPECT_EQ(epubRecentSizeText(512, "en"), "512 bytes");
  // The language sets the decimal mark: a comma in German where English has a point.
  EXPECT_EQ(epubRecentSizeText(1'234'567, "de"), "1,2 MB");
}

TEST(EPUBExportForm, NamesStartAsThePageTitleAndBlankNamesHandNothingOver) {
  std::vector<std::pair<std::string, std::string>> saved;
  int dismissed = 0;
  TalvoEPUBExportView view(
      request(""), [&](const std::string& b, const std::string& c) { saved.emplace_back(b, c); }, [&] { ++dismissed; });
  Shown shown(view);
  auto& bookName = namedWidget<Gtk::Entry>(view, "epub.export.bookName");
  auto& chapterName = namedWidget<Gtk::Entry>(view, "epub.export.chapterName");
  EXPECT_EQ(bookName.get_text(), "");
  EXPECT_FALSE(namedButton(view, "epub.export.save").get_sensitive());
  // Return does not pass through the disabled button, so the form has to check for blank names on
  // this path as well.
  g_signal_emit_by_name(bookName.gobj(), "activate");
  g_signal_emit_by_name(chapterName.gobj(), "activate");
  EXPECT_TRUE(saved.empty());

  // Spaces, tabs and line breaks alone count as blank. The chapter name is filled in here, so the
  // book name alone keeps the button off.
  bookName.set_text(" \t\n ");
  chapterName.set_text("x");
  EXPECT_FALSE(namedButton(view, "epub.export.save").get_sensitive());
  // The spaces matter only to the blank check: the name is handed over below exactly as typed,
  // with them still around it.
  bookName.set_text("  Book  ");
  EXPECT_TRUE(namedButton(view, "epub.export.save").get_sensitive());
  // Enter in either field saves, as the button does.
  g_signal_emit_by_name(bookName.gobj(), "activate");
  g_signal_emit_by_name(chapterName.gobj(), "activate");
  click(view, "epub.export.save");
  EXPECT_EQ(saved, (std::vector<std::pair<std::string, std::string>>{
                       {"  Book  ", "x"}, {"  Book  ", "x"}, {"  Book  ", "x"}}));
  click(view, "epub.export.cancel");
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "epub.export.source").get_text(), "https://example.org/a/very/long/path");

  // This form is never put in a window: the names and the button's state must be right as soon as
  // it is built.
  TalvoEPUBExportView titled(
      request("Page title"), [](const std::string&, const std::string&) {}, [] {});
  EXPECT_EQ(namedWidget<Gtk::Entry>(titled, "epub.export.bookName").get_text(), "Page title");
  EXPECT_EQ(namedWidget<Gtk::Entry>(titled, "epub.export.chapterName").get_text(), "Page title");
  EXPECT_TRUE(namedButton(titled, "epub.export.save").get_sensitive());
}

TEST(EPUBAppendForm, ChapterNameAsTypedAndTheBookLine) {
  std::vector<std::string> appended;
  // The chapter name starts as the page's title, while the book line shows the title of the book
  // being added to.
  TalvoEPUBAppendView view(
      {foundation::UUID::random(), request("Page"), book("My book")},
      [&](const std::string& chapter) { appended.push_back(chapter); }, [] {});
  Shown shown(view);
  auto& chapterName = namedWidget<Gtk::Entry>(view, "epub.append.chapterName");
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "epub.append.book").get_text(), "My book");
  EXPECT_EQ(chapterName.get_text(), "Page");
  chapterName.set_text("   ");
  EXPECT_FALSE(namedButton(view, "epub.append.confirm").get_sensitive());
  // Return on a blank name must hand nothing over, so the list below holds just two entries: one
  // from Return and one from the button.
  g_signal_emit_by_name(chapterName.gobj(), "activate");
  chapterName.set_text(" Two ");
  g_signal_emit_by_name(chapterName.gobj(), "activate");
  click(view, "epub.append.confirm");
  EXPECT_EQ(appended, (std::vector<std::string>{" Two ", " Two "}));
}

// The window keeps its focused field until it moves the focus, after the form
// has gone: nothing of the form may still listen on it (the sanitizer build
// catches a handler that runs on the deleted form).
TEST(EPUBForms, AFormGoneWhileItsFieldHasTheKeysLeavesNothingListeningOnIt) {
  // The table holds functions and not ready views, so each form is built inside the loop and can
  // be deleted at a chosen moment.
  const struct {
    const char* field;
    std::function<std::unique_ptr<Gtk::Widget>()> make;
  } forms[] = {
      {"epub.export.bookName",
       [] {
         return std::make_unique<TalvoEPUBExportView>(
             request("Page"), [](const std::string&, const std::string&) {}, [] {});
       }},
      {"epub.export.chapterName",
       [] {
         return std::make_unique<TalvoEPUBExportView>(
             request("Page"), [](const std::string&, const std::string&) {}, [] {});
       }},
      {"epub.append.chapterName",
       [] {
         return std::make_unique<TalvoEPUBAppendView>(
             TalvoEPUBAppendRequest{foundation::UUID::random(), request("Page"), book("My book")},
             [](const std::string&) {}, [] {});
       }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.field);
    auto view = form.make();
    Gtk::Window window;
    window.set_child(*view);
    window.present();
    auto& entry = namedWidget<Gtk::Entry>(*view, form.field);
    entry.grab_focus();
    // A reference of our own keeps the GTK field alive after the form and its C++ wrappers are
    // gone; without it there would be nothing left to check.
    const auto field = runtime::GObjectRef<GtkWidget>::retain(GTK_WIDGET(entry.gobj()));
    GtkWidget* focus = gtk_window_get_focus(window.gobj());
    // An entry passes the focus on to the text widget inside it, so the focused widget lies within
    // the field and is not the field itself.
    ASSERT_TRUE(focus && gtk_widget_is_ancestor(focus, field.get()));
    // The form leaves the window first and is deleted after that, while the window still remembers
    // the old focus.
    window.unset_child();
    view.reset();
    EXPECT_EQ(testsupport::fieldHandlers(field.get()), 0u);
    // What a late focus-out or input method would do to the field.
    gtk_editable_set_text(GTK_EDITABLE(field.get()), "typed after the form went");
    // Changing the text and pressing Return are what the forms listen for, so a handler left
    // behind would run here on a deleted form.
    g_signal_emit_by_name(field.get(), "activate");
    // Lets the main loop run until the window has moved its focus, before the window itself is
    // destroyed. The old pointer is only compared here.
    TALVO_WAIT_UNTIL(gtk_window_get_focus(window.gobj()) != focus);
  }
}
