// EPUB books from the window, as a person makes them: a loopback article
// with an image becomes a new book through the sheet, the form and the save
// dialog; a second page is appended to it from the recent list; epubcheck
// accepts both. Failures reach the window's alerts.
#include "window/BrowserRootView.h"

#include "export/epub/TalvoEPUBImageLoader.h"
#include "export/epub/TalvoEPUBRequests.h"
#include "export/epub/TalvoEPUBWriter.h"
#include "export/epub/views/TalvoEPUBAppendView.h"
#include "export/epub/views/TalvoEPUBExportView.h"
#include "export/epub/views/TalvoEPUBOperationView.h"
#include "language/AppLanguage.h"
#include "language/CountMessage.h"
#include "language/StoreNoticeText.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/RefusingDisk.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedWidget;
namespace fs = std::filesystem;

// A page capture, its images and the book under a loaded machine.
constexpr std::chrono::seconds slowFlow{90};

// Builds a page with enough text to be captured as an article and one image. The script sets a
// session cookie, by which a test can tell whether the book's own image fetch carries the page's
// cookies.
std::string article(const std::string& title, const std::string& image) {
  return "<html><head><title>" + title + "</title></head><body><article><h1>" + title +
         "</h1><p>The first paragraph of a long enough story to read.</p><p>A second paragraph follows.</p>"
         "<img src=\"" +
         image +
         "\" alt=\"A photo\"><p>The end.</p></article>"
         "<script>document.cookie = 'session=abc; path=/';</script></body></html>";
}

// The order of the members matters: home comes first and is destroyed last, so the library's
// folder is there for as long as the window. The queue and the signal are bound into the root view
// and therefore stand before it.
struct ShownWindow {
  testsupport::TempTalvoHome home; // each window starts with an empty library
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  ShownWindow() {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 760);
    // The identifier is on the window before the root view joins it. GLib owns the duplicated
    // string and frees it with g_free when the window goes.
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup("epub-scene"),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window->set_child(*root);
    window->present();
  }
  ~ShownWindow() {
    // The root view belongs to this struct and not to the window, so it is taken out first, then
    // destroyed, and the window goes last.
    window->unset_child();
    root.reset();
    window.reset();
  }
  // The expected title is part of the wait because the exports take their default book and chapter
  // names from it.
  void load(const std::string& address, const std::string& title) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    TALVO_WAIT_UNTIL(root->workspace().tabs().selectedPage() && root->workspace().tabs().selectedPage()->currentURL() &&
                     root->workspace().tabs().selectedPage()->currentURL()->string() == address &&
                     !root->workspace().tabs().selectedPage()->isLoading() &&
                     root->workspace().tabs().selectedTab()->title == title);
  }
  Gtk::Widget* panel(BrowserPanel which) { return root->panels().shownPanel(which); }
  // Panels may appear some turns of the main loop after the request, so this waits for the panel
  // and the control together. The assignment inside the condition leaves the panel found last in
  // shown.
  void click(BrowserPanel which, const std::string& name) {
    Gtk::Widget* shown = nullptr;
    TALVO_WAIT_UNTIL((shown = panel(which)) && testsupport::findWidget(*shown, name));
    auto* control = testsupport::findWidget(*shown, name);
    ASSERT_NE(control, nullptr) << name;
    // Checked because the emitted signal would run the handlers of a disabled control too.
    ASSERT_TRUE(control->get_sensitive()) << name;
    g_signal_emit_by_name(control->gobj(), "clicked");
  }
};

// Stands in for the save dialog: keeps the proposed name and answers later,
// as the dialog does, with whatever the test gives.
struct SaveLocationAnswers {
  // A pending callback means that the export has made the book and is waiting for a place to put
  // it. Tests wait for that and then call answer().
  std::optional<std::string> proposedName;
  std::function<void(EPUBSaveLocationDialog::Answer)> pending;

