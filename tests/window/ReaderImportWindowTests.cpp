// Books coming into a window as a person brings them: Import Book's chooser
// (answered through its response), files handed to the program, the import
// method sheet's rows, and the reader windows of the tab overview.
#include <gtest/gtest.h>

#include "../reader/EPUBBookFiles.h"
#include "language/AppLanguage.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "reader/library/views/ReaderHomeImportMethodSheet.h"
#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "tabs/WindowOverviewModels.h"
#include "window/BrowserScreens.h"
#include "window/BrowserWindowTitle.h"

namespace {

namespace fs = std::filesystem;

// The tag changes the text and nothing else. Titles in these tests come from the file name:
// "Notes.TXT" holds a book "called notes" and is expected as "Notes".
std::string textBook(const std::string& tag) { return "Chapter 1\nA text book called " + tag + ".\n"; }

// The temporary home comes before the window, whose shelf lives in it.
struct TemporaryHome {
  testsupport::TempTalvoHome home;
};

// The order of the bases is a rule: C++ builds them left to right and destroys them in reverse, so
// the temporary home is there before the window opens its shelf and outlives it. The folder below
// is a member, so it is made after the window and goes before it.
struct ImportWindow : TemporaryHome, testsupport::ShownRootView {
  ImportWindow() : testsupport::ShownRootView("reader-import-scene") {}

  ReaderLibraryStore& library() { return root->readerLibrary(); }
  BrowserReaderImport& import() { return root->screens().readerImport(); }
  const std::optional<ReaderPresentationRequest>& reader() { return root->readerSession().presentation(); }
  // False while no book is shown, since the optional is tested before it is read; that lets a wait
  // poll this from before the reader opens.
  bool showsReaderOf(const std::string& title) { return reader() && reader()->presentation.title == title; }

