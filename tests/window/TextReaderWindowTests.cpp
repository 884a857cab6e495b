// The text reader as a person meets it in a window: books from the shelf
// (a text file, an EPUB from the project's writer, an entry of a ZIP book)
// open over the page, turn with Page Down across chunks, close with the
// window's Close and reopen where they were left. Settings are put right when
// a reader appears and follow every window; a burst of page turns is written
// once; a library that cannot be written shows the save alert.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "../reader-pages/DrawnPages.h"
#include "../reader/EPUBBookFiles.h"
#include "../reader/TestArchives.h"
#include "chrome/addresstoolbar/ToolbarSlotContent.h"
#include "chrome/commands/DesktopMenuCommand.h"
#include "chrome/menu/DesktopCommandFocus.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "export/epub/TalvoEPUBWriter.h"
#include "reader/archive/ArchiveReaderView.h"
#include "reader/bookshelf/views/ReaderHomeBookshelfView.h"
#include "reader/chrome/ReaderCatalogPanel.h"
#include "reader/chrome/TalvoReaderChrome.h"
#include "reader/find/TalvoReaderFindBar.h"
#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/FileStorage.h"
#include "sitesettings/NightModeSetting.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserScreens.h"

namespace {

namespace fs = std::filesystem;
using reader::TextReaderSettingKeys;
using reader::TextReaderView;

// Chapters long enough for several chunks of several pages each.
std::string longTextBook() {
  std::string text;
  // The text comes to 6 × 41 = 246 lines: a heading and 40 paragraphs a chapter. A paragraph line
  // is 98 or 99 bytes long, so the book is a little under 24,000 bytes. The tests need several
  // chunks from it, so making it shorter can break the ones that turn from one chunk into the
  // next.
  for (int chapter = 1; chapter <= 6; ++chapter) {
    text += "Chapter " + std::to_string(chapter) + "\n";
    for (int paragraph = 0; paragraph < 40; ++paragraph)
      text += "Paragraph " + std::to_string(paragraph) + " of chapter " + std::to_string(chapter) +
              " tells a little more of the story, line after line, so the pages fill up.\n";
  }
  return text;
}

// Member order matters here. The temporary home is in place before the constructor body resets the
// defaults, and the destructor body resets them again while the folder still stands. No stored
// setting passes from one test to the next.
struct TemporaryHome {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder files;
  TemporaryHome() {
    runtime::UserDefaults::resetStandard();
    // The first-use guide holds back the window's commands; these tests start past it.
    runtime::UserDefaults::standard().setBool(reader::TextReaderSettingKeys::operationGuideSeen, true);
  }
  ~TemporaryHome() { runtime::UserDefaults::resetStandard(); }
};

// The order of the bases is part of the setup: the temporary home is made before the window and
// goes after it, so whatever the window reads at start or writes while closing meets the test's
// folder.
struct ReaderWindow : TemporaryHome, testsupport::ShownRootView {
  explicit ReaderWindow(const std::string& scene = "text-reader-scene", Size size = {})
      : testsupport::ShownRootView(scene, size) {}

  ReaderLibraryStore& library() { return root->readerLibrary(); }

  // Turns the library's callback into a plain return value by running the main loop until the
  // callback has filled the result. The outer optional says whether an answer came, the inner
  // result whether the import worked.
  ReaderBook import(const fs::path& file) {
    std::optional<ReaderLibraryStore::Result<ReaderBook>> result;
    library().importBook(file, std::nullopt, [&](ReaderLibraryStore::Result<ReaderBook> done) { result = done; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    // ASSERT cannot be used in a function that returns a value, so both kinds of failure are
    // recorded here and an empty book goes back to the caller.
    if (!result || !*result) {
      ADD_FAILURE() << "import failed";
      return {};
    }
    return **result;
  }
  // Returns once the cover holds a view for the book. Its text may still be loading or waiting for
  // layout then, so a test that looks at pages calls waitForPages next. A failed ASSERT in here
  // leaves this helper only, not the test that called it.
  void open(const ReaderBook& book, bool resumes = false) {
    auto opened = root->readerSession().openBook(book, resumes);
    ASSERT_TRUE(opened.has_value());
    TALVO_WAIT_UNTIL(presentation() != nullptr);
  }
  ReaderPresentationView* presentation() { return root->screens().readerCover().shownView(); }
  // Null while no book is presented, and also while the presentation has no text reader, as with a
  // ZIP book whose list of entries is showing. The other helpers dereference it without a check,
  // so they must come after a wait.
  TextReaderView* reader() {
    auto* shown = presentation();
    return shown ? shown->textReader() : nullptr;
  }
  // The pages of the shown chunk are on screen.
  void waitForPages() {
    // Asks for the reader anew at each check because it may not exist yet when the wait begins.
    // Both halves are needed: the model can have its pages laid out before the page area has views
    // for them.
    TALVO_WAIT_UNTIL(reader() && reader()->model().pagination().paginationReady() &&
                     !reader()->pageArea().pageViews().empty());
  }
  // Through the reader's own key controller, as the keyboard reaches it.
  bool pressKey(guint key) { return pressKeyOn(*reader(), key); }
  // The window's Close, as Ctrl+W reaches it through the menu commands.
  bool closeWithWindowCommand() {
    // False when the window publishes no reader context, so a test that expects true also checks
    // that the open book had announced itself to the menu commands.
    const auto* context = published();
    if (!context || !context->readerContext) return false;
    return performDesktopMenuCommand(DesktopMenuCommand::close, context, std::nullopt, {}, {});
  }
  // What the window offers the menu bar now.
  const DesktopBrowserCommandContext* published() {
    // The command focus is shared by the whole process and a test may have several windows, so
    // this window is made the key one before its context is asked for. The tests call this again
    // at each check instead of holding on to the pointer.
    DesktopCommandFocus::shared().setKeyWindow(window.get());
    return DesktopCommandFocus::shared().keyContext();
  }
  // Joins the text of the page views with nothing between them. A two-page spread gives both pages
  // in one string, and equal strings mean the same words on show, but not where one page ends and
  // the next begins.
  std::string shownText() {
    std::string text;
    for (auto* view : reader()->pageArea().pageViews()) text += view->get_buffer()->get_text().raw();
    return text;
  }
};

fs::path writeFile(const testsupport::TempFolder& folder, const std::string& name, const std::string& bytes) {
  return folder.write(name, bytes);
}

// Makes the book with the project's own EPUB writer, so the test that opens it covers writer and
// reader together. The page is a heading and 30 numbered paragraphs.
std::string epubBook() {
  nembra::WebEPUBDocumentSnapshot page;
  page.title = "Harbour notes";
  page.url = *foundation::URL::parse("https://example.org/harbour");
  using Block = nembra::WebEPUBDocumentSnapshot::Block;
  page.blocks.push_back({Block::Kind::heading, "Harbour notes", std::nullopt});
  for (int i = 0; i < 30; ++i)
    page.blocks.push_back({Block::Kind::paragraph,
                           "The boats came in at dawn, one after another, number " + std::to_string(i) + ".",
                           std::nullopt});
  auto book = TalvoEPUBWriter::makeBook("Harbour book", "Harbour notes", "harbour-id", page, {});
  EXPECT_TRUE(book.has_value());
  // A failed build is already recorded by the EXPECT above; the empty string only keeps the
  // missing value from being dereferenced.
  return book ? *book : std::string();
}

// Follows one place through a close and a reopen: turn into the second chunk, note the place,
// close by the window's command, compare the stored progress, then open again and compare chunk,
// page, offset and text.
TEST(WindowTextReader, TextBookTurnsAcrossChunksClosesWithTheWindowAndReopensThere) {
  ReaderWindow window;
  const auto book = window.import(writeFile(window.files, "long story.txt", longTextBook()));
  window.open(book);
  ASSERT_NE(window.reader(), nullptr);
  window.waitForPages();
  // Belongs to the reader now on screen. After the close below it must not be used; the reopened
  // book has a reader and a model of its own.
  auto& model = window.reader()->model();
  ASSERT_TRUE(model.loading().document().has_value());
  // More than two chunks are needed so that the second one, where the test stops, has a neighbour
  // on either side.
  ASSERT_GT(model.loading().document()->chunks.size(), 2u);
  EXPECT_EQ(window.reader()->shownLayer(), "pages");
  EXPECT_NE(window.shownText().find("Chapter 1"), std::string::npos);

  // Page Down until the second chunk shows, then one page more.
  for (int turns = 0; turns < 500 && model.pagination().currentChunkIndex() == 0; ++turns)
    ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
  // The loop above stops at the first press that changes the chunk, or after 500 presses if none
  // does. Going forward into a chunk must land on its first page, index 0.
  ASSERT_EQ(model.pagination().currentChunkIndex(), 1);
  EXPECT_EQ(model.pagination().currentPageIndex(), 0);
  ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
  // Right and Left should cancel out, so the three presses together amount to one turn past the
  // start of the chunk.
  ASSERT_TRUE(window.pressKey(GDK_KEY_Right));
  ASSERT_TRUE(window.pressKey(GDK_KEY_Left));
  window.waitForPages();
  // Copies, taken before the close because the reader they come from goes away with it.
  const auto chunk = model.pagination().currentChunkIndex();
  const auto page = model.pagination().currentPageIndex();
  const auto offset = model.pagination().currentCharacterOffset();
  const auto text = window.shownText();
  const auto chunks = static_cast<std::int64_t>(model.loading().document()->chunks.size());
  // An offset of 0 would make the reopening check worthless: a reader that forgot the place and
  // opened the chunk at its start would pass too.
  EXPECT_GT(offset, 0);

  EXPECT_TRUE(window.closeWithWindowCommand());
  // The session drops its presentation at once, while the view in the cover may take some turns of
  // the main loop to go. That is why the first is checked directly and the second is waited for.
  EXPECT_FALSE(window.root->readerSession().presentation().has_value());
  TALVO_WAIT_UNTIL(window.presentation() == nullptr);
  // Read as soon as the view has gone, with no extra delay: closing has to write the place itself
  // and cannot leave it to the delayed save that follows a page turn.
  const auto saved = window.library().readingProgress(book.id);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->chunkIndex, chunk);
  EXPECT_EQ(saved->characterOffset, offset);
  EXPECT_EQ(saved->totalChunks, chunks);
  TALVO_WAIT_UNTIL(window.published() && !window.published()->readerContext.has_value());

  window.open(book);
  window.waitForPages();
  auto& reopened = window.reader()->model();
  EXPECT_EQ(reopened.pagination().currentChunkIndex(), chunk);
  EXPECT_EQ(reopened.pagination().currentPageIndex(), page);
  EXPECT_EQ(reopened.pagination().currentCharacterOffset(), offset);
  EXPECT_EQ(window.shownText(), text);
  // Page Up from the first page of a chunk goes back into the one before.
  for (int turns = 0; turns <= page; ++turns) ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Up));
  // The loop pressed Page Up page + 1 times. At one page a press with page = 1, the first press
  // reaches page 0 and the second crosses into the chunk before. With two pages a press the
  // crossing comes sooner, and the presses left over must still end inside that chunk.
  EXPECT_EQ(reopened.pagination().currentChunkIndex(), chunk - 1);
}