  EPUBSaveLocationDialog::Chooser chooser() {
    return [this](const std::string& name, std::function<void(EPUBSaveLocationDialog::Answer)> answered) {
      proposedName = name;
      pending = std::move(answered);
    };
  }
  void answer(EPUBSaveLocationDialog::Answer answer) {
    ASSERT_TRUE(pending);
    // Empties pending before the callback runs. A later wait on pending then sees a new request
    // and not the one answered here, which the test with several answers in one window relies on.
    std::exchange(pending, {})(std::move(answer));
  }
};

// Finds a visible message dialog by its widget name among the program's toplevels; null when there
// is none. Alerts are windows of their own, so a search through the root view's children would
// miss them.
GtkWindow* alertNamed(const char* name) {
  GListModel* toplevels = gtk_window_get_toplevels();
  GtkWindow* found = nullptr;
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_name(GTK_WIDGET(window)) == std::string(name) &&
        gtk_widget_get_visible(GTK_WIDGET(window)))
      found = window;
    // The list model hands out a new reference for each item, which is dropped here. The returned
    // pointer is borrowed and good while the alert is open.
    g_object_unref(window);
  }
  return found;
}

// Returns 0 when the checker accepts the book. The path is quoted because the tests save under a
// name with a space.
int epubcheck(const fs::path& book) {
  return std::system(("java -jar /usr/share/java/epubcheck.jar --quiet '" + book.string() + "' >&2").c_str());
}

} // namespace

