// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "TestArchives.h"
#include "app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "reader/archive/ArchiveReaderRows.h"
#include "reader/archive/ArchiveReaderView.h"
#include "reader/formats/ArchiveEntryName.h"

#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

namespace {

using namespace reader;
using readertest::TestEntry;

TEST(ArchiveReaderRows, NamesAndTheEntryToResume) {
  // Both kinds of slash separate path pieces. A path made of slashes alone has no last piece and
  // is shown whole.
  const std::pair<const char*, const char*> names[] = {
      {"books\\part1\\ch01.txt", "ch01.txt"}, {"vol1/ch2.txt", "ch2.txt"}, {"///", "///"}, {"a.txt", "a.txt"}};
  for (const auto& [path, shown] : names) EXPECT_EQ(archiveEntryDisplayName(path), shown);

  // "é" composed in the listing, decomposed in the saved progress.
  const std::vector<ArchiveTextEntry> entries{{0, "a.txt", 1, {}}, {1, "caf\xC3\xA9.txt", 1, {}}};
  ReaderReadingProgress saved;
  // The two spellings differ in bytes, so the match only works when names are compared in a
  // normalized form. The answer 1 is the entry's position in the list.
  saved.archiveEntryPath = "cafe\xCC\x81.txt";
  EXPECT_EQ(archiveEntryToResume(entries, saved), 1u);
  // Progress without an entry path, like no progress at all, resumes nothing.
  saved.archiveEntryPath.reset();
  EXPECT_EQ(archiveEntryToResume(entries, saved), std::nullopt);
  EXPECT_EQ(archiveEntryToResume(entries, std::nullopt), std::nullopt);
}

// Stands in for the text reader: saves a position and closes when asked.
struct FakeReaders {
  // Requests stay here after their reader has closed, so tests can count and inspect them.
  std::vector<ArchiveEntryReaderRequest> requests;
  // Points into requests and is null while no reader is open. A push can move the elements, so it
  // has to be set again after each one.
  ArchiveEntryReaderRequest* open = nullptr;

  // The returned function keeps a pointer to this object, which must therefore outlive the view
  // that calls it.
  std::function<std::unique_ptr<Gtk::Widget>(ArchiveEntryReaderRequest)> maker() {
    return [this](ArchiveEntryReaderRequest request) {
      requests.push_back(std::move(request));
      open = &requests.back();
      auto reader = std::make_unique<Gtk::Button>("reading");
      reader->set_name("fake.reader");
      return reader;
    };
  }
  // Returns what the progress callback answered, or false when no reader is open.
  bool saveAndClose(std::int64_t chunk) {
    if (!open) return false;
    ReaderReadingProgress progress;
    progress.archiveEntryPath = open->archiveEntryPath;
    progress.chunkIndex = chunk;
    progress.totalChunks = 10;
    const bool stored = open->onProgressChange(progress);
    // The callback is copied and open is cleared before the call. Clearing afterwards would wipe
    // out a reader opened during the dismissal.
    auto dismiss = open->dismiss;
    open = nullptr;
    dismiss();
    return stored;
  }
};

// Shows the view over a small ZIP and records what it reports: saved positions, dismissals and the
// latest command context. The callbacks point into the fixture, so the window has to go before the
// members do, which TearDown takes care of.
class ArchiveReaderScreen : public ::testing::Test {
protected:
  void SetUp() override {
    book = folder.path() / "book.zip";
    // Three of these four are listed, since the folder isn't an entry while the empty file is. The
    // sizes test the rounding: 1536 bytes read as 2 kB and 1023 as 1 kB.
    readertest::writeZip(book, {{"books\\part1\\ch01.txt", std::string(1536, 'a')},
                                {"notes/", "", TestEntry::Kind::folder},
                                {"vol2/ch02.txt", std::string(1023, 'b')},
                                {"empty.txt", ""}});
  }
  void TearDown() override {
    // The window is null when a test has already removed it. The view is managed, so it goes with
    // its window.
    if (window) window->destroy();
    delete window;
  }