// Closed after some turns, a book opens on the spread that was shown: its first page
// leads again, whatever layouts came between (a window that reaches its size only
// after the book is back; a layout change after the last turn, which keeps the middle
// of the pages in view and must not be taken for the place to come back to).
TEST(WindowTextReader, TheSpreadShownAtCloseLeadsWhenTheBookOpensAgain) {
  using Size = testsupport::ShownRootViewSize;
  // Only the name and reopenedAt are given in each row; a row that stops early takes the defaults
  // below. The values are positional, so a new field belongs at the end or the rows change their
  // meaning.
  struct Case {
    const char* name;
    // The size the window has while the book comes back, before it returns to `size`. Without a
    // value the window keeps its size throughout.
    std::optional<Size> reopenedAt;
    // 0 means the font is left alone; a positive value is stored after the last turn and before
    // the close.
    double fontSizeBeforeClosing = 0;
    Size size{1200, 800};
    // How many pages the layout must show side by side at `size`: two at 1200 wide, one at 760.
    // The test checks it first, since the rest of a row means little with another spread.
    std::int64_t spreadCount = 2;
    reader::ReaderPageTurnMode mode = reader::ReaderPageTurnMode::direct;
  };
  const Case cases[] = {
      {"the window takes its size after the book is back", Size{800, 560}},
      {"the font grew after the last turn", std::nullopt, 30},
      {"one page a spread, turned by cover, in a window that takes its size late", Size{640, 500}, 0, Size{760, 800}, 1,
       reader::ReaderPageTurnMode::cover},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window and a new home for each row, so the page turn mode, font size and reading place
    // of one row cannot reach the next.
    ReaderWindow window("spread-restore-scene", c.size);
    // Stored before the book opens, so the reader appears in this mode and does not change over to
    // it later.
    runtime::UserDefaults::standard().setInteger(TextReaderSettingKeys::pageTurnMode, reader::toRaw(c.mode));
    const auto book = window.import(writeFile(window.files, "long story.txt", longTextBook()));
    window.open(book);
    window.waitForPages();
    auto* model = &window.reader()->model();
    ASSERT_EQ(model->pagination().paginationSpreadCount(), c.spreadCount);
    for (int turns = 0; turns < 5; ++turns) ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
    if (c.fontSizeBeforeClosing > 0) {
      window.waitForPages();
      // The old pages are kept for comparison because the pagination may still call itself ready,
      // with its old layout, just after the font size is stored. Only a ready pagination with
      // different pages shows that the new font was used.
      const auto pages = model->pagination().currentPages();
      runtime::UserDefaults::standard().setDouble(TextReaderSettingKeys::fontSize.key, c.fontSizeBeforeClosing);
      TALVO_WAIT_UNTIL(model->pagination().paginationReady() && model->pagination().currentPages() != pages);
    }
    window.waitForPages();
    const auto chunk = model->pagination().currentChunkIndex();
    const auto spread = model->pagination().currentSpreadPages();
    ASSERT_EQ(static_cast<std::int64_t>(spread.size()), c.spreadCount);
    // The viewport identifies the layout: the reopened book is compared only once it is laid out
    // for this same viewport again.
    const auto viewport = model->pagination().paginationViewport();
    const auto text = window.shownText();

    EXPECT_TRUE(window.closeWithWindowCommand());
    TALVO_WAIT_UNTIL(window.presentation() == nullptr);
    const auto saved = window.library().readingProgress(book.id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->chunkIndex, chunk);
    // The stored offset has to be the start of the spread's first page. After the font change the
    // reader keeps the middle of the pages in view, and saving that middle would bring back
    // another spread.
    EXPECT_EQ(saved->characterOffset, spread.front().range.location);

    // Set while the book is closed, so the reader makes its first layout for the wrong size, as in
    // a window that gets its real size late.
    if (c.reopenedAt) window.window->set_default_size(c.reopenedAt->width, c.reopenedAt->height);
    window.open(book);
    window.waitForPages();
    // The pointer is set anew because the model it held went with the closed reader.
    model = &window.reader()->model();
    if (c.reopenedAt) {
      // Waits for proof that a layout at the other size took place. If the window went back to its
      // size sooner, the row could pass without having tested the change.
      TALVO_WAIT_UNTIL(model->pagination().paginationViewport() != viewport);
      window.window->set_default_size(c.size.width, c.size.height);
    }
    // Ready alone could still mean the layout for the smaller window, and the right viewport alone
    // could mean a layout that is not finished.
    TALVO_WAIT_UNTIL(model->pagination().paginationReady() && model->pagination().paginationViewport() == viewport);
    window.waitForPages();
    EXPECT_EQ(model->pagination().currentChunkIndex(), chunk);
    const auto shown = model->pagination().currentSpreadPages();
    ASSERT_FALSE(shown.empty());
    // The place is compared by character and not by page number, because it is the text at the
    // head of the spread that has to come back.
    EXPECT_EQ(shown.front().range.location, spread.front().range.location);
    EXPECT_EQ(window.shownText(), text);
  }
}