TEST(EPUBExportWindow, NewBookThenAnAppendedChapter) {
  LoopbackServer server;
  std::vector<std::optional<std::string>> imageCookies, imageReferers;
  // Makes a handler that notes the cookie and referer of each image request. The format is
  // captured by value because the parameter is gone when the handler runs; the lists are captured
  // by reference and live as long as the test.
  auto photo = [&](const std::string& format) {
    return [&, format](const testsupport::LoopbackRequest& request) {
      imageCookies.push_back(request.header("Cookie"));
      imageReferers.push_back(request.header("Referer"));
      auto response = LoopbackResponse::png(testsupport::plainImage(4, 3, 0x884422ff, format.c_str()));
      // The helper answers as PNG, so the type is set again to match the bytes for the JPEG case.
      response.contentType = format == "png" ? "image/png" : "image/jpeg";
      return response;
    };
  };
  server.handle("/article", LoopbackResponse::html(article("Loopback article", "/photo.png")));
  server.handle("/second", LoopbackResponse::html(article("Second page", "/photo2.jpg")));
  server.handle("/photo.png", photo("png"));
  server.handle("/photo2.jpg", photo("jpeg"));
  testsupport::TempFolder downloads;

  ShownWindow shown;
  auto& epub = shown.root->screens().epubExport();
  auto& session = shown.root->readerSession();
  SaveLocationAnswers saveAs;
  epub.setSaveLocationChooser(saveAs.chooser());
  std::vector<std::string> toasts;
  // The signal also comes when a toast goes away, so a toast is noted only if there is one.
  shown.root->notices().confirmationToastChanged.connect([&] {
    if (const auto& toast = shown.root->notices().confirmationToast()) toasts.push_back(toast->messageKey);
  });
  shown.load(server.url("/article"), "Loopback article");
  shown.root->performPageTool(DesktopPageTool::exportEPUB);
  ASSERT_TRUE(epub.operationRequest());
  shown.click(BrowserPanel::epubOperation, "epub.operation.new");
  auto* form = dynamic_cast<TalvoEPUBExportView*>(shown.panel(BrowserPanel::epubExport));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(namedWidget<Gtk::Entry>(*form, "epub.export.bookName").get_text(), "Loopback article");
  namedWidget<Gtk::Entry>(*form, "epub.export.bookName").set_text("My: loopback/book");
  // The page has fetched the image for itself by now. Counting here lets the test tell the book's
  // own request from the page's.
  const size_t pageImageRequests = imageCookies.size();
  shown.click(BrowserPanel::epubExport, "epub.export.save");
  // Waits for success or an error, here and below, so that a failure ends the wait at once and is
  // printed by the next line.
  TALVO_WAIT_UNTIL(saveAs.pending || epub.epubExportError(), slowFlow);
  // The message after << is evaluated only when the assertion fails, so the empty optional is not
  // dereferenced on success.
  ASSERT_FALSE(epub.epubExportError()) << *epub.epubExportError();
  // The colon and the slash cannot stay in a file name and become "-", which turns "My:
  // loopback/book" into "My- loopback-book". The title inside the library keeps the characters as
  // typed.
  EXPECT_EQ(saveAs.proposedName, "My- loopback-book.epub");
  EXPECT_TRUE(shown.root->presentation().isShowingEPUBFileExporter);
  // The flag that the dialog is open falls within the answer, while writing and importing go on;
  // the reader's presentation marks their end.
  saveAs.answer(std::optional<fs::path>{downloads.path() / "My- loopback-book.epub"});
  EXPECT_FALSE(shown.root->presentation().isShowingEPUBFileExporter);
  TALVO_WAIT_UNTIL(session.presentation().has_value() || session.importError() || epub.epubExportError(), slowFlow);
  ASSERT_FALSE(epub.epubExportError()) << *epub.epubExportError();
  ASSERT_FALSE(session.importError()) << *session.importError();

  const fs::path saved = downloads.path() / "My- loopback-book.epub";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(epubcheck(saved), 0);
  ASSERT_EQ(shown.root->readerLibrary().books().size(), 1u);
  // A copy, since the library's list changes while the id and title are used through the rest of
  // the test.
  const ReaderBook book = shown.root->readerLibrary().books().front();
  EXPECT_EQ(book.title, "My: loopback/book");
  EXPECT_EQ(session.presentation()->presentation.bookID, book.id);
  EXPECT_NE(shown.panel(BrowserPanel::readerPresentation), nullptr);
  // The book's own fetch of the image, after the page's.
  ASSERT_EQ(imageCookies.size(), pageImageRequests + 1);
  // The image server must see the page's session, or pictures that need a login would be missing
  // from the book.
  EXPECT_EQ(imageCookies.back(), "session=abc");
  EXPECT_EQ(imageReferers.back(), server.url("/article"));
  const auto first = TalvoEPUBWriter::readArchiveEntries(runtime::readWholeFile(saved).value()).value();
  EXPECT_TRUE(first.contains("EPUB/images/chapter1-image1.png"));
  // The opened book has the keys, and Escape (after the first-use guide's own) leaves it.
  Gtk::Widget* reader = nullptr;
  TALVO_WAIT_UNTIL((reader = testsupport::findWidget(*shown.panel(BrowserPanel::readerPresentation), "reader.text")) &&
                       reader->get_mapped(),
                   slowFlow);
  // The focus may be on a widget inside the reader, so descendants count as well.
  const auto keysInReader = [&] {
    auto* focus = gtk_root_get_focus(GTK_ROOT(shown.window->gobj()));
    return focus && (focus == reader->gobj() || gtk_widget_is_ancestor(focus, reader->gobj()));
  };
  TALVO_WAIT_UNTIL(keysInReader());
  auto& readerView = dynamic_cast<reader::TextReaderView&>(*reader);
  // The guide covers the text on first use and takes the first Escape for itself. Without this
  // step the Escape below would close the guide and leave the reader open.
  if (readerView.model().overlays().panel() == TalvoReaderPanel::guide) {
    ASSERT_TRUE(pressKeyOn(readerView, GDK_KEY_Escape));
  }
  ASSERT_TRUE(pressKeyOn(readerView, GDK_KEY_Escape));
  TALVO_WAIT_UNTIL(!session.presentation() && !shown.panel(BrowserPanel::readerPresentation));

  // The second page goes into the same book from the sheet's recent list.
  shown.load(server.url("/second"), "Second page");
  shown.root->performPageTool(DesktopPageTool::exportEPUB);
  shown.click(BrowserPanel::epubOperation, "epub.operation.recent." + book.id.uuidString());
  auto* appendForm = dynamic_cast<TalvoEPUBAppendView*>(shown.panel(BrowserPanel::epubAppend));
  ASSERT_NE(appendForm, nullptr);
  EXPECT_EQ(namedWidget<Gtk::Label>(*appendForm, "epub.append.book").get_text(), "My: loopback/book");
  // The page's title is proposed as the chapter name and is left unchanged, so the table of
  // contents must list it further down.
  EXPECT_EQ(namedWidget<Gtk::Entry>(*appendForm, "epub.append.chapterName").get_text(), "Second page");
  shown.click(BrowserPanel::epubAppend, "epub.append.confirm");
  // The export is under way as soon as the click returns. Without that, the wait for its end could
  // pass before it began.
  EXPECT_TRUE(epub.isExportingEPUB());
  TALVO_WAIT_UNTIL(!epub.isExportingEPUB(), slowFlow);
  ASSERT_FALSE(epub.epubExportError()) << *epub.epubExportError();
  // Appending writes to the library's own file, which is a different one from the file saved
  // outside.
  const fs::path stored = shown.root->readerLibrary().fileURL(book).value();
  const auto entries = TalvoEPUBWriter::readArchiveEntries(runtime::readWholeFile(stored).value()).value();
  EXPECT_TRUE(entries.contains("EPUB/chapter2.xhtml"));
  // The number in the image's name follows the chapter and the ending follows the image type.
  EXPECT_TRUE(entries.contains("EPUB/images/chapter2-image1.jpg"));
  EXPECT_NE(entries.at("EPUB/nav.xhtml").find(">Second page</a>"), std::string::npos);
  EXPECT_EQ(epubcheck(stored), 0);
  EXPECT_TRUE(session.presentation());
  // The file the person saved outside the library has the chapter too.
  EXPECT_EQ(runtime::readWholeFile(saved).value(), runtime::readWholeFile(stored).value());
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back(), "epub.saved");
  // Closes the reader that the append opened, so that the next round starts from the page.
  session.closeReader();

  // Once the person changed that file, a further chapter leaves it alone and says so.
  ASSERT_TRUE(runtime::writeFileAtomically(saved, "my own edit"));
  shown.load(server.url("/article"), "Loopback article");
  shown.root->performPageTool(DesktopPageTool::exportEPUB);
  shown.click(BrowserPanel::epubOperation, "epub.operation.recent." + book.id.uuidString());
  shown.click(BrowserPanel::epubAppend, "epub.append.confirm");
  TALVO_WAIT_UNTIL(!epub.isExportingEPUB(), slowFlow);
  ASSERT_FALSE(epub.epubExportError()) << *epub.epubExportError();
  // The chapter still goes into the library's book; it is the outside copy alone that is left out.
  const auto third = TalvoEPUBWriter::readArchiveEntries(runtime::readWholeFile(stored).value()).value();
  EXPECT_TRUE(third.contains("EPUB/chapter3.xhtml"));
  EXPECT_EQ(runtime::readWholeFile(saved).value(), "my own edit");
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back(), "epub.savedCopyKept");

  // A copy the system refuses to write (a full disk): the chapter is in the library, and the copy's
  // failure is said with its cause instead of "saved".
  testsupport::RefusingDisk disk;
  // Needs a disk that can be made to refuse writes. Where there is none the test ends here, with
  // the parts above already checked.
  if (!disk.available()) return;
  const fs::path copy = disk.path() / "copy.epub";
  // The copy must equal the library's file, or it would count as edited and be skipped before a
  // write is tried.
  ASSERT_TRUE(runtime::copyFileAtomically(stored, copy));
  auto& defaults = runtime::UserDefaults::standard();
  auto copies = EPUBSavedCopies::parse(defaults.stringValue(EPUBSavedCopies::defaultsKey));
  // Takes the place of the edited file as this book's saved copy, so that the next append writes
  // to the small disk.
  copies[book.id] = copy;
  defaults.setString(EPUBSavedCopies::defaultsKey, EPUBSavedCopies::format(copies));
  const auto copyBefore = runtime::readWholeFile(copy).value();
  // Filled after the copy is in place, as the copy itself needs the room.
  disk.fill();
  // Forgets the earlier toasts, so that the check for none below speaks of this append.
  toasts.clear();
  shown.load(server.url("/second"), "Second page");
  shown.root->performPageTool(DesktopPageTool::exportEPUB);
  shown.click(BrowserPanel::epubOperation, "epub.operation.recent." + book.id.uuidString());
  shown.click(BrowserPanel::epubAppend, "epub.append.confirm");
  TALVO_WAIT_UNTIL(!epub.isExportingEPUB(), slowFlow);
  ASSERT_FALSE(epub.epubExportError()) << *epub.epubExportError();
  // The full disk holds the outside copy and not the library, so the fourth chapter is stored all
  // the same.
  EXPECT_TRUE(TalvoEPUBWriter::readArchiveEntries(runtime::readWholeFile(stored).value())
                  .value()
                  .contains("EPUB/chapter4.xhtml"));
  EXPECT_TRUE(toasts.empty()) << "no \"Book saved\"";
  const auto& notice = shown.root->notices().storeNotice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find(
                AppLanguage::localized("epub.savedCopyNotWritten", storeFailureReason(runtime::FileError::diskFull))),
            std::string::npos)
      << *notice;
  // A refused write must leave the old copy whole, neither cut short nor emptied.
  EXPECT_EQ(runtime::readWholeFile(copy).value(), copyBefore);
  disk.giveSpaceBack();
}