  // Replaces the title and the callbacks in any inputs passed in and fills in the address only
  // when it is empty. It overwrites window, so a second call in one test must delete the first
  // window beforehand.
  ArchiveReaderView& show(ArchiveReaderInputs inputs) {
    inputs.url = inputs.url.empty() ? book : inputs.url;
    inputs.title = "My Book";
    inputs.makeEntryReader = readers.maker();
    inputs.dismiss = [this] { ++dismissals; };
    inputs.onProgressChange = [this](const ReaderReadingProgress& p) {
      // The attempt is recorded even when the answer is a refusal, so stored counts attempts and
      // not successes.
      stored.push_back(p);
      return storeSucceeds;
    };
    inputs.desktopCommandsEnabled = true;
    inputs.desktopCommandReporter = [this](DesktopReaderCommandLayer layer, const foundation::UUID&,
                                           std::optional<DesktopReaderCommandContext> context) {
      EXPECT_EQ(layer, DesktopReaderCommandLayer::archive);
      // Holds the latest context only, and becomes empty when the view reports none.
      published = std::move(context);
    };
    window = new Gtk::Window();
    window->set_default_size(700, 600);
    view = Gtk::make_managed<ArchiveReaderView>(std::move(inputs));
    window->set_child(*view);
    window->present();
    return *view;
  }
  // Gives null while the widget is missing or isn't a button, which lets the tests poll it until
  // the list has arrived. It needs the view, so show comes first.
  Gtk::Button* button(const std::string& name) {
    return dynamic_cast<Gtk::Button*>(testsupport::findWidget(*view, name));
  }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  std::filesystem::path book;
  FakeReaders readers;
  std::vector<ReaderReadingProgress> stored;
  bool storeSucceeds = true;
  int dismissals = 0;
  std::optional<DesktopReaderCommandContext> published;
  Gtk::Window* window = nullptr;
  ArchiveReaderView* view = nullptr;
};

TEST_F(ArchiveReaderScreen, OpensAnEntryHandsBackItsPositionAndReturnsToTheList) {
  auto& screen = show({});
  // The listing arrives later than the window, so the test waits for the last of the three rows
  // before it looks at any.
  TALVO_WAIT_UNTIL(button("reader.archive.entry.2"));
  ASSERT_EQ(screen.entries().size(), 3u);
  auto* first = button("reader.archive.entry.0");
  ASSERT_TRUE(first);
  // Row texts: the last path piece, the full path and the size as downloads write it.
  const auto rowTexts = [](Gtk::Button& row) {
    std::vector<std::string> texts;
    for (auto* w = row.get_child()->get_first_child(); w; w = w->get_next_sibling()) {
      // Looks at the row's direct children and one level below them; hidden labels among the
      // direct children are left out.
      if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_visible()) texts.push_back(l->get_text());
      for (auto* c = w->get_first_child(); c; c = c->get_next_sibling())
        if (auto* l = dynamic_cast<Gtk::Label*>(c)) texts.push_back(l->get_text());
    }
    return texts;
  };
  EXPECT_EQ(rowTexts(*first), (std::vector<std::string>{"ch01.txt", "books\\part1\\ch01.txt", "2 kB"}));
  // Under a kilobyte and a half is never "0 KB".
  for (const char* name : {"reader.archive.entry.1", "reader.archive.entry.2"}) {
    // The loop finds the row by its name, so the check doesn't depend on which of the two numbers
    // it has.
    if (const auto texts = rowTexts(*button(name)); texts.at(0) == "ch02.txt") {
      EXPECT_EQ(texts, (std::vector<std::string>{"ch02.txt", "vol2/ch02.txt", "1 kB"}));
    }
  }
  ASSERT_TRUE(published);
  EXPECT_TRUE(published->isEnabled);

  gtk_widget_activate(GTK_WIDGET(first->gobj()));
  TALVO_WAIT_UNTIL(screen.selectedEntry().has_value());
  ASSERT_EQ(readers.requests.size(), 1u);
  // The path is handed over with its backslashes as stored; only the displayed name is shortened.
  EXPECT_EQ(readers.requests[0].archiveEntryPath, "books\\part1\\ch01.txt");
  EXPECT_EQ(readers.requests[0].entry.index, 0);
  EXPECT_EQ(readers.requests[0].sourceIdentifier, book.string());
  EXPECT_FALSE(readers.requests[0].initialProgress);
  EXPECT_FALSE(button("reader.archive.close")->is_sensitive());
  EXPECT_FALSE(published->isEnabled);
  // While an entry is open, neither the published command nor Escape may dismiss the list
  // underneath. Escape still counts as handled.
  published->close();
  EXPECT_TRUE(activateShortcut(screen, "Escape"));
  EXPECT_EQ(dismissals, 0);

  EXPECT_TRUE(readers.saveAndClose(4));
  TALVO_WAIT_UNTIL(!screen.selectedEntry().has_value());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(button("reader.archive.close")->is_sensitive());
  EXPECT_TRUE(published->isEnabled);

  // Reopened, the entry starts where it stopped; another starts at its beginning.
  gtk_widget_activate(GTK_WIDGET(button("reader.archive.entry.0")->gobj()));
  TALVO_WAIT_UNTIL(readers.open);
  ASSERT_TRUE(readers.open->initialProgress);
  EXPECT_EQ(readers.open->initialProgress->chunkIndex, 4);
  // A save the library refuses is not remembered here.
  storeSucceeds = false;
  // The refusal travels back to the reader. The list keeps chunk 4, because adopting 7 would make
  // it disagree with what was stored.
  EXPECT_FALSE(readers.saveAndClose(7));
  TALVO_WAIT_UNTIL(!screen.selectedEntry().has_value());
  EXPECT_EQ(screen.currentProgress()->chunkIndex, 4);
  gtk_widget_activate(GTK_WIDGET(button("reader.archive.entry.1")->gobj()));
  TALVO_WAIT_UNTIL(readers.open);
  // The remembered position belongs to the first entry's path, so another entry gets none.
  EXPECT_FALSE(readers.open->initialProgress);
  storeSucceeds = true;
  readers.saveAndClose(1);
  TALVO_WAIT_UNTIL(!screen.selectedEntry().has_value());