// Cover chosen on the page settings sheet, from another mode, at the book's start
// or a few turns in: once the reader settles, every page of the spread has text
// and the window's renderer draws ink on each of its lines.
TEST(WindowTextReader, TheFirstSpreadAfterChoosingCoverShowsTextOnEveryPage) {
  using Size = testsupport::ShownRootViewSize;
  using Mode = reader::ReaderPageTurnMode;
  // A row is a window size with the spread it must give, the mode the book is opened in, and how
  // many turns are made before cover is chosen.
  struct Case {
    const char* name;
    Size size;
    std::int64_t spreadCount;
    Mode from;
    int turns;
  };
  const Case cases[] = {
      {"two pages, from slide, at the start", {1200, 800}, 2, Mode::direct, 0},
      {"two pages, from slide, after two turns", {1200, 800}, 2, Mode::direct, 2},
      {"two pages, from scroll, at the start", {1200, 800}, 2, Mode::vertical, 0},
      {"two pages, from scroll, after two turns", {1200, 800}, 2, Mode::vertical, 2},
      {"one page, from slide, after two turns", {760, 800}, 1, Mode::direct, 2},
      {"one page, from scroll, at the start", {760, 800}, 1, Mode::vertical, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderWindow window("cover-choice-scene", c.size);
    // The mode to change from is stored before the opening, so the choice on the sheet is a real
    // change made under an open book.
    runtime::UserDefaults::standard().setInteger(TextReaderSettingKeys::pageTurnMode, reader::toRaw(c.from));
    const auto book = window.import(writeFile(window.files, "long story.txt", longTextBook()));
    window.open(book);
    window.waitForPages();
    auto& model = window.reader()->model();
    for (int turn = 0; turn < c.turns; ++turn) ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
    window.waitForPages();

    model.commands().openPageSettings();
    Gtk::Button* cover = nullptr;
    // The sheet is built after the command returns, so the button is looked up at each check. The
    // cast of a null result is null as well, which keeps the wait going until the button exists
    // and is mapped.
    TALVO_WAIT_UNTIL((cover = dynamic_cast<Gtk::Button*>(
                          testsupport::findWidget(*window.window, "reader.pageSettings.pageTurn.cover"))) &&
                     cover->get_mapped());
    cover->activate();
    TALVO_WAIT_UNTIL(model.settings().pageTurnMode() == Mode::cover);
    // Escape puts the sheet away. The pages are judged only when the panel is gone, the pagination
    // is ready and no turn is running, since a turn in progress would be drawn half way.
    ASSERT_TRUE(window.pressKey(GDK_KEY_Escape));
    TALVO_WAIT_UNTIL(!model.overlays().panel());
    TALVO_WAIT_UNTIL(model.pagination().paginationReady() && !window.reader()->pageArea().isTurning() &&
                     !window.reader()->pageArea().pageViews().empty());

    const auto pages = model.pagination().currentSpreadPages();
    ASSERT_EQ(static_cast<std::int64_t>(pages.size()), c.spreadCount);
    // Drawn without the chrome, which lies over the pages' head and foot.
    auto* chrome = testsupport::findWidget(*window.reader(), "reader.chrome");
    // Opacity changes only how the chrome is drawn. Hiding it could lead to a new layout, and the
    // pages measured would no longer be the ones the change of mode produced.
    if (chrome) chrome->set_opacity(0);
    // The opacity set above shows only in the next frame, so one must be painted before the pixels
    // are taken.
    ASSERT_TRUE(testsupport::waitForPaintedFrame(*window.reader()));
    const auto pixels = readertest::drawn(*window.reader());
    // Put back before the ASSERT below, which may leave the test.
    if (chrome) chrome->set_opacity(1);
    ASSERT_TRUE(pixels.has_value());
    const auto& geometry = model.pagination().screenGeometry();
    const auto style = model.pagination().spreadLayout().textStyle();
    const int paper = readertest::pageLuminance(*pixels, geometry);
    // The distance from the left edge of one page to that of the next. With pages 500 wide and a
    // gap of 40, the second starts 540 to the right of the first; a negative gap counts as 0, so
    // it starts at 500.
    const double step = geometry.viewport.width + std::max(geometry.gap, 0.0);
    for (std::size_t slot = 0; slot < pages.size(); ++slot) {
      SCOPED_TRACE("page " + pages[slot].id());
      EXPECT_GT(pages[slot].range.length, 0);
      // The lines that ought to be on the page, worked out from its text and style. They are
      // checked not to be empty first, because a comparison with no lines would find no difference
      // on a blank page.
      const auto lines = readertest::visibleLines(pages[slot], style, geometry.viewport);
      EXPECT_FALSE(lines.empty());
      const reader::ReaderRect frame{geometry.contentOrigin.x + step * static_cast<double>(slot),
                                     geometry.contentOrigin.y, geometry.viewport.width, geometry.viewport.height};
      // The result is a description of the lines whose ink does not match, so an empty string is
      // success and a failure prints what differs.
      EXPECT_EQ(readertest::inkDifferences(lines, readertest::inkRows(*pixels, frame, paper)), "");
    }
  }
}

// The home is held apart from the windows here because several windows have to come and go over
// the same stored scenes.
TEST(WindowTextReader, TheBookShownWhenTheWindowWentComesBackWithItsScene) {
  TemporaryHome home;
  const auto file = writeFile(home.files, "long story.txt", longTextBook());
  const std::string scene = "reader-restore-scene";
  std::optional<foundation::UUID> bookID;
  {
    // The end of this block is the closing of the window. The book is still open at that moment,
    // and that is the state the scene has to remember.
    testsupport::ShownRootView shown(scene);
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
    shown.root->readerLibrary().importBook(file, std::nullopt, [&](auto done) { imported = done; });
    TALVO_WAIT_UNTIL(imported.has_value());
    ASSERT_TRUE(*imported);
    // Copied out of the block: the library it was imported into goes with the window, and the next
    // window is compared by this id.
    bookID = (*imported)->id;
    ASSERT_TRUE(shown.root->readerSession().openBook(**imported, false));
    TALVO_WAIT_UNTIL(shown.root->screens().readerCover().shownView() != nullptr);
  }
  {
    // The window of the same scene, as after a restart: the book is on show again.
    testsupport::ShownRootView shown(scene);
    TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
    // Checked as soon as the scene is restored: the session knows its book then, while the view in
    // the cover is still waited for.
    EXPECT_EQ(shown.root->readerSession().shownBookID(), bookID);
    TALVO_WAIT_UNTIL(shown.root->screens().readerCover().shownView() != nullptr);
    // Another scene has its own.
    testsupport::ShownRootView other("another-scene");
    TALVO_WAIT_UNTIL(other.root->sceneSnapshots().hasRestoredScene());
    EXPECT_FALSE(other.root->readerSession().presentation().has_value());
    // Closed before the window goes: it stays closed.
    shown.root->readerSession().closeReader();
  }
  // A third window of the same scene. The book was closed before the second one went, so restoring
  // must bring back the closed state and not the book remembered earlier.
  testsupport::ShownRootView shown(scene);
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  EXPECT_FALSE(shown.root->readerSession().presentation().has_value());
}

// Two ways into the same text reader: an EPUB opens straight to its pages, a ZIP book shows its
// entries first and the text reader comes only when one is activated.
TEST(WindowTextReader, EPUBFromTheWriterAndAZipEntryOpenInTheReader) {
  ReaderWindow window;
  const auto epub = window.import(writeFile(window.files, "harbour.epub", epubBook()));
  window.open(epub);
  window.waitForPages();
  EXPECT_NE(window.shownText().find("The boats came in at dawn"), std::string::npos);
  ASSERT_TRUE(window.closeWithWindowCommand());
  TALVO_WAIT_UNTIL(window.presentation() == nullptr);

  const auto zipPath = window.files.path() / "stories.zip";
  readertest::writeZip(zipPath, {{"first.txt", "The first story starts on a quiet morning.\n"},
                                 {"second.txt", "The second story is about a lighthouse keeper.\n"}});
  const auto zip = window.import(zipPath);
  window.open(zip);
  auto* archive = window.presentation()->archiveReader();
  ASSERT_NE(archive, nullptr);
  Gtk::Widget* entry = nullptr;
  // Entries are numbered from 0, so entry 1 is second.txt. The words looked for below occur only
  // in that file, which shows that the right entry was opened.
  TALVO_WAIT_UNTIL((entry = testsupport::findWidget(*archive, "reader.archive.entry.1")) != nullptr);
  ASSERT_NE(entry, nullptr);
  gtk_widget_activate(entry->gobj());
  window.waitForPages();
  EXPECT_NE(window.shownText().find("lighthouse keeper"), std::string::npos);
  // The key is the ZIP's source key, a # and the entry's path, so bookmarks made in two entries of
  // the same ZIP stay apart.
  EXPECT_EQ(window.reader()->model().loading().bookmarkKey(),
            window.reader()->model().loading().sourceKey() + "#second.txt");

  // Closing the entry saves its position with the entry's path.
  window.reader()->handleDisappear();
  // The place is looked up by the id of the ZIP book. The entry's path inside the record tells
  // which text the chunk and offset belong to.
  const auto saved = window.library().readingProgress(zip.id);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->archiveEntryPath, "second.txt");
}