// A picture larger than a reader lays out is left out of the book, and the
// window says so once the book is made.
TEST(EPUBExportWindow, PicturesLeftOutForTheirSizeAreSaid) {
  LoopbackServer server;
  server.handle("/article", LoopbackResponse::html(article("Wide picture", "/wide.png")));
  // One pixel wider than the limit and one pixel high: the side length alone rules the picture
  // out, while the file stays small.
  server.handle("/wide.png", LoopbackResponse::png(
                                 testsupport::plainImage(TalvoEPUBImageLoader::imageSizeLimit.maximumSide + 1, 1)));
  ShownWindow shown;
  auto& epub = shown.root->screens().epubExport();
  SaveLocationAnswers saveAs;
  epub.setSaveLocationChooser(saveAs.chooser());
  shown.load(server.url("/article"), "Wide picture");
  shown.root->performPageTool(DesktopPageTool::exportEPUB);
  shown.click(BrowserPanel::epubOperation, "epub.operation.new");
  shown.click(BrowserPanel::epubExport, "epub.export.save");
  TALVO_WAIT_UNTIL(saveAs.pending || epub.epubExportError(), slowFlow);
  ASSERT_FALSE(epub.epubExportError()) << *epub.epubExportError();
  // The notice is there while the save dialog is still unanswered, so the person knows about the
  // picture before choosing a place.
  const auto& notice = shown.root->notices().storeNotice();
  ASSERT_TRUE(notice) << "the picture was left out without a word";
  EXPECT_NE(notice->find(localizedCount("epub.picturesLeftOut", 1)), std::string::npos) << *notice;
  // An empty path means cancelled. It ends the waiting export before the window is taken down.
  saveAs.answer(std::optional<fs::path>{});
}