  // GTK gives the caller its own reference to the list, so it is dropped once the files are
  // counted. No list counts as 0.
  static guint chosenCount(GtkFileChooserNative* chooser) {
    GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
    const guint count = files ? g_list_model_get_n_items(files) : 0;
    if (files) g_object_unref(files);
    return count;
  }
  // Answers the chooser that is up, as the desktop's dialog would.
  void answerChooser(const std::optional<fs::path>& file) {
    TALVO_WAIT_UNTIL(import().picker().shown() != nullptr);
    GtkFileChooserNative* chooser = import().picker().shown();
    // A failed ASSERT leaves this helper and not the test that called it, so the test goes on to
    // its own checks.
    ASSERT_NE(chooser, nullptr);
    // The chooser's filter list shows the filter by its name.
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    ASSERT_NE(filter, nullptr);
    const char* filterName = gtk_file_filter_get_name(filter);
    EXPECT_TRUE(filterName && *filterName);
    // With a file the answer is an accept, and it must wait for the selection: GTK takes the file
    // in later, and an accept sent before that would find 0 files chosen. Without a file nothing
    // is selected and the answer is a cancel.
    if (file) {
      GFile* chosen = g_file_new_for_path(file->c_str());
      gtk_file_chooser_set_file(GTK_FILE_CHOOSER(chooser), chosen, nullptr);
      g_object_unref(chosen);
      // The dialog selects the file once it has listed the folder.
      TALVO_WAIT_UNTIL(chosenCount(chooser) == 1);
    }
    // Emitting a signal runs its handlers before the call returns, so whatever the window does at
    // once on the answer is done when this helper ends. The progress test relies on that and looks
    // for the card without a wait.
    g_signal_emit_by_name(chooser, "response", file ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  }
  Gtk::Widget* sheet() { return root->panels().shownPanel(BrowserPanel::readerImportSheet); }
  reader::TextReaderView* textReader() {
    auto* shown = root->screens().readerCover().shownView();
    return shown ? shown->textReader() : nullptr;
  }
  void click(const std::string& name) {
    Gtk::Widget* shown = nullptr;
    // The sheet is looked up afresh on each poll because it may come late or be replaced, and the
    // && keeps findWidget from a null sheet. The lookup is repeated after the wait to get the
    // control itself.
    TALVO_WAIT_UNTIL((shown = sheet()) && testsupport::findWidget(*shown, name));
    auto* control = shown ? testsupport::findWidget(*shown, name) : nullptr;
    ASSERT_NE(control, nullptr) << name;
    // The signal goes straight to the button's handlers, with no pointer, focus or layout
    // involved.
    g_signal_emit_by_name(control->gobj(), "clicked");
  }

  testsupport::TempFolder folder;
};

} // namespace

TEST(ReaderImportWindow, ImportBookChoosesImportsAndOpensAndACancelShowsNothing) {
  ImportWindow window;
  ASSERT_TRUE(window.root->commands().isEnabled(BrowserWindowCommand::importBook)) << "Import Book is enabled";

  window.root->commands().activate(BrowserWindowCommand::importBook);
  window.answerChooser(std::nullopt);
  // That something does not happen cannot be waited for as a condition, so the loop runs for a
  // while to let a stray import or error show itself.
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(window.library().books().empty());
  EXPECT_FALSE(window.reader());
  EXPECT_FALSE(window.root->readerSession().importError()) << "a cancel is silent";
  EXPECT_FALSE(window.root->presentation().isImportingDesktopReaderBook);

  // Both titles are the file name without its ending: an ending in capitals is taken too, and the
  // zip is named after "tales.zip", not the "t.txt" inside. The two tuples must have the same
  // type, or the braced list would not compile.
  for (const auto& [name, bytes, title] :
       {std::tuple{"Notes.TXT", textBook("notes"), "Notes"},
        std::tuple{"tales.zip", epubbook::zipBytes({{"t.txt", "Zipped text."}}), "tales"}}) {
    window.root->commands().activate(BrowserWindowCommand::importBook);
    window.answerChooser(window.folder.write(name, bytes));
    TALVO_WAIT_UNTIL(window.showsReaderOf(title));
    ASSERT_TRUE(window.reader());
    // The newest book is expected at the front of the shelf. In the second round the shelf holds
    // two books, so this also tells the zip's book from the text before it.
    EXPECT_EQ(window.reader()->presentation.bookID, window.library().books().front().id);
    EXPECT_TRUE(window.library().books().front().windowOpenedAt);
  }

  // A file the reader cannot open reaches the import alert.
  window.root->commands().activate(BrowserWindowCommand::importBook);
  window.answerChooser(window.folder.write("empty.zip", epubbook::zipBytes({{"cover.png", "png"}})));
  TALVO_WAIT_UNTIL(window.root->readerSession().importError().has_value());
  // Still the 2 books of the loop: the failed file left no entry behind.
  EXPECT_EQ(window.library().books().size(), 2u);
}

TEST(ReaderImportWindow, AnImportShowsItsProgressUntilTheReaderComesAndASecondClickMeanwhileStartsNothing) {
  ImportWindow window;
  // Looked up again at each call, because the card comes and goes during the test and a kept
  // pointer could dangle.
  auto progress = [&] { return testsupport::findWidget(*window.root, "reader.importProgress"); };
  EXPECT_EQ(progress(), nullptr);
  window.root->commands().activate(BrowserWindowCommand::importBook);
  window.answerChooser(window.folder.write("Progress.txt", textBook("progress")));
  ASSERT_NE(progress(), nullptr) << "from the moment the chooser closes";
  EXPECT_TRUE(window.import().isImporting());

  // Import Book again while the book comes in: no second chooser, no second import.
  window.root->commands().activate(BrowserWindowCommand::importBook);
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(window.import().picker().shown(), nullptr);

  TALVO_WAIT_UNTIL(window.showsReaderOf("Progress"));
  EXPECT_FALSE(window.import().isImporting());
  // The reader can be up while work is still queued, so the queue is emptied before the card is
  // expected to be gone.
  EXPECT_TRUE(testsupport::runQueuedWork());
  EXPECT_EQ(progress(), nullptr);
  EXPECT_EQ(window.library().books().size(), 1u);

  // A failed import takes its card away too.
  window.root->commands().activate(BrowserWindowCommand::importBook);
  window.answerChooser(window.folder.write("empty.zip", epubbook::zipBytes({{"cover.png", "png"}})));
  // Checked while the import still runs, so that the false after the error shows a change and not
  // a flag that was never set.
  EXPECT_TRUE(window.import().isImporting());
  TALVO_WAIT_UNTIL(window.root->readerSession().importError().has_value());
  EXPECT_FALSE(window.import().isImporting());
}

TEST(ReaderImportWindow, TwoFilesHandedOverAtOnceAreBothImportedAndOnlyTheSecondOpens) {
  ImportWindow window;
  const auto first = window.folder.write("first.txt", textBook("first"));
  const auto second = window.folder.write("second.txt", textBook("second"));
  window.queue.append(*foundation::URL::parse(g_filename_to_uri(first.c_str(), nullptr, nullptr)));
  window.queue.append(*foundation::URL::parse(g_filename_to_uri(second.c_str(), nullptr, nullptr)));
  // One signal for two queued files: the window has to take everything in the queue, not one file
  // per signal.
  window.appended.emit();
  TALVO_WAIT_UNTIL(window.library().books().size() == 2 && window.showsReaderOf("second"));
  // Time for the first book to open late over the second, which the checks below would then catch.
  testsupport::spinFor(std::chrono::milliseconds(200));
  ASSERT_TRUE(window.reader());
  EXPECT_EQ(window.reader()->presentation.title, "second");
  const auto open = window.library().booksWithOpenWindows();
  ASSERT_EQ(open.size(), 1u) << "the first book was imported but not opened";
  EXPECT_EQ(open[0].title, "second");
}

// Handed over while another book is shown, as a file manager does: the title bar names the book shown.
TEST(ReaderImportWindow, TheWindowTitleFollowsABookOpenedOverAnother) {
  ImportWindow window;
  const auto program = AppLanguage::localized("app.name");
  auto* gtkWindow = dynamic_cast<Gtk::Window*>(window.root->get_root());
  ASSERT_NE(gtkWindow, nullptr);
  // "Harbour" comes twice on purpose: the third round hands over the same name and text as the
  // first, and the title has to change back from "Lighthouse".
  for (const std::string name : {"Harbour", "Lighthouse", "Harbour"}) {
    const auto file = window.folder.write(name + ".txt", textBook(name));
    window.queue.append(*foundation::URL::parse(g_filename_to_uri(file.c_str(), nullptr, nullptr)));
    window.appended.emit();
    TALVO_WAIT_UNTIL(window.showsReaderOf(name));
    // A wait of its own, as the title may follow a moment after the reader. The raw bytes are
    // compared because ustring's own == goes by the locale's collation, which may pass over
    // invisible characters.
    TALVO_WAIT_UNTIL(gtkWindow->get_title().raw() == bookWindowTitle(name, program));
  }
  // A right-to-left title keeps its direction apart: the separator and the program's name stay after it.
  const std::string hebrew = "\u05E1\u05E4\u05E8";
  const auto file = window.folder.write(hebrew + ".txt", textBook(hebrew));
  window.queue.append(*foundation::URL::parse(g_filename_to_uri(file.c_str(), nullptr, nullptr)));
  window.appended.emit();
  TALVO_WAIT_UNTIL(window.showsReaderOf(hebrew));
  // The expected title in order: a left-to-right mark that sets the direction of the whole line,
  // an isolate opened around the name (U+2068) and closed after it (U+2069), then the dash and the
  // program's name.
  TALVO_WAIT_UNTIL(gtkWindow->get_title().raw() == "\u200E\u2068" + hebrew + "\u2069 \u2014 " + program);
}

TEST(ReaderImportWindow, WithABookOpenTheWindowNamesItAndItsControlsLeaveItFirst) {
  ImportWindow window;
  const auto program = AppLanguage::localized("app.name");
  auto* gtkWindow = dynamic_cast<Gtk::Window*>(window.root->get_root());
  ASSERT_NE(gtkWindow, nullptr);
  const auto openBook = [&] {
    const auto file = window.folder.write("Harbour.txt", textBook("harbour"));
    window.queue.append(*foundation::URL::parse(g_filename_to_uri(file.c_str(), nullptr, nullptr)));
    window.appended.emit();
    TALVO_WAIT_UNTIL(window.showsReaderOf("Harbour"));
  };
  openBook();
  EXPECT_EQ(gtkWindow->get_title().raw(), bookWindowTitle("Harbour", program));

  // Each button has its own sign that its work is done, which the loop waits for before it checks
  // the panel.
  struct Case {
    const char* button;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"desktop.back", [&] { return !window.reader(); }},
      {"desktop.bookshelf",
       [&] { return !window.reader() && window.root->presentation().isShowing(BrowserPanel::homeBookshelf); }},
      {"desktop.newTab", [&] { return !window.reader(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // The first case uses the book opened above. Each case ends with the book left, so the next
    // one has to open it again.
    if (!window.reader()) openBook();
    auto* button = testsupport::findWidget(*window.root, c.button);
    ASSERT_NE(button, nullptr);
    // An emitted "clicked" would reach the handlers of a greyed-out button too, so the test waits
    // until a person could press it.
    TALVO_WAIT_UNTIL(button->is_sensitive());
    g_signal_emit_by_name(button->gobj(), "clicked");
    TALVO_WAIT_UNTIL(c.done());
    EXPECT_FALSE(window.root->presentation().isShowing(BrowserPanel::readerPresentation));
  }
  // The new tab on the home page is named in the language shown.
  TALVO_WAIT_UNTIL(gtkWindow->get_title().raw() ==
                   browserWindowTitle(AppLanguage::localized("tabs.newTitle"), program));
}

TEST(ReaderImportWindow, ImportSheetRowsCloseItAndGoOn) {
  ImportWindow window;
  window.import().showReaderImportSheet();
  TALVO_WAIT_UNTIL(window.sheet() != nullptr);
  auto* sheet = dynamic_cast<ReaderHomeImportMethodSheet*>(window.sheet());
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->isDownloadsVariant());
  EXPECT_EQ(sheet->rows().size(), 2u);
  EXPECT_EQ(sheet->listMaximumHeight(), 150);
  ASSERT_NE(testsupport::findWidget(*sheet, "reader.homeImport.sheet"), nullptr);

  // Local import: the sheet goes, the chooser comes.
  window.click("reader.homeImport.local");
  // No wait here: the sheet has to be marked closed by the time the click's handlers return,
  // before the chooser is answered.
  EXPECT_FALSE(window.root->presentation().isShowing(BrowserPanel::readerImportSheet));
  window.answerChooser(window.folder.write("from sheet.txt", textBook("sheet")));
  TALVO_WAIT_UNTIL(window.showsReaderOf("from sheet"));

  // Wi-Fi: the sheet goes and the transfer sheet's place is taken.
  window.import().showReaderImportSheet();
  window.click("reader.homeImport.wifi");
  EXPECT_FALSE(window.root->presentation().isShowing(BrowserPanel::readerImportSheet));
  EXPECT_TRUE(window.root->presentation().isShowing(BrowserPanel::wifiTransfer));
  window.import().closeReaderImportPanels();
  EXPECT_FALSE(window.root->presentation().isShowing(BrowserPanel::wifiTransfer));

  // Cancel closes it.
  window.import().showReaderImportSheet();
  window.click("reader.homeImport.cancel");
  TALVO_WAIT_UNTIL(window.sheet() == nullptr);
  EXPECT_FALSE(window.root->presentation().isShowing(BrowserPanel::readerImportSheet));
}

TEST(ReaderImportWindow, TabOverviewListsReaderWindowsAndClosesThem) {
  ImportWindow window;
  std::optional<std::int64_t> coverOfFirst;
  for (const char* name : {"one", "two"}) {
    window.import().openIncomingFile(window.folder.write(std::string(name) + ".txt", textBook(name)));
    TALVO_WAIT_UNTIL(window.showsReaderOf(name));
    // Taken in the first round alone, when "one" is the single book on the shelf, so the later
    // comparison shows whether a second book changed it.
    if (!coverOfFirst) coverOfFirst = window.import().readerCoverIndex(window.library().books().front().id);
  }
  auto windows = window.import().readerWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].title, "two") << "newest first";
  // The ids are kept by value, since selecting and closing below change the order and length of
  // the list.
  const auto one = windows[1].id, two = windows[0].id;
  // A book keeps its generated cover when others come: it is the book's own.
  EXPECT_EQ(window.import().readerCoverIndex(one), coverOfFirst);
  // The expected index is worked out from the book's id alone, so neither its place on the shelf
  // nor the number of books can enter into it.
  EXPECT_EQ(window.import().readerCoverIndex(two), readerBookCoverIndex(two));