// A long EPUB is read in parts: its first pages show from the opening chapters, the contents fill as the rest
// comes, and a book left deep inside opens there once the part holding it is read. Its text is read from the
// caches folder, not held: the pages turn, the contents jump and find reaches a far chapter all the same.
TEST(WindowTextReader, ALongEPUBOpensAtItsStartAndWhereItWasLeft) {
  ReaderWindow window;
  epubbook::Book book;
  book.title = "Harbour log";
  // The chapters are short enough for one chunk each, and the test leans on that: chapter k sits
  // in chunk k - 1, so chunk 3 shows entry 4 and chunk 150 shows entry 151. The word quagga is in
  // chapter 180 alone and gives find a single target.
  for (int k = 1; k <= 200; ++k)
    book.chapters.push_back(
        {"c" + std::to_string(k) + ".xhtml",
         epubbook::xhtml("T", "<h1>Day " + std::to_string(k) + "</h1><p>Harbour log entry " + std::to_string(k) +
                                  ". The boats came in" + (k == 180 ? " with a quagga aboard" : "") + ".</p>")});
  const auto imported = window.import(writeFile(window.files, "log.epub", book.bytes()));
  window.open(imported);
  window.waitForPages();
  // The full stop is part of the search: without it "entry 1" would also match entries 10 to 19
  // and 100 to 199.
  EXPECT_NE(window.shownText().find("Harbour log entry 1."), std::string::npos);
  auto& model = window.reader()->model();
  {
    const auto& loading = model.loading();
    // The first pages may show while later parts are still being read, so the chapter count and
    // the held bytes are checked only when the document says it is complete.
    TALVO_WAIT_UNTIL(loading.document() && loading.document()->isComplete);
    EXPECT_EQ(loading.shownChapters().size(), 200u);
    EXPECT_EQ(loading.document()->chunks.heldBytes(), 0u) << "the chapters' text is not held in memory";
  }
  for (int turns = 0; turns < 50 && model.pagination().currentChunkIndex() < 3; ++turns)
    ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
  window.waitForPages();
  EXPECT_NE(window.shownText().find("Harbour log entry 4."), std::string::npos);

  // Chapter 120 from the contents.
  const auto chapter120 = model.loading().shownChapters()[119].chunkIndex;
  model.overlays().setPanel(TalvoReaderPanel::catalog);
  Gtk::Widget* rows = nullptr;
  TALVO_WAIT_UNTIL((rows = testsupport::findWidget(*window.reader(), "reader.catalog.chapters")) && rows->get_mapped());
  // The list sits two levels below its scrolled window. The cast is to a reference and throws if
  // that nesting changes, which fails the test here instead of scrolling the wrong widget.
  auto adjustment = dynamic_cast<Gtk::ScrolledWindow&>(*rows->get_parent()->get_parent()).get_vadjustment();
  // Brings the top of the row to the middle of the visible part. With rows 40 high and 400
  // visible, this is 119 × 40 - 200 = 4560, and the row at 4760 has space on either side.
  adjustment->set_value(119.0 * reader::ReaderCatalogPanel::chapterRowHeight - adjustment->get_page_size() / 2);
  Gtk::Widget* row = nullptr;
  // The row is waited for after the scroll and not expected beforehand: it must exist, be mapped
  // and be visible as a child before it can stand for something a person could click.
  TALVO_WAIT_UNTIL(
      (row = testsupport::findWidget(*window.reader(), "reader.catalog.chapter." + std::to_string(chapter120))) &&
      row->get_mapped() && row->get_child_visible());
  g_signal_emit_by_name(row->gobj(), "clicked");
  TALVO_WAIT_UNTIL(!model.overlays().panel() && model.pagination().paginationReady() &&
                   model.pagination().currentChunkIndex() == chapter120);
  window.waitForPages();
  EXPECT_NE(window.shownText().find("Harbour log entry 120."), std::string::npos);

  // Find reaches chapter 180.
  model.find().openFind();
  reader::TalvoReaderFindBar* bar = nullptr;
  TALVO_WAIT_UNTIL(
      (bar = dynamic_cast<reader::TalvoReaderFindBar*>(testsupport::findWidget(*window.reader(), "reader.find.bar"))) &&
      bar->get_mapped());
  bar->queryField().set_text("quagga");
  // Not searching is also true before the search has begun, so an active match is asked for as
  // well.
  TALVO_WAIT_UNTIL(!model.find().isFindSearching() && model.find().readerFind().activeMatch.has_value());
  // Chapter 180 is at index 179. Its text is not held in memory, so a match there shows that find
  // reads chapters back from where they are kept.
  EXPECT_EQ(model.find().readerFind().activeMatch->chunkIndex, model.loading().shownChapters()[179].chunkIndex);
  window.waitForPages();
  EXPECT_NE(window.shownText().find("with a quagga aboard"), std::string::npos);
  model.find().closeFind();
  ASSERT_TRUE(window.closeWithWindowCommand());
  TALVO_WAIT_UNTIL(window.presentation() == nullptr);

  // The place is written straight into the library, which stands in for a reader who had turned
  // that far. It must be stored while the book is closed, or the open reader's own save could
  // replace it.
  reader::ReaderReadingProgress left;
  left.chunkIndex = 150; // past the first two parts
  left.totalChunks = 200;
  ASSERT_TRUE(window.library().updateReadingProgress(left, imported.id).has_value());
  window.open(imported);
  window.waitForPages();
  EXPECT_EQ(window.reader()->model().pagination().currentChunkIndex(), 150);
  EXPECT_NE(window.shownText().find("Harbour log entry 151."), std::string::npos);
}

// Stored values a reader finds, and what they are once it appeared.
struct StoredSettingsCase {
  // `store` writes the raw values before the book opens. `expect` is run twice, on the settings
  // read back from the defaults and on those of the open reader, so it may check only what holds
  // for both.
  const char* name;
  std::function<void(runtime::UserDefaults&)> store;
  std::function<void(const reader::TextReaderSettings&)> expect;
};