TEST(EPUBExportWindow, FailuresReachTheAlerts) {
  LoopbackServer server;
  server.handle("/article", LoopbackResponse::html(article("Article", "/none.png")));
  server.handle("/elsewhere", LoopbackResponse::html("<title>Elsewhere</title><p>moved on</p>"));
  testsupport::TempFolder folder;
  ShownWindow shown;
  auto& epub = shown.root->screens().epubExport();
  auto& session = shown.root->readerSession();
  auto& library = shown.root->readerLibrary();

  // A recent book whose file is gone: listed with "—"; opening it fails into the reader alert.
  std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
  // The import runs in the background and reports through the callback, so the book is ready after
  // the wait below.
  library.importBook(
      folder.write("b.epub",
                   TalvoEPUBWriter::makeBook("Gone", "C", "id", {"T", *foundation::URL::parse("https://e.org"), {}}, {})
                       .value()),
      std::nullopt, [&](auto result) { imported = std::move(result); });
  TALVO_WAIT_UNTIL(imported.has_value());
  const ReaderBook gone = imported->value();
  // Takes away the file but not the library's entry, so the book stays in the recent list without
  // a size to show.
  fs::remove(library.storedFileURL(gone));

  shown.load(server.url("/article"), "Article");
  shown.root->performPageTool(DesktopPageTool::exportEPUB);
  ASSERT_EQ(epub.recentItems().size(), 1u);
  EXPECT_EQ(epub.recentItems()[0].size, "—");
  // On the open tab a recent book goes to the reader. Without this step the same entry would lead
  // to the append form.
  shown.click(BrowserPanel::epubOperation, "epub.operation.openTab");
  shown.click(BrowserPanel::epubOperation, "epub.operation.recent." + gone.id.uuidString());
  EXPECT_FALSE(epub.operationRequest());
  // The missing file is noticed within the click, so the error is there without a wait; the alert
  // window follows later.
  ASSERT_TRUE(session.importError());
  EXPECT_EQ(*session.importError(), AppLanguage::localized("reader.missingFile"));
  GtkWindow* alert = nullptr;
  TALVO_WAIT_UNTIL((alert = alertNamed("reader.importFailedAlert")));
  gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
  // Answering the alert clears the error in the session, which readies it for the next failure.
  EXPECT_FALSE(session.importError());

  // Removing a recent book only hides it.
  shown.root->performPageTool(DesktopPageTool::exportEPUB);
  shown.click(BrowserPanel::epubOperation, "epub.operation.remove." + gone.id.uuidString());
  // The sheet stays open after a removal and the list shrinks in place, while the library below
  // still has its book.
  EXPECT_TRUE(epub.operationRequest());
  EXPECT_TRUE(epub.recentItems().empty());
  EXPECT_EQ(library.books().size(), 1u);
  shown.click(BrowserPanel::epubOperation, "epub.operation.new");

  // The page moved on after the request: nothing is captured.
  const auto request = *epub.exportRequest();
  shown.load(server.url("/elsewhere"), "Elsewhere");
  // Runs with the request made for /article while the tab shows /elsewhere. The export must notice
  // the change and not put the wrong page into the book.
  epub.runEPUBExport(request, "Book", "Chapter");
  ASSERT_TRUE(epub.epubExportError());
  EXPECT_EQ(*epub.epubExportError(), AppLanguage::localized("epub.noReadableContent"));
  TALVO_WAIT_UNTIL((alert = alertNamed("epub.errorAlert")));
  gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
  EXPECT_FALSE(epub.epubExportError());
  // A capture that fails must also end the export, or the window would stay busy.
  EXPECT_FALSE(epub.isExportingEPUB());
}