  // Reopening one brings it to the front and resumes its entry.
  ASSERT_TRUE(window.import().selectReader(one));
  ASSERT_TRUE(window.reader());
  EXPECT_TRUE(window.reader()->resumesArchiveEntry);
  EXPECT_EQ(window.import().readerWindows()[0].id, one);
  // An id that no book has is refused with false.
  EXPECT_FALSE(window.import().selectReader(foundation::UUID::random()));

  // Closing the one not shown leaves the reader; closing the shown one closes it.
  window.import().closeReader(two);
  ASSERT_TRUE(window.reader());
  EXPECT_EQ(window.import().readerWindows().size(), 1u);
  window.import().closeReader(one);
  EXPECT_FALSE(window.reader());
  EXPECT_TRUE(window.import().readerWindows().empty());

  // Closing all: every reader window of the shelf.
  window.import().selectReader(one);
  window.import().selectReader(two);
  ASSERT_TRUE(window.import().closeAllReaderWindows());
  EXPECT_FALSE(window.reader());
  EXPECT_TRUE(window.library().booksWithOpenWindows().empty());
}

TEST(ReaderImportWindow, ADownloadedBookImportsUnderItsFileNameAndOpensAfterTheSheetWent) {
  ImportWindow window;
  // A library sheet is put up first, so that there is something for the import to close.
  window.root->screens().librarySheet().showBookmarks();
  TALVO_WAIT_UNTIL(window.root->collectionPresentation().has_value());
  // The download's file on disk may have any name; the record's name gives the title.
  const auto file = window.folder.write("download-1.txt", textBook("report"));
  // Three names are in play: "download-1" on disk, "report" in the text and "Report 2024.txt" from
  // the record. The last one has to win, without its ending.
  window.import().importDownloadFile(file, "Report 2024.txt");
  EXPECT_FALSE(window.root->collectionPresentation().has_value()) << "the sheet closes first";
  TALVO_WAIT_UNTIL(window.showsReaderOf("Report 2024"));
  ASSERT_EQ(window.library().books().size(), 1u);
  EXPECT_EQ(window.library().books()[0].format, ReaderBookFormat::text);
}