TEST(WindowTextReader, StoredSettingsArePutRightWhenAReaderAppears) {
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const std::vector<StoredSettingsCase> cases{
      {"too large, night theme, unknown texture, mode and family",
       [](runtime::UserDefaults& d) {
         // Values beyond the limits or unknown to the reader. The size 50 is brought down to 42;
         // the theme 5 becomes theme 1 with night mode switched on; the texture 9 becomes -1, the
         // mode 7 becomes 0 and the font family becomes "system".
         d.setDouble(TextReaderSettingKeys::fontSize.key, 50);
         d.setInteger(TextReaderSettingKeys::theme, 5);
         d.setInteger(TextReaderSettingKeys::backgroundTexture, 9);
         d.setInteger(TextReaderSettingKeys::pageTurnMode, 7);
         d.setString(TextReaderSettingKeys::fontFamily, "No Such Family");
       },
       [](const reader::TextReaderSettings& s) {
         EXPECT_EQ(s.fontSize, 42);
         EXPECT_EQ(s.themeRawValue, 1);
         EXPECT_TRUE(s.isNightModeEnabled);
         EXPECT_EQ(s.backgroundTextureRawValue, -1);
         EXPECT_EQ(s.pageTurnModeRawValue, 0);
         EXPECT_EQ(s.fontFamilyRawValue, "system");
         EXPECT_EQ(s.displayedTheme(), reader::ReaderTheme::night);
       }},
      {"too small, theme past the last",
       [](runtime::UserDefaults& d) {
         d.setDouble(TextReaderSettingKeys::fontSize.key, 10);
         // Unlike 5 in the row above, 11 stands for no theme, so it ends as theme 1 with night
         // mode left off.
         d.setInteger(TextReaderSettingKeys::theme, 11);
       },
       [](const reader::TextReaderSettings& s) {
         EXPECT_EQ(s.fontSize, 12);
         EXPECT_EQ(s.themeRawValue, 1);
         EXPECT_FALSE(s.isNightModeEnabled);
       }},
      {"not numbers",
       [notANumber](runtime::UserDefaults& d) {
         // What is not a number has no nearest limit and falls back to the default: 25 for the
         // size, 1.87 for the line height. The margin of 100 is a number, so it is brought to its
         // limit of 36.
         d.setDouble(TextReaderSettingKeys::fontSize.key, notANumber);
         d.setDouble(TextReaderSettingKeys::lineHeight.key, notANumber);
         d.setDouble(TextReaderSettingKeys::pageMargin.key, 100);
       },
       [](const reader::TextReaderSettings& s) {
         EXPECT_EQ(s.fontSize, 25);
         EXPECT_DOUBLE_EQ(s.lineHeight, 1.87);
         EXPECT_EQ(s.pageMargin, 36);
       }},
      {"the first earlier default appearance",
       [](runtime::UserDefaults& d) {
         // These values together are an appearance that used to be the default. A person who has
         // them stored never chose them one by one, so they move to the present defaults, 20 to 25
         // and 1.45 to 1.87, and the version becomes 2.
         d.setDouble(TextReaderSettingKeys::fontSize.key, 20);
         d.setDouble(TextReaderSettingKeys::lineHeight.key, 1.45);
         d.setDouble(TextReaderSettingKeys::letterSpacing.key, 0);
         d.setDouble(TextReaderSettingKeys::pageMargin.key, 22);
         d.setDouble(TextReaderSettingKeys::brightness.key, 0.8);
         d.setBool(TextReaderSettingKeys::followsSystemBrightness, true);
         d.setInteger(TextReaderSettingKeys::theme, 4);
         d.setInteger(TextReaderSettingKeys::backgroundTexture, 1);
       },
       [](const reader::TextReaderSettings& s) {
         EXPECT_EQ(s.fontSize, 25);
         EXPECT_DOUBLE_EQ(s.lineHeight, 1.87);
         EXPECT_EQ(s.themeRawValue, 1);
         EXPECT_EQ(s.backgroundTextureRawValue, -1);
         EXPECT_EQ(s.appearanceDefaultsVersion, 2);
       }},
      {"the second earlier set but one value, with the version already moved",
       [](runtime::UserDefaults& d) {
         // Values that must survive: the size stays 19 and the theme stays 4, shown as wheat.
         // Replacing them would throw away an appearance somebody had set.
         d.setDouble(TextReaderSettingKeys::fontSize.key, 19);
         d.setDouble(TextReaderSettingKeys::lineHeight.key, 2.23);
         d.setDouble(TextReaderSettingKeys::letterSpacing.key, 0.5);
         d.setDouble(TextReaderSettingKeys::pageMargin.key, 20);
         d.setDouble(TextReaderSettingKeys::brightness.key, 0.31);
         d.setBool(TextReaderSettingKeys::followsSystemBrightness, false);
         d.setInteger(TextReaderSettingKeys::theme, 4);
         d.setInteger(TextReaderSettingKeys::backgroundTexture, -1);
         d.setInteger(TextReaderSettingKeys::appearanceDefaultsVersion, 2);
       },
       [](const reader::TextReaderSettings& s) {
         EXPECT_EQ(s.fontSize, 19);
         EXPECT_EQ(s.themeRawValue, 4);
         EXPECT_EQ(s.displayedTheme(), reader::ReaderTheme::wheat);
       }},
  };
  // One window serves all the rows, and the settings are put right when a reader appears. So each
  // row has to clear the stored keys, open the book and close it again.
  ReaderWindow window;
  const auto book = window.import(writeFile(window.files, "short.txt", "Chapter 1\nA short book.\n"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = runtime::UserDefaults::standard();
    // The version and night mode are cleared too. The first row leaves night mode on, and a
    // version of 2 left behind by one row could change how the old defaults of another are
    // treated.
    for (const char* key : {TextReaderSettingKeys::fontSize.key, TextReaderSettingKeys::lineHeight.key,
                            TextReaderSettingKeys::letterSpacing.key, TextReaderSettingKeys::pageMargin.key,
                            TextReaderSettingKeys::brightness.key, TextReaderSettingKeys::theme,
                            TextReaderSettingKeys::backgroundTexture, TextReaderSettingKeys::pageTurnMode,
                            TextReaderSettingKeys::fontFamily, TextReaderSettingKeys::followsSystemBrightness,
                            TextReaderSettingKeys::appearanceDefaultsVersion, TextReaderSettingKeys::nightMode})
      defaults.remove(key);
    c.store(defaults);
    window.open(book);
    window.waitForPages();
    // Checked in both places: the corrected values must be written back to the defaults, not just
    // used by the reader that is open.
    c.expect(reader::TextReaderSettings::read(defaults));
    c.expect(window.reader()->model().settings());
    ASSERT_TRUE(window.closeWithWindowCommand());
    TALVO_WAIT_UNTIL(window.presentation() == nullptr);
  }
}

TEST(WindowTextReader, NightModeFromAnotherWindowReachesTheOpenReader) {
  ReaderWindow window;
  // Stands for the other window. The setting is changed directly below, as a window's switch would
  // change it, so the open reader can learn of it only by following the shared setting.
  testsupport::ShownRootView second("text-reader-second-scene");
  const auto book = window.import(writeFile(window.files, "night.txt", "Chapter 1\nA book for the night.\n"));
  window.open(book);
  window.waitForPages();
  auto& model = window.reader()->model();
  // The starting theme is pinned down first; without it the test would pass for a reader that was
  // dark from the beginning.
  EXPECT_EQ(model.settings().displayedTheme(), reader::ReaderTheme::paper);
  NightModeSetting::setEnabled(true);
  TALVO_WAIT_UNTIL(model.settings().isNightModeEnabled);
  EXPECT_EQ(model.settings().displayedTheme(), reader::ReaderTheme::night);
  EXPECT_EQ(model.settings().pageBackgroundColor(), reader::backgroundColor(reader::ReaderTheme::night));
  // The style of the laid-out pages is checked apart from the settings: dark paper with the text
  // colour of the old theme would be hard to read.
  EXPECT_EQ(model.pagination().spreadLayout().textStyle().foreground, reader::textColor(reader::ReaderTheme::night));
}

TEST(WindowTextReader, TheBottomBarsNightModeIsTheWindowsSwitch) {
  ReaderWindow window;
  const auto book = window.import(writeFile(window.files, "switch.txt", "Chapter 1\nA book for the night.\n"));
  window.open(book);
  window.waitForPages();
  auto& model = window.reader()->model();
  auto* chrome = dynamic_cast<reader::TalvoReaderChrome*>(testsupport::findWidget(*window.reader(), "reader.chrome"));
  ASSERT_NE(chrome, nullptr);
  auto& item = chrome->controls().bottomBar().nightModeItem();
  // On and then off again, so a switch that works in one direction only is caught. The panel is
  // set to the controls in each round because the item has to be mapped before it is activated.
  for (const bool on : {true, false}) {
    model.overlays().setPanel(TalvoReaderPanel::controls);
    TALVO_WAIT_UNTIL(item.get_mapped());
    item.activate();
    TALVO_WAIT_UNTIL(model.settings().isNightModeEnabled == on);
    // The reader's settings, the shared setting and the window's command must agree, since the
    // bottom bar's item and the window's toggle are two handles on one value.
    EXPECT_EQ(NightModeSetting::isEnabled(), on);
    EXPECT_EQ(window.root->commands().isToggled(BrowserWindowCommand::toggleNightMode), on);
  }
}

TEST(WindowTextReader, TenPageTurnsInABurstAreWrittenOnce) {
  ReaderWindow window;
  const auto book = window.import(writeFile(window.files, "burst.txt", longTextBook()));
  window.open(book);
  window.waitForPages();
  auto& model = window.reader()->model();
  int writes = 0;
  // Connected after the book is open, so the changes made by importing and opening are not
  // counted. What is counted is the library's signal, and the test takes one signal as one write.
  auto counting = window.library().booksChanged.connect([&writes] { ++writes; });
  // No main-loop turn runs between the presses, so they all fall inside one delay.
  for (int turn = 0; turn < 10; ++turn) ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
  // The place after the tenth press. The single write has to hold this one and not the place at
  // which the delay started.
  const auto chunk = model.pagination().currentChunkIndex();
  const auto offset = model.pagination().currentCharacterOffset();
  TALVO_WAIT_UNTIL(writes >= 1);
  testsupport::spinFor(std::chrono::milliseconds(1200)); // nothing more follows
  // The lambda refers to a local variable, so the connection ends before the test does.
  counting.disconnect();
  EXPECT_EQ(writes, 1);
  const auto saved = window.library().readingProgress(book.id);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->chunkIndex, chunk);
  EXPECT_EQ(saved->characterOffset, offset);
}