// The window has one alert flag for the export's alert and the import alert:
// it stays up while either alert shows, whichever goes first.
TEST(EPUBExportWindow, AlertFlagHoldsWhileEitherAlertShows) {
  LoopbackServer server;
  server.handle("/article", LoopbackResponse::html(article("Article", "/none.png")));
  server.handle("/elsewhere", LoopbackResponse::html("<title>Elsewhere</title><p>moved on</p>"));
  ShownWindow shown;
  auto& epub = shown.root->screens().epubExport();
  auto& session = shown.root->readerSession();
  const auto alertFlag = [&] { return shown.root->presentation().hasErrorAlert; };
  // Waits for the alert by name and closes it with the response its button gives.
  const auto dismiss = [](const char* name) {
    GtkWindow* alert = nullptr;
    TALVO_WAIT_UNTIL((alert = alertNamed(name)));
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
  };
  // The page moves on after the request, so the capture fails into the export alert.
  const auto failExport = [&] {
    shown.load(server.url("/article"), "Article");
    shown.root->performPageTool(DesktopPageTool::exportEPUB);
    shown.click(BrowserPanel::epubOperation, "epub.operation.new");
    // Copied before the next load, so the export gets the request as it was for the first page.
    const auto request = *epub.exportRequest();
    shown.load(server.url("/elsewhere"), "Elsewhere");
    epub.runEPUBExport(request, "Book", "Chapter");
  };

  struct Case {
    const char* what;
    const char* first;
    const char* second;
  };
  // Runs both orders in one window, so the second round also shows that the first left no error or
  // flag behind.
  for (const auto& c : {Case{"import alert goes first", "reader.importFailedAlert", "epub.errorAlert"},
                        Case{"export alert goes first", "epub.errorAlert", "reader.importFailedAlert"}}) {
    SCOPED_TRACE(c.what);
    failExport();
    ASSERT_TRUE(epub.epubExportError());
    // Raised while the export error stands, which puts both alerts up at once.
    session.showImportError("The book did not come in.");
    EXPECT_TRUE(alertFlag());
    dismiss(c.first);
    // A flag lowered by whichever alert closes first would fail here, with the other one still on
    // the screen.
    EXPECT_TRUE(alertFlag()) << "the other alert still shows";
    dismiss(c.second);
    EXPECT_FALSE(alertFlag());
    EXPECT_FALSE(epub.epubExportError());
    EXPECT_FALSE(session.importError());
  }
}