  // With the list in front again, the button, Escape and the published command each dismiss once.
  // The test's callback only counts, so the view stays up for all three.
  gtk_widget_activate(GTK_WIDGET(button("reader.archive.close")->gobj()));
  TALVO_WAIT_UNTIL(dismissals == 1);
  EXPECT_TRUE(activateShortcut(screen, "Escape"));
  EXPECT_EQ(dismissals, 2);
  published->close();
  EXPECT_EQ(dismissals, 3);
}

TEST_F(ArchiveReaderScreen, ResumesTheSavedEntryOnceWhenAsked) {
  ReaderReadingProgress saved;
  saved.archiveEntryPath = "vol2/ch02.txt";
  saved.chunkIndex = 3;
  ArchiveReaderInputs inputs;
  inputs.initialProgress = saved;
  inputs.resumesInitialEntry = true;
  auto& screen = show(std::move(inputs));
  // Nothing was activated here: the entry opens by itself once the listing has arrived.
  TALVO_WAIT_UNTIL(screen.selectedEntry().has_value());
  ASSERT_EQ(readers.requests.size(), 1u);
  EXPECT_EQ(readers.requests[0].entry.path, "vol2/ch02.txt");
  ASSERT_TRUE(readers.requests[0].initialProgress);
  EXPECT_EQ(readers.requests[0].initialProgress->chunkIndex, 3);
  readers.saveAndClose(3);
  TALVO_WAIT_UNTIL(!screen.selectedEntry().has_value());
  // Listed again (hidden and shown): nothing opens by itself a second time.
  screen.set_visible(false);
  screen.set_visible(true);
  TALVO_WAIT_UNTIL(button("reader.archive.entry.2"));
  // Something that must not happen can't be waited for, so a wrong second opening gets 100 ms to
  // show up.
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(readers.requests.size(), 1u);
}

TEST_F(ArchiveReaderScreen, WithoutResumingTheSavedEntryOpensOnlyByHand) {
  ReaderReadingProgress saved;
  saved.archiveEntryPath = "vol2/ch02.txt";
  saved.chunkIndex = 3;
  ArchiveReaderInputs inputs;
  // Without resumesInitialEntry the saved progress still reaches the view. It doesn't open the
  // entry, but it supplies chunk 3 when the entry is opened by hand.
  inputs.initialProgress = saved;
  auto& screen = show(std::move(inputs));
  TALVO_WAIT_UNTIL(button("reader.archive.entry.1"));
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(screen.selectedEntry());
  gtk_widget_activate(GTK_WIDGET(button("reader.archive.entry.1")->gobj()));
  TALVO_WAIT_UNTIL(readers.open);
  ASSERT_TRUE(readers.open->initialProgress);
  EXPECT_EQ(readers.open->initialProgress->chunkIndex, 3);
}

TEST_F(ArchiveReaderScreen, AFailedListingShowsItsMessage) {
  const auto images = folder.path() / "images.zip";
  // The archive can be read but holds only an image, so the message is the one for no text
  // entries. Images aren't named in the note on left out books, which stays hidden.
  readertest::writeZip(images, {{"a.png", "png"}});
  ArchiveReaderInputs inputs;
  inputs.url = images;
  show(std::move(inputs));
  TALVO_WAIT_UNTIL(testsupport::findWidget(*view, "reader.archive.message"));
  auto* message = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*view, "reader.archive.message"));
  ASSERT_TRUE(message);
  EXPECT_EQ(std::string(message->get_text()), AppLanguage::localized("reader.noTextEntries"));
  EXPECT_FALSE(testsupport::findWidget(*view, "reader.archive.leftOut")->get_visible());
}

// An EPUB inside a ZIP is not a text entry: the listing says it left it out and why.
TEST_F(ArchiveReaderScreen, EPUBBooksInsideAreNamedAsLeftOut) {
  for (const bool withText : {true, false}) {
    SCOPED_TRACE(withText);
    const auto mixed = folder.path() / (withText ? "mixed.zip" : "only.zip");
    // The extensions differ in case and one book lies in a folder: both must be recognised, and
    // the note names them by their last path piece.
    std::vector<readertest::TestEntry> entries{{"shelf/Novel.EPUB", "PK"}, {"Second.epub", "PK"}};
    if (withText) entries.push_back({"notes.txt", "Some notes."});
    readertest::writeZip(mixed, entries);
    ArchiveReaderInputs inputs;
    inputs.url = mixed;
    show(std::move(inputs));
    auto* note = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*view, "reader.archive.leftOut"));
    ASSERT_TRUE(note);
    // The note exists from the start but is hidden, so it is looked up once and then waited for
    // until it is on screen.
    TALVO_WAIT_UNTIL(note->get_mapped());
    EXPECT_EQ(std::string(note->get_text()),
              AppLanguage::localized("reader.archiveEPUBLeftOut", "Novel.EPUB, Second.epub"));
    EXPECT_EQ(view->entries().size(), withText ? 1u : 0u);
    // show makes a new window on each pass, so this one is removed first. Setting the pointer to
    // null keeps TearDown from deleting it again.
    window->destroy();
    delete window;
    window = nullptr;
  }
}

} // namespace