TEST(WindowTextReader, SavedPositionsPastTheEndOrNegativeOpenTheLastChunk) {
  ReaderWindow window;
  const auto book = window.import(writeFile(window.files, "shrunk.txt", longTextBook()));
  reader::ReaderReadingProgress stale;
  // A place left by a longer copy of the book: chunk 999 of 1000, with an offset below zero. Both
  // have to be brought into range before they are used to find a page.
  stale.chunkIndex = 999;
  stale.totalChunks = 1000;
  stale.characterOffset = -40;
  ASSERT_TRUE(window.library().updateReadingProgress(stale, book.id).has_value());
  window.open(book);
  window.waitForPages();
  auto& model = window.reader()->model();
  ASSERT_TRUE(model.loading().document().has_value());
  // The chunk is limited to the last one there is: with 6 chunks, 999 becomes 5. The offset of -40
  // becomes 0, which is the first page of that chunk.
  EXPECT_EQ(model.pagination().currentChunkIndex(),
            static_cast<std::int64_t>(model.loading().document()->chunks.size()) - 1);
  EXPECT_EQ(model.pagination().currentPageIndex(), 0);
  EXPECT_EQ(model.pagination().currentCharacterOffset(), 0);
}

TEST(WindowTextReader, ALibraryThatCannotBeWrittenShowsTheSaveAlert) {
  ReaderWindow window;
  const auto book = window.import(writeFile(window.files, "locked.txt", longTextBook()));
  window.open(book);
  window.waitForPages();
  const auto folder = window.library().storageDirectory();
  // The index must be named exactly as the library names it. For the superuser the test puts a
  // folder at this path, and under any other name the save would succeed and no alert would come.
  const auto index = folder / "books-v1.json";
  // A folder nobody may write; the superuser is kept out by a folder where the index goes.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() == 0) {
    // Permissions do not stop the superuser. A folder that is not empty cannot be replaced by a
    // file, so the write fails for that user as well.
    fs::remove(index);
    fs::create_directories(index / "blocked");
  }
  ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
  auto* reader = window.reader();
  TALVO_WAIT_UNTIL(reader->progressSaveAlertForTesting() != nullptr);
  // The rights are given back as soon as the alert is up and before the ASSERTs that may leave the
  // test, so that the temporary home can be removed afterwards.
  fs::permissions(folder, fs::perms::owner_all);
  auto* alert = reader->progressSaveAlertForTesting();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->get_name(), "reader.progressSaveFailed");
  ASSERT_TRUE(reader->model().progressSaving().progressSaveError().has_value());
  // While the alert is up the reader does not take the window's Close.
  TALVO_WAIT_UNTIL(window.published() && window.published()->readerContext &&
                   !window.published()->readerContext->isEnabled);
  // Cancel gives up this save: the alert goes, the error is cleared and the reader takes the
  // window's commands again. Nothing here expects the place to have been written.
  alert->response(Gtk::ResponseType::CANCEL);
  TALVO_WAIT_UNTIL(reader->progressSaveAlertForTesting() == nullptr);
  EXPECT_FALSE(reader->model().progressSaving().progressSaveError().has_value());
  TALVO_WAIT_UNTIL(window.published() && window.published()->readerContext &&
                   window.published()->readerContext->isEnabled);
}

// Snapshots as a progressive load hands them in, straight into a screen's model.
reader::ReaderDocument snapshot(const foundation::UUID& id, int chunks, bool complete) {
  // The id says which load a snapshot belongs to. The same id again means the same book with more
  // read, another id means a different load. `complete` tells the model whether chunks still
  // missing may yet come.
  reader::ReaderDocument document;
  document.id = id;
  document.title = "Loading";
  for (int i = 0; i < chunks; ++i) document.chunks.push_back("Chunk " + std::to_string(i) + " text.");
  document.isComplete = complete;
  return document;
}

TEST(WindowTextReader, SnapshotsWaitForTheSavedChunkAndAnotherLoadReplacesTheBook) {
  TemporaryHome home;
  runtime::UserDefaults defaults(home.files.path() / "defaults.json");
  reader::TextReaderInputs inputs;
  // The file does not exist and need not: the snapshots are handed to the model directly, which
  // lets the test decide exactly how much has been read at each step.
  inputs.source = reader::TextReaderSource::file(home.files.path() / "never-read.txt", "Loading");
  reader::ReaderReadingProgress saved;
  saved.chunkIndex = 5;
  saved.characterOffset = 4;
  inputs.initialProgress = saved;
  reader::TextReaderModel model(inputs, defaults);

  const auto load = foundation::UUID::random();
  // Three chunks have the indexes 0 to 2 and the saved chunk is 5. As more may come, the model
  // shows nothing instead of opening at a wrong place and jumping later.
  model.loading().applyDocument(snapshot(load, 3, false));
  EXPECT_FALSE(model.loading().document().has_value()) << "the saved chunk is not there yet";
  // Six chunks reach index 5, so the book opens there with its saved offset, although the load is
  // not complete.
  model.loading().applyDocument(snapshot(load, 6, false));
  ASSERT_TRUE(model.loading().document().has_value());
  EXPECT_EQ(model.pagination().currentChunkIndex(), 5);
  EXPECT_EQ(model.pagination().currentCharacterOffset(), 4);
  // The same load with more chunks only lengthens the book; the reader's place must not move.
  model.loading().applyDocument(snapshot(load, 9, true));
  EXPECT_EQ(model.loading().document()->chunks.size(), 9u);
  EXPECT_EQ(model.pagination().currentChunkIndex(), 5);

  // Another load with fewer chunks replaces the book and keeps the chunk inside it.
  model.loading().applyDocument(snapshot(foundation::UUID::random(), 2, true));
  EXPECT_EQ(model.loading().document()->chunks.size(), 2u);
  // Chunk 5 does not exist in a book of two, so the place becomes the last index, 1.
  EXPECT_EQ(model.pagination().currentChunkIndex(), 1);
  EXPECT_FALSE(model.pagination().paginationReady());

  // A complete book that never reaches the saved chunk opens its last one.
  reader::TextReaderModel shrunk(inputs, defaults);
  shrunk.loading().applyDocument(snapshot(load, 4, true));
  ASSERT_TRUE(shrunk.loading().document().has_value());
  EXPECT_EQ(shrunk.pagination().currentChunkIndex(), 3);
}