// What the save dialog's answer means: a local file is where to write;
// cancelling writes nothing; Save without a local file is a failure.
TEST(EPUBSaveLocationDialog, ResponsesMeanAPathNothingOrAFailure) {
  const auto accept = static_cast<int>(Gtk::ResponseType::ACCEPT);
  const auto local = Gio::File::create_for_path("/tmp/book.epub");
  // An answer has two layers: the outer one tells success from failure, the inner one tells a path
  // from a cancelled dialog.
  const auto saved = EPUBSaveLocationDialog::answerFor(accept, local);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, fs::path("/tmp/book.epub"));
  // A file is passed along on purpose: with these responses it must be ignored. Closing the dialog
  // by its window button counts as cancelling.
  for (const int response :
       {static_cast<int>(Gtk::ResponseType::CANCEL), static_cast<int>(Gtk::ResponseType::DELETE_EVENT)}) {
    const auto cancelled = EPUBSaveLocationDialog::answerFor(response, local);
    ASSERT_TRUE(cancelled) << response;
    EXPECT_FALSE(*cancelled) << response;
  }
  // One case has no file and the other has an address without a local path. Both must fail instead
  // of passing as cancelled, which would lose the book without a word.
  for (const auto& file : {Glib::RefPtr<Gio::File>{}, Gio::File::create_for_uri("http://127.0.0.1/book.epub")}) {
    const auto answer = EPUBSaveLocationDialog::answerFor(accept, file);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), AppLanguage::localized("epub.writeFailed"));
  }
}