TEST(ReaderImportWindow, ALongTextOpensAtItsFirstPageAndItsChaptersCompleteWhileItIsRead) {
  ImportWindow window;
  // Long enough that the chapters are found in several passes after the book is open.
  constexpr int chapterCount = 400;
  std::string text = "Preface line of the long book.\n";
  const std::string paragraph(2000, 'w');
  // Each chapter adds a little over 2,000 characters, about 807,000 in all. The number is repeated
  // after the paragraph, so no two chapters have the same body.
  for (int chapter = 1; chapter <= chapterCount; ++chapter)
    text += "\nChapter " + std::to_string(chapter) + "\n" + paragraph + " " + std::to_string(chapter) + "\n";
  window.import().openIncomingFile(window.folder.write("Long Book.txt", text));
  EXPECT_NE(testsupport::findWidget(*window.root, "reader.importProgress"), nullptr);

  // The order matters: the view is null until the reader is up, and the && stops there before its
  // model or pages are asked for.
  TALVO_WAIT_UNTIL(window.textReader() && window.textReader()->model().pagination().paginationReady() &&
                   !window.textReader()->pageArea().pageViews().empty());
  auto& model = window.textReader()->model();
  ASSERT_TRUE(model.loading().document());
  EXPECT_EQ(model.loading().document()->title, "Long Book");
  EXPECT_EQ(model.pagination().currentChunkIndex(), 0);
  EXPECT_TRUE(model.loading().document()->chunks[0].starts_with("Preface line of the long book."))
      << model.loading().document()->chunks[0];
  EXPECT_EQ(testsupport::findWidget(*window.root, "reader.importProgress"), nullptr);

  // The document is fetched anew at each poll, so the wait does not depend on the object seen when
  // the book opened.
  TALVO_WAIT_UNTIL(model.loading().document()->isComplete);
  const auto& chapters = model.loading().document()->chapters;
  // 400 chapters and the preface make 401. A heading lost or counted twice where two passes meet
  // would change the sum.
  ASSERT_EQ(chapters.size(), chapterCount + 1u) << "the preface, then every chapter once";
  for (int chapter = 1; chapter <= chapterCount; ++chapter) {
    // The preface has index 0, so the chapter number is the index as it stands: chapters[1] is
    // "Chapter 1" and chapters[400] the last.
    const auto& found = chapters[static_cast<std::size_t>(chapter)];
    EXPECT_EQ(found.title, "Chapter " + std::to_string(chapter));
    const auto& chunk = model.loading().document()->chunks[static_cast<std::size_t>(found.chunkIndex)];
    // The line break after the number is part of the check: without it a chunk starting "Chapter
    // 10" would pass for chapter 1.
    EXPECT_TRUE(chunk.starts_with("Chapter " + std::to_string(chapter) + "\n")) << chunk.substr(0, 40);
  }
}