TEST(WindowTextReader, BooksThatSupportItShowInTheChosenScript) {
  TemporaryHome home;
  runtime::UserDefaults defaults(home.files.path() / "defaults.json");
  reader::TextReaderInputs inputs;
  inputs.source = reader::TextReaderSource::file(home.files.path() / "never-read.txt", "Script");
  reader::TextReaderModel model(inputs, defaults);
  // Starts with no chunks so that the text added below is chunk 0.
  auto book = snapshot(foundation::UUID::random(), 0, true);
  book.chunks.push_back("這是繁體中文書。後來發生了");
  book.supportsChineseConversion = true;
  model.loading().applyDocument(book);
  // With nothing stored the simplified script is the choice, so a book in the traditional script
  // is converted.
  EXPECT_EQ(*model.loading().scriptConvertedText(0), "这是繁体中文书。后来发生了");
  defaults.setBool(TextReaderSettingKeys::traditionalChinese, true);
  // The same call gives the file's own text after the setting changes, with no new document
  // applied: the script is decided when the text is asked for.
  EXPECT_EQ(*model.loading().scriptConvertedText(0), "這是繁體中文書。後來發生了");

  // Without support the text stays as the file has it.
  auto plain = snapshot(foundation::UUID::random(), 0, true);
  // The setting for the traditional script is still on here. Simplified text that comes back
  // unchanged therefore shows that the book's own flag decides whether anything is converted.
  plain.chunks.push_back("这是简体中文书。");
  model.loading().applyDocument(plain);
  EXPECT_EQ(*model.loading().scriptConvertedText(0), "这是简体中文书。");
}

} // namespace

// The chrome's way out to the window: the downloads list inside the reader,
// the window overview over it and the bookshelf, each through its button.
struct ReaderChromeWindow : ReaderWindow {
  // Kept because the overview names the reader's window by the id of its book.
  ReaderBook book;
  ReaderChromeWindow() {
    book = import(writeFile(files, "long story.txt", longTextBook()));
    open(book);
    waitForPages();
  }
  // Waits until the control exists and is mapped. When the wait runs out it records a failure with
  // the control's name and returns the last thing found, which can be null; press checks for that.
  Gtk::Widget* shownControl(const std::string& name) {
    Gtk::Widget* found = nullptr;
    EXPECT_TRUE(testsupport::spinUntil([&] {
      return (found = testsupport::findWidget(*reader(), name)) != nullptr && found->get_mapped();
    })) << name;
    return found;
  }
  void press(Gtk::Widget* control) {
    ASSERT_NE(control, nullptr);
    gtk_widget_activate(GTK_WIDGET(control->gobj()));
  }
  void showControls() { reader()->model().overlays().setPanel(TalvoReaderPanel::controls); }
  // Both are asked for: the session may have let the book go while its view is still in the cover.
  void waitUntilClosed() {
    TALVO_WAIT_UNTIL(!root->readerSession().presentation().has_value() && presentation() == nullptr);
  }
};

TEST(WindowTextReader, DownloadsButtonShowsTheWindowsDownloadsInsideTheReaderAndBackLeavesThem) {
  ReaderChromeWindow window;
  window.showControls();
  window.press(window.shownControl("reader.downloads"));
  auto* sheet = window.shownControl("reader.downloads.sheet");
  ASSERT_NE(sheet, nullptr);
  // Looks only at the direct children of the sheet, so the list has to be placed there and not
  // deeper.
  const auto containsDownloadsList = [](Gtk::Widget& root) {
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
      if (dynamic_cast<BrowserDownloadsContent*>(child)) return true;
    return false;
  };
  EXPECT_TRUE(containsDownloadsList(*sheet));
  EXPECT_TRUE(window.reader()->model().commands().isShowingDesktopDownloads());
  // The reader stays presented under the list.
  EXPECT_NE(window.presentation(), nullptr);

  window.press(window.shownControl("reader.downloads.close"));
  TALVO_WAIT_UNTIL(!sheet->get_mapped());
  // The sheet is kept and only unmapped, which is why it can still be asked here. The list must
  // have been taken out of it, not merely hidden along with it.
  EXPECT_FALSE(containsDownloadsList(*sheet));
  EXPECT_FALSE(window.reader()->model().commands().isShowingDesktopDownloads());
  EXPECT_NE(window.presentation(), nullptr);
}

TEST(WindowTextReader, NewTabFromTheOverviewOverTheReaderClosesTheReader) {
  ReaderChromeWindow window;
  // Counted before the overview opens; the new tab is judged by the difference, whatever number
  // the window started with.
  const auto tabs = window.root->workspace().tabs().session().tabs().size();
  window.reader()->model().overlays().showWindowOverview();
  // The book's own reader window is listed in the overview.
  window.shownControl("tabs.desktop.reader-" + window.book.id.uuidString());
  window.press(window.shownControl("tabs.new"));
  window.waitUntilClosed();
  EXPECT_EQ(window.root->workspace().tabs().session().tabs().size(), tabs + 1);
}

TEST(WindowTextReader, BookshelfItemClosesTheReaderAndShowsTheBookshelf) {
  ReaderChromeWindow window;
  window.showControls();
  window.press(window.shownControl("reader.bookshelf"));
  window.waitUntilClosed();
  EXPECT_TRUE(window.root->presentation().isShowing(BrowserPanel::homeBookshelf));
  ReaderHomeBookshelfView* shelf = nullptr;
  TALVO_WAIT_UNTIL((shelf = window.root->screens().readerBookshelf().shownView()) != nullptr && shelf->get_mapped());
}

TEST(WindowTextReader, SettingsFromTheToolbarOpenOverTheBookAndCloseBackToIt) {
  ReaderChromeWindow window;
  // Both pointers are kept to tell the same view from a new one: a book closed and opened again at
  // the same place would look alike but fail the comparison.
  auto* book = window.presentation();
  auto* pages = window.reader();
  ASSERT_TRUE(window.pressKey(GDK_KEY_Page_Down));
  window.waitForPages();
  const auto place = pages->model().pagination().currentCharacterOffset();
  // Away from the start, so that a reader put back to the beginning could not pass for one that
  // kept its place.
  ASSERT_GT(place, 0);
  window.press(testsupport::findWidget(*window.root, "desktop.settings"));
  TALVO_WAIT_UNTIL(window.root->presentation().isShowing(BrowserPanel::moreMenu));
  Gtk::Widget* menu = nullptr;
  TALVO_WAIT_UNTIL((menu = window.root->panels().shownPanel(BrowserPanel::moreMenu)) != nullptr && menu->get_mapped());
  // The same book stays open beneath the menu, which lies above it.
  EXPECT_EQ(window.presentation(), book);
  bool menuAboveBook = false;
  // GTK draws siblings in order, a later one above an earlier one, so the menu is over the book if
  // it is found after it.
  for (auto* later = book->get_next_sibling(); later; later = later->get_next_sibling())
    if (later == menu) menuAboveBook = true;
  EXPECT_TRUE(menuAboveBook);

  window.press(testsupport::findWidget(*menu, "desktop.settings.close"));
  TALVO_WAIT_UNTIL(!window.root->presentation().isShowing(BrowserPanel::moreMenu));
  EXPECT_EQ(window.presentation(), book);
  EXPECT_EQ(window.reader(), pages);
  EXPECT_EQ(pages->model().pagination().currentCharacterOffset(), place);
  // The keys go back to the book, not to the page beneath it.
  TALVO_WAIT_UNTIL(window.window->get_focus() == pages);
}