// The save dialog opens in Documents, or in Downloads where there is no
// Documents folder: never in the program's working folder.
TEST(EPUBSaveLocationDialog, OpensInDocumentsElseDownloads) {
  // The fresh home has no Documents folder yet, so the first call must fall back to Downloads.
  testsupport::TempTalvoHome home;
  const auto downloads = runtime::AppFolders::downloads();
  EXPECT_EQ(EPUBSaveLocationDialog::startFolder(), downloads);
  // The fallback must exist as a folder by the time it is returned, or the dialog would have
  // nowhere to open.
  EXPECT_TRUE(fs::is_directory(downloads));
  // The folder is looked for on each call, so creating it now changes the answer.
  fs::create_directories(runtime::AppFolders::documents());
  EXPECT_EQ(EPUBSaveLocationDialog::startFolder(), runtime::AppFolders::documents());
  EXPECT_NE(EPUBSaveLocationDialog::startFolder(), fs::current_path());
}

// After the save dialog: cancelling leaves nothing behind and no alert; a
// failed answer or a place that cannot be written reaches "epub.errorTitle",
// a full disk by its name.
TEST(EPUBExportWindow, SaveDialogAnswersOtherThanAFile) {
  LoopbackServer server;
  server.handle("/article", LoopbackResponse::html(article("Article", "/none.png")));
  testsupport::TempFolder folder;
  // A plain file used as if it were a folder: a path below it cannot be created, whatever the
  // rights of the user running the test.
  const fs::path notAFolder = folder.write("plain.txt", "text");
  ShownWindow shown;
  auto& epub = shown.root->screens().epubExport();
  auto& session = shown.root->readerSession();
  SaveLocationAnswers saveAs;
  epub.setSaveLocationChooser(saveAs.chooser());
  shown.load(server.url("/article"), "Article");

  struct Case {
    const char* what;
    EPUBSaveLocationDialog::Answer answer;
    // Empty when no alert is expected, as after cancelling.
    std::optional<std::string> error;
  };
  std::vector<Case> cases{
      {"cancelled", std::optional<fs::path>{}, std::nullopt},
      {"no file", std::unexpected(AppLanguage::localized("epub.writeFailed")),
       AppLanguage::localized("epub.writeFailed")},
      {"unwritable", std::optional<fs::path>{notAFolder / "Article.epub"}, AppLanguage::localized("epub.writeFailed")},
  };
  // A full disk is named as such.
  testsupport::RefusingDisk disk;
  // The case is added where such a disk can be had; the other three run in any event.
  if (disk.available()) {
    disk.fill();
    cases.push_back(
        {"full disk", std::optional<fs::path>{disk.path() / "Article.epub"},
         AppLanguage::localized("epub.writeFailedBecause", storeFailureReason(runtime::FileError::diskFull))});
  }
  // The cases share one window, so each has to leave it ready for another export. The checks at
  // the end of the loop make sure of that.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown.root->performPageTool(DesktopPageTool::exportEPUB);
    shown.click(BrowserPanel::epubOperation, "epub.operation.new");
    shown.click(BrowserPanel::epubExport, "epub.export.save");
    // The book is made before the place is asked for, so an error at this point would come from
    // the capture and not from the answer under test.
    TALVO_WAIT_UNTIL(saveAs.pending || epub.epubExportError(), slowFlow);
    ASSERT_FALSE(epub.epubExportError()) << *epub.epubExportError();
    saveAs.answer(c.answer);
    if (c.error) {
      // Writing happens after the answer has been given, so its failure has to be waited for.
      TALVO_WAIT_UNTIL(epub.epubExportError(), slowFlow);
      EXPECT_EQ(*epub.epubExportError(), *c.error);
      GtkWindow* alert = nullptr;
      TALVO_WAIT_UNTIL((alert = alertNamed("epub.errorAlert")));
      gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
    }
    EXPECT_FALSE(epub.epubExportError());
    EXPECT_FALSE(epub.isExportingEPUB());
    EXPECT_FALSE(shown.root->presentation().isShowingEPUBFileExporter);
    EXPECT_FALSE(session.presentation());
    // A book that was not saved must not appear in the library either, and the reader stays
    // closed.
    EXPECT_TRUE(shown.root->readerLibrary().books().empty());
  }
  // The one entry is plain.txt, so the refused write left no partial or temporary file in the
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}