TEST(WindowTextReader, TabStaysInAScreenOpenedOverTheBook) {
  ReaderChromeWindow window;
  window.press(testsupport::findWidget(*window.root, "desktop.settings"));
  Gtk::Widget* menu = nullptr;
  TALVO_WAIT_UNTIL((menu = window.root->panels().shownPanel(BrowserPanel::moreMenu)) != nullptr && menu->get_mapped());
  // Goes two levels in, from the menu to the ad block screen and on to its rule editor, because a
  // text editor at the end of the screen is where Tab could most easily leave it.
  window.press(testsupport::findWidget(*menu, "moreMenu.adBlock"));
  Gtk::Widget* screen = nullptr;
  TALVO_WAIT_UNTIL((screen = window.root->panels().shownPanel(BrowserPanel::adBlock)) != nullptr &&
                   screen->get_mapped());
  ASSERT_NE(window.presentation(), nullptr);
  window.press(testsupport::findWidget(*screen, "ad-block-custom-rules-row"));
  auto* editor = testsupport::findWidget(*screen, "ad-block-custom-rules");
  TALVO_WAIT_UNTIL(editor->get_mapped() && window.window->get_focus() == editor);

  // Past the editor, the last stop, Tab goes round the screen, never into the book beneath it.
  for (const auto direction : {Gtk::DirectionType::TAB_FORWARD, Gtk::DirectionType::TAB_BACKWARD}) {
    for (int step = 0; step < 6; ++step) {
      // Moves the focus as the Tab key does, starting from the window. Six steps each way are
      // checked one by one, so a single step into the book fails the test even if the next one
      // returns.
      window.window->child_focus(direction);
      Gtk::Widget* focus = window.window->get_focus();
      ASSERT_NE(focus, nullptr);
      EXPECT_TRUE(focus->is_ancestor(*screen)) << G_OBJECT_TYPE_NAME(focus->gobj()) << " " << focus->get_name();
    }
  }
}

// The toolbar's Back is the window's: over a book it leaves the book, as the menu's Back and
// Alt+Left do, instead of stepping back in the page beneath.
TEST(WindowTextReader, TheToolbarsBackOverABookLeavesTheBook) {
  ReaderChromeWindow window;
  auto& toolbar = window.root->screens().configurableToolbar();
  // Builds the button's content from the toolbar's current values and actions and runs its tap, so
  // the action tested is the one the toolbar itself would be given.
  const auto content =
      toolbarSlotContent(TalvoToolbarAction::back, toolbar.toolbarValues(), {}, toolbar.toolbarActions(), nullptr);
  ASSERT_TRUE(content.tap);
  content.tap();
  window.waitUntilClosed();
}

// An address typed in the toolbar over a book loads in view: the book closes first.
TEST(WindowTextReader, AnAddressTypedOrOpenedOverABookLeavesTheBookForThePage) {
  testsupport::LoopbackServer server;
  server.handle("/page", testsupport::LoopbackResponse::html("<title>Page</title><p>page</p>"));
  // Typed into the address field, or opened from a sheet over the book (a bookmark, a download's source).
  const std::vector<std::pair<std::string, std::function<void(BrowserRootView&, const std::string&)>>> ways = {
      {"typed",
       [](BrowserRootView& root, const std::string& url) {
         // Goes through the window's commands for focusing and submitting, so the whole path of a
         // typed address is covered and not just the loading at its end.
         root.commands().activate(BrowserWindowCommand::focusAddress);
         root.address().setAddressText(url);
         root.commands().activate(BrowserWindowCommand::submitAddress);
       }},
      {"opened from a sheet",
       [](BrowserRootView& root, const std::string& url) {
         root.address().openURLFromReader(*foundation::URL::parse(url));
       }},
  };
  for (const auto& [name, open] : ways) {
    SCOPED_TRACE(name);
    // A new window with an open book for each way in, since the first one leaves its book closed.
    ReaderChromeWindow window;
    open(*window.root, server.url("/page"));
    window.waitUntilClosed();
    auto* page = window.root->workspace().tabs().selectedPage();
    ASSERT_NE(page, nullptr);
    // The book is closed before the load has finished, so the page's address is waited for instead
    // of being read at once.
    TALVO_WAIT_UNTIL(page->currentURL() && page->currentURL()->string() == server.url("/page"));
    EXPECT_NE(window.root->pageArea().shownPageView(), nullptr);
  }
}

TEST(WindowTextReader, SettingsOverTheBookOffersNoToolThatActsOnTheHiddenPage) {
  ReaderChromeWindow window;
  Gtk::Widget* menu = nullptr;
  // The menu is looked up again at each opening, because the test closes it in between and the
  // earlier widget may not be the one shown next.
  const auto openSettings = [&] {
    window.press(testsupport::findWidget(*window.root, "desktop.settings"));
    TALVO_WAIT_UNTIL((menu = window.root->panels().shownPanel(BrowserPanel::moreMenu)) != nullptr &&
                     menu->get_mapped());
  };
  const char* pageTools[] = {"moreMenu.decreaseFont", "moreMenu.increaseFont", "moreMenu.translate",
                             "moreMenu.screenshot"};
  openSettings();
  for (const auto* name : pageTools) EXPECT_FALSE(testsupport::findWidget(*menu, name)->get_sensitive()) << name;
  // Night mode has a meaning for the book too.
  EXPECT_TRUE(testsupport::findWidget(*menu, "moreMenu.night")->get_sensitive());
  const auto scale = window.root->workspace().siteSettings().font().scale;
  auto& more = window.root->screens().moreMenu();
  // Asks for the commands directly, past the greyed buttons. They have to refuse by themselves,
  // and the scale and the translation panel checked below must be as they were.
  EXPECT_FALSE(more.activate(SelectedTabCommand::textLarger));
  EXPECT_FALSE(more.activate(BrowserScreenCommand::showTranslation));
  EXPECT_EQ(window.root->workspace().siteSettings().font().scale, scale);
  EXPECT_FALSE(window.root->presentation().isShowing(BrowserPanel::translation));

  // With the book closed they act on the page again.
  window.press(testsupport::findWidget(*menu, "desktop.settings.close"));
  TALVO_WAIT_UNTIL(!window.root->presentation().isShowing(BrowserPanel::moreMenu));
  ASSERT_TRUE(window.closeWithWindowCommand());
  window.waitUntilClosed();
  openSettings();
  for (const auto* name : {"moreMenu.decreaseFont", "moreMenu.increaseFont", "moreMenu.translate"})
    EXPECT_TRUE(testsupport::findWidget(*menu, name)->get_sensitive()) << name;
}

// A menu of the menu bar opened and closed (a click on Book, then Escape) leaves the keys on the
// book's pages, not on the bar's item, where Space would open the menu again.
TEST(WindowTextReader, AClosedMenuOfTheMenuBarGivesTheKeysBackToTheBook) {
  ReaderWindow window;
  auto menu = Gio::Menu::create();
  auto book = Gio::Menu::create();
  book->append("Contents", "win.nothing");
  menu->append_submenu("Book", book);
  auto* bar = Gtk::make_managed<Gtk::PopoverMenuBar>(menu);
  // The bar is put into the window before the book opens, so that it is already a possible holder
  // of the focus when the reader takes the keys.
  window.root->prepend(*bar);
  window.open(window.import(writeFile(window.files, "long story.txt", longTextBook())));
  window.waitForPages();
  GtkWidget* item = gtk_widget_get_first_child(GTK_WIDGET(bar->gobj()));
  ASSERT_NE(item, nullptr);
  // The focus counts as the book's when it is on the reader itself or on a widget inside it.
  const auto keysOnBook = [&] {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window.window->gobj()));
    return focus && (focus == GTK_WIDGET(window.reader()->gobj()) ||
                     gtk_widget_is_ancestor(focus, GTK_WIDGET(window.reader()->gobj())));
  };
  TALVO_WAIT_UNTIL(keysOnBook());
  // Twice, because giving the keys back must work for a later opening too and not only for the
  // first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Opened: the menu has the keys; closed, GTK leaves them on the item.
    g_signal_emit_by_name(item, "activate");
    GtkWidget* popover = nullptr;
    // The popover is a child of the bar's item, and the item may have other children, so it is
    // picked out by its type.
    for (GtkWidget* child = gtk_widget_get_first_child(item); child; child = gtk_widget_get_next_sibling(child))
      if (GTK_IS_POPOVER(child)) popover = child;
    ASSERT_NE(popover, nullptr);
    TALVO_WAIT_UNTIL(gtk_widget_get_mapped(popover));
    gtk_popover_popdown(GTK_POPOVER(popover));
    // Puts the focus on the item by hand, the state a closed menu leaves behind. The test then
    // waits for the window to move it to the book without any further key.
    gtk_widget_grab_focus(item);
    TALVO_WAIT_UNTIL(!gtk_widget_get_mapped(popover) && keysOnBook());
  }
}
