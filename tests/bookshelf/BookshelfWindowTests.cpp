// The bookshelf in a real window: the toolbar's button brings it up in place
// of the page, its cards stand for the store's books in order and open them,
// rename and delete go through the cards' own menus and dialogs, the home
// page's card follows every change, the add tiles open the import sheet and
// Back returns to the home page. A shelf of a thousand books builds only the
// cards in view.
#include <gtest/gtest.h>

#include "../export/EPUBTestBooks.h"
#include "../reader-pages/DrawnPages.h"
#include "BookshelfTestShelf.h"
#include "export/ShareSheet.h"
#include "home/HomeBookshelfView.h"
#include "home/TalvoHomeView.h"
#include "reader/bookshelf/views/ReaderHomeBookshelfView.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "support/ClipboardText.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

namespace fs = std::filesystem;

// The shelf is written before the window opens its store over it.
struct ShelfOnDisk {
  // As a member, the home is set up before the constructor's body asks AppFolders::data() for the
  // folder to write the shelf into.
  testsupport::TempTalvoHome home;
  explicit ShelfOnDisk(const std::vector<std::string>& titles) {
    bookshelftest::writeShelf(runtime::AppFolders::data() / ReaderLibraryFiles::folderName, titles);
  }
};

// The order of the bases matters: they are built as listed here, so the files exist before the
// root view starts, and destroyed in reverse, so the window is gone before the temporary home is.
struct BookshelfWindow : ShelfOnDisk, testsupport::ShownRootView {
  explicit BookshelfWindow(const std::vector<std::string>& titles, Size size = {1000, 760})
      : ShelfOnDisk(titles), ShownRootView("bookshelf-scene", size) {}

  ReaderLibraryStore& library() { return root->readerLibrary(); }
  // Null while the bookshelf is not on screen; the tests use that to wait for it to open and to
  // close.
  ReaderHomeBookshelfView* shelf() { return root->screens().readerBookshelf().shownView(); }
  TalvoHomeView* homeView() { return dynamic_cast<TalvoHomeView*>(root->pageArea().shownHomeView()); }
  // Looks the card up afresh on each call, because the home page comes and goes as the tests move
  // between screens. Null when the home page is not shown or has no such card.
  HomeBookshelfView* homeCard() {
    return homeView()
               ? dynamic_cast<HomeBookshelfView*>(testsupport::findWidget(*homeView(), HomeBookshelfView::identifier))
               : nullptr;
  }
  std::vector<std::string> shelfTitles() {
    std::vector<std::string> titles;
    for (const auto& book : library().books()) titles.push_back(book.title);
    return titles;
  }
  // Gives an empty list both when the card is missing and when it has no tiles, so a test that
  // expects no tiles waits for the card first.
  std::vector<std::string> homeTitles() {
    std::vector<std::string> titles;
    if (auto* card = homeCard())
      for (auto* tile : card->tiles()) titles.push_back(tile->book().title);
    return titles;
  }
  // Null when the shelf is closed or when the grid has no card at that position, either past the
  // last book or out of view.
  ReaderBookshelfCard* card(std::size_t position) {
    auto* view = shelf();
    return view ? view->grid().card(position) : nullptr;
  }
  // Waits until the first card is mapped, so it suits a shelf with at least one book. The ASSERT
  // macros return from this function alone; the calling test carries on after a failure.
  void openShelfFromToolbar() {
    auto* button = testsupport::findWidget(*root, "desktop.bookshelf");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->get_sensitive()) << "the toolbar's bookshelf button is on";
    g_signal_emit_by_name(button->gobj(), "clicked");
    TALVO_WAIT_UNTIL(shelf() != nullptr && card(0) != nullptr && card(0)->get_mapped());
  }
};

// Emits the signal by name, which serves buttons, menu items and book cards alike. An emitted
// signal reaches its handlers even on an insensitive widget, so the check before it stands in for
// what GTK would do with a real click.
void click(Gtk::Widget* widget, const char* what) {
  ASSERT_NE(widget, nullptr) << what;
  ASSERT_TRUE(widget->get_sensitive()) << what;
  g_signal_emit_by_name(widget->gobj(), "clicked");
}

// Null when the card has no menu or the menu lacks the item. The tests open the menu with showMenu
// first, then use the null to show that an item is left out.
Gtk::Widget* menuItem(Gtk::Widget& card, const char* name) {
  auto* menu = testsupport::findWidget(card, "reader.bookActions.menu");
  return menu ? testsupport::findWidget(*menu, name) : nullptr;
}

// Goes to the shelf and back by both routes: the toolbar with the back command, then the home
// card's button with the shelf's own back button.
TEST(BookshelfWindow, ToolbarOpensTheShelfWhoseCardsFollowTheStoreAndBackGoesHome) {
  BookshelfWindow window({"Winter Tales - An Author", "《Spring》", "Summer"});
  // Each test here waits for the scene to be restored before it starts to move between screens.
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  TALVO_WAIT_UNTIL(window.homeCard() != nullptr);
  // Compares with the store's list and not with fixed titles, so this checks the order and that
  // the tiles hold the stored titles uncut.
  EXPECT_EQ(window.homeTitles(), window.shelfTitles());
  EXPECT_TRUE(namedButton(*window.homeCard(), "home.bookshelf.showAll").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Label>(*window.homeCard(), "home.bookshelf.empty").get_visible());

  window.openShelfFromToolbar();
  EXPECT_TRUE(window.root->presentation().isShowing(BrowserPanel::homeBookshelf));
  for (std::size_t index = 0; index < 3; ++index) {
    auto* card = window.card(index);
    ASSERT_NE(card, nullptr) << index;
    EXPECT_EQ(std::string(card->get_name()), "reader.homeBookshelf.book." + std::to_string(index));
    // The id ties the card to the book at the same place in the store; equal titles would not
    // prove that.
    EXPECT_EQ(card->book().id, window.library().books()[index].id);
    // The cover number comes from the id, so a book keeps its cover when one before it is deleted
    // and it moves up.
    EXPECT_EQ(card->cover().index(), readerBookCoverIndex(card->book().id)) << "the book's own, not its place";
    // The label under the cover keeps "- An Author" and the brackets; shortening belongs to the
    // title drawn on the cover.
    EXPECT_EQ(std::string(card->titleLabelForTesting().get_text()), window.library().books()[index].title)
        << "shown verbatim";
  }
  EXPECT_TRUE(window.shelf()->grid().isAddTileShown());
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*window.shelf()));

  // The command's back (the toolbar's and Alt+Left's) returns to the home page.
  ASSERT_TRUE(window.root->commands().isEnabled(SelectedTabCommand::goBack));
  window.root->commands().activate(SelectedTabCommand::goBack);
  // Waits for both the recorded state and the removal of the view, since one may change before the
  // other.
  TALVO_WAIT_UNTIL(!window.root->presentation().isShowing(BrowserPanel::homeBookshelf) && window.shelf() == nullptr);
  EXPECT_NE(window.homeView(), nullptr);

  // The home card's Show All comes back to it; its back button leaves it.
  TALVO_WAIT_UNTIL(window.homeCard() != nullptr);
  click(&namedButton(*window.homeCard(), "home.bookshelf.showAll"), "show all");
  TALVO_WAIT_UNTIL(window.shelf() != nullptr);
  click(&window.shelf()->backButton(), "back");
  TALVO_WAIT_UNTIL(window.shelf() == nullptr);
}

// Renames, deletes and then cancels a deletion on the same shelf, so the later steps work on the
// list the earlier ones left: three books, then two.
TEST(BookshelfWindow, RenameAndDeleteGoThroughTheCardsMenuAndTheHomeCardFollows) {
  BookshelfWindow window({"First", "Second", "Third"});
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  window.openShelfFromToolbar();

  // Rename the second book: Save stays off while the name is blank.
  auto* second = window.card(1);
  ASSERT_NE(second, nullptr);
  // The menu has to be shown before its items are looked up and clicked.
  second->actions().showMenu();
  click(menuItem(*second, "reader.bookActions.rename"), "rename item");
  TALVO_WAIT_UNTIL(second->actions().renameDialogForTesting() != nullptr);
  auto* field = dynamic_cast<Gtk::Entry*>(
      testsupport::findWidget(*second->actions().renameDialogForTesting(), "reader.bookActions.renameField"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(std::string(field->get_text()), "Second") << "prefilled with the title";
  auto* save = testsupport::findWidget(*second->actions().renameDialogForTesting(), "reader.bookActions.save");
  ASSERT_NE(save, nullptr);
  // Spaces and a line break together still count as blank, so testing for an empty string would
  // not be enough.
  field->set_text("  \n ");
  EXPECT_FALSE(save->get_sensitive());
  g_signal_emit_by_name(field->gobj(), "activate"); // Enter on a blank name saves nothing
  // Pressing Enter bypasses the Save button, so the handler needs its own check for a blank name;
  // the dialog staying open shows that it has one.
  EXPECT_TRUE(second->actions().isRenaming());
  // The spaces around the name are dropped on saving, as the title expected from the store shows,
  // while the comma and the space inside it stay.
  field->set_text("  Second, Renamed  ");
  EXPECT_TRUE(save->get_sensitive());
  g_signal_emit_by_name(field->gobj(), "activate"); // Enter saves
  // The store is checked first and the label after it: the card follows the store's change.
  TALVO_WAIT_UNTIL(window.library().books()[1].title == "Second, Renamed");
  TALVO_WAIT_UNTIL(window.card(1) &&
                   std::string(window.card(1)->titleLabelForTesting().get_text()) == "Second, Renamed");
  EXPECT_FALSE(second->actions().isRenaming());

  // Delete the first: the message names the book; the next takes its place and number.
  auto* first = window.card(0);
  EXPECT_TRUE(first->get_has_tooltip());
  first->actions().showMenu();
  // The card's title tooltip stays away while its menu is open over it.
  EXPECT_FALSE(first->get_has_tooltip());
  EXPECT_NE(menuItem(*first, "reader.bookActions.share"), nullptr) << "its file is there";
  click(menuItem(*first, "reader.bookActions.delete"), "delete item");
  TALVO_WAIT_UNTIL(first->actions().deleteDialogForTesting() != nullptr);
  // The menu closes when the dialog opens, and the title tooltip comes back with that.
  TALVO_WAIT_UNTIL(first->get_has_tooltip());
  EXPECT_NE(std::string(first->actions().deleteDialogForTesting()->property_secondary_text().get_value()).find("First"),
            std::string::npos);
  click(testsupport::findWidget(*first->actions().deleteDialogForTesting(), "reader.bookActions.confirmDelete"),
        "confirm");
  TALVO_WAIT_UNTIL(window.library().books().size() == 2);
  // Waiting for the title at position 0 and for position 2 to be empty makes sure the grid has
  // taken in the change before the names are checked.
  TALVO_WAIT_UNTIL(window.card(0) && window.card(0)->book().title == "Second, Renamed" && window.card(2) == nullptr);
  // The widget's name carries the position, not the book, so the cards that moved up must have
  // been renamed.
  EXPECT_EQ(std::string(window.card(0)->get_name()), "reader.homeBookshelf.book.0");
  EXPECT_EQ(std::string(window.card(1)->get_name()), "reader.homeBookshelf.book.1");

  // Cancel leaves the shelf alone.
  window.card(1)->actions().confirmDeletion();
  TALVO_WAIT_UNTIL(window.card(1)->actions().deleteDialogForTesting() != nullptr);
  // Answers the dialog directly with the cancel response, as closing it without confirming would.
  window.card(1)->actions().deleteDialogForTesting()->response(Gtk::ResponseType::CANCEL);
  TALVO_WAIT_UNTIL(!window.card(1)->actions().isConfirmingDeletion());
  EXPECT_EQ(window.library().books().size(), 2u);

  // The home card shows the new list.
  window.root->commands().activate(SelectedTabCommand::goBack);
  TALVO_WAIT_UNTIL(window.homeCard() != nullptr);
  // Both the rename and the deletion were made while the shelf was open, and the home card must
  // show them without a restart.
  TALVO_WAIT_UNTIL(window.homeTitles() == (std::vector<std::string>{"Second, Renamed", "Third"}));
  const auto& tile = *window.homeCard()->tiles()[0];
  // A tile on the home page is named after the book's id, unlike a shelf card, which is named
  // after its position.
  EXPECT_EQ(std::string(tile.get_name()), "home.bookshelf.book." + window.library().books()[0].id.uuidString());
}

// Covers two ways in which the disk and the shown shelf drift apart: a book whose file is gone,
// and a book removed through a second store.
TEST(BookshelfWindow, AMissingFileHasNoShareAndARenameOfAGoneBookRaisesTheLibraryAlert) {
  BookshelfWindow window({"Kept", "Vanishing"});
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  window.openShelfFromToolbar();
  auto* vanishing = window.card(1);
  ASSERT_NE(vanishing, nullptr);
  // Deletes the file behind the store's back. The book stays in the list, so its card is still
  // there, and the menu has to look for the file when it opens.
  fs::remove(window.library().storedFileURL(window.library().books()[1]));
  vanishing->actions().showMenu();
  EXPECT_NE(menuItem(*vanishing, "reader.bookActions.delete"), nullptr);
  EXPECT_NE(menuItem(*vanishing, "reader.bookActions.rename"), nullptr);
  // Sharing needs the file, while renaming and deleting concern the book's entry and stay on
  // offer.
  EXPECT_EQ(menuItem(*vanishing, "reader.bookActions.share"), nullptr);
  namedWidget<Gtk::Popover>(*vanishing, "reader.bookActions.menu").popdown();

  // Another window takes the book away while this one renames it.
  auto* kept = window.card(0);
  kept->actions().beginRename();
  TALVO_WAIT_UNTIL(kept->actions().renameDialogForTesting() != nullptr);
  // A copy, because the other store needs the book's record after this point whatever happens to
  // the list it came from.
  const ReaderBook gone = window.library().books()[0];
  // A second store on the same folder changes the files without going through this window's store,
  // so the dialog that is already open knows nothing of it.
  ReaderLibraryStore other(window.library().storageDirectory());
  ASSERT_TRUE(other.removeBook(gone));
  kept->actions().setRenameText("New Name");
  click(testsupport::findWidget(*kept->actions().renameDialogForTesting(), "reader.bookActions.save"), "save");
  // The rename fails when the store tries to save it, and the failure reaches the user as an alert
  // of the card's actions.
  TALVO_WAIT_UNTIL(kept->actions().errorAlertForTesting() != nullptr);
  EXPECT_FALSE(kept->actions().isRenaming()) << "the rename dialog closed first";
  ASSERT_TRUE(kept->actions().errorMessage());
  EXPECT_EQ(*kept->actions().errorMessage(),
            ReaderLibraryFailure{ReaderLibraryError::missingFile}.localizedDescription());
  kept->actions().errorAlertForTesting()->response(Gtk::ResponseType::CANCEL);
  // Dismissing the alert must also clear the message, or the card would go on counting as failed.
  TALVO_WAIT_UNTIL(!kept->actions().errorMessage());
}

// Takes the sheet through copy and cancel in the window, then calls the saving step directly,
// which needs no file chooser.
TEST(BookshelfWindow, ShareOpensASheetNamingTheBookThatCopiesItAsAFileAndSavesCopies) {
  BookshelfWindow window({"Kept"});
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  window.openShelfFromToolbar();
  // The sheet is a toplevel window of its own, so it cannot be found below the root view. Hidden
  // ones are passed over, which makes null mean that it has closed.
  const auto shownSheet = [] {
    for (auto* toplevel : Gtk::Window::list_toplevels())
      if (toplevel->get_name() == "share.sheet" && toplevel->get_visible()) return toplevel;
    // The cast gives this return the same type as the one in the loop; a lambda without a declared
    // return type needs both to agree.
    return static_cast<Gtk::Window*>(nullptr);
  };
  // Fetches the card anew on each call and waits for the sheet, so the sheet can be opened again
  // after it was closed.
  const auto openSheet = [&] {
    window.card(0)->actions().showMenu();
    click(menuItem(*window.card(0), "reader.bookActions.share"), "share item");
    TALVO_WAIT_UNTIL(shownSheet() != nullptr);
  };
  openSheet();
  auto* sheet = shownSheet();
  const auto* name = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*sheet, "share.itemName"));
  ASSERT_NE(name, nullptr);
  // The name joins the book's title with the file's extension. On disk the file is named after the
  // book's id, which would mean nothing to whoever receives it.
  EXPECT_EQ(name->get_text().raw(), "Kept.txt");
  const auto* size = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*sheet, "share.itemDetail"));
  ASSERT_NE(size, nullptr);
  // The wording of the size is left open; that there is some text is enough.
  EXPECT_FALSE(size->get_text().empty());
  EXPECT_NE(testsupport::findWidget(*sheet, "share.openWith"), nullptr);
  EXPECT_NE(testsupport::findWidget(*sheet, "share.saveAs"), nullptr);

  // Copy puts the book on the clipboard as a file, and its path as text; the sheet goes.
  click(testsupport::findWidget(*sheet, "share.copy"), "copy");
  TALVO_WAIT_UNTIL(shownSheet() == nullptr);
  // Asks for the shared file after the sheet has closed: the path on the clipboard must still be
  // the one the library gives out.
  const auto shared = window.library().shareURL(window.library().books().front());
  ASSERT_TRUE(shared);
  // Offering a file list is what lets a file manager paste the book as a file; the text form
  // checked next serves plain text fields.
  EXPECT_TRUE(window.root->get_clipboard()->get_formats()->contain_gtype(GDK_TYPE_FILE_LIST));
  EXPECT_EQ(testsupport::clipboardText(*window.root), shared->string());

  // Cancel closes it without doing anything.
  openSheet();
  click(testsupport::findWidget(*shownSheet(), "share.cancel"), "cancel");
  TALVO_WAIT_UNTIL(shownSheet() == nullptr);

  // Save As copies off the main loop; a folder that is not there fails.
  testsupport::TempFolder folder;
  // Unset means that no answer has come yet, which keeps waiting apart from failure.
  std::optional<bool> saved;
  ShareSheet::saveCopy(Gio::File::create_for_path(shared->string()),
                       Gio::File::create_for_path((folder.path() / "Copy.txt").string()),
                       [&](bool worked) { saved = worked; });
  TALVO_WAIT_UNTIL(saved.has_value());
  EXPECT_TRUE(*saved);
  // The two fallbacks differ on purpose: if both reads failed, equal ones would make the
  // comparison pass.
  EXPECT_EQ(runtime::readWholeFile(folder.path() / "Copy.txt").value_or(""),
            runtime::readWholeFile(*shared).value_or("-"));
  // Without the reset the next wait would end at once on the first answer.
  saved.reset();
  ShareSheet::saveCopy(Gio::File::create_for_path(shared->string()),
                       Gio::File::create_for_path((folder.path() / "missing" / "Copy.txt").string()),
                       [&](bool worked) { saved = worked; });
  TALVO_WAIT_UNTIL(saved.has_value());
  EXPECT_FALSE(*saved);
}

// Starts from an empty shelf, reaches the import sheet from both add tiles and then lets a book
// arrive while the shelf is open.
TEST(BookshelfWindow, AddTilesOpenTheImportSheetAndABookOpensInTheReader) {
  BookshelfWindow window({});
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  TALVO_WAIT_UNTIL(window.homeCard() != nullptr);
  // With no books the card swaps its parts: Show All is hidden and the empty label shows, the
  // reverse of a filled shelf.
  EXPECT_TRUE(window.homeCard()->tiles().empty());
  EXPECT_FALSE(namedButton(*window.homeCard(), "home.bookshelf.showAll").get_visible());
  EXPECT_TRUE(namedWidget<Gtk::Label>(*window.homeCard(), "home.bookshelf.empty").get_visible());
  click(window.homeCard()->addTile(), "home add tile");
  TALVO_WAIT_UNTIL(window.root->presentation().isShowing(BrowserPanel::readerImportSheet));
  window.root->screens().readerImport().closeReaderImportSheet();
  TALVO_WAIT_UNTIL(!window.root->presentation().isShowing(BrowserPanel::readerImportSheet));

  auto* button = testsupport::findWidget(*window.root, "desktop.bookshelf");
  // openShelfFromToolbar is no use here, since it waits for a first card and an empty shelf has
  // none.
  click(button, "toolbar bookshelf");
  TALVO_WAIT_UNTIL(window.shelf() != nullptr && window.shelf()->grid().isAddTileShown());
  EXPECT_TRUE(window.shelf()->grid().shownCards().empty()) << "an empty shelf shows the add tile alone";
  click(&window.shelf()->grid().addTile(), "shelf add tile");
  TALVO_WAIT_UNTIL(window.root->presentation().isShowing(BrowserPanel::readerImportSheet));
  window.root->screens().readerImport().closeReaderImportSheet();

  // A book that arrives shows at once, and its card opens it.
  testsupport::TempFolder folder;
  std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
  // The import answers later through the callback. The result is moved into the optional, which
  // first shows that an answer came and then holds the book or the error.
  window.library().importBook(folder.write("Arrived.txt", "Chapter 1\nText.\n"), std::nullopt,
                              [&](auto result) { imported = std::move(result); });
  TALVO_WAIT_UNTIL(imported.has_value() && window.card(0) != nullptr);
  // The star opens the optional; the check is on the result inside it, so a failed import stops
  // the test here.
  ASSERT_TRUE(*imported);
  click(window.card(0), "card");
  TALVO_WAIT_UNTIL(window.root->readerSession().presentation().has_value());
  // The title is the file's name without its extension, not the "Chapter 1" of its first line.
  EXPECT_EQ(window.root->readerSession().presentation()->presentation.title, "Arrived");
  // Opening a book also closes the shelf, so the two are not shown together.
  EXPECT_FALSE(window.root->presentation().isShowing(BrowserPanel::homeBookshelf));
}

// Builds a small EPUB with a picture in one flat colour, imports it beside a text book and looks
// for that colour on the drawn cover.
TEST(BookshelfWindow, AnEPUBsOwnCoverPictureShowsOnTheShelfAndTheHomeCard) {
  BookshelfWindow window({"Plain Text"});
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  testsupport::TempFolder folder;
  // The cover is marked the EPUB 3 way, by the "cover-image" property on its manifest item. It is
  // not part of the spine, so it can be found through the manifest alone.
  const auto opf = R"(<package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata>)"
                   R"(<dc:title xmlns:dc="http://purl.org/dc/elements/1.1/">Pictured</dc:title></metadata><manifest>)"
                   R"(<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>)"
                   R"(<item id="p" href="p.png" media-type="image/png" properties="cover-image"/></manifest>)"
                   R"(<spine><itemref idref="c"/></spine></package>)";
  // Names the package file inside the archive. The links in that file are relative to it, so
  // "p.png" means "OEBPS/p.png".
  const std::string container =
      R"(<container><rootfiles><rootfile full-path="OEBPS/content.opf"/></rootfiles></container>)";
  // The mimetype entry comes first, as the EPUB container format requires.
  const std::string book = epubtest::archive({{"mimetype", "application/epub+zip"},
                                              {"META-INF/container.xml", container},
                                              {"OEBPS/content.opf", opf},
                                              {"OEBPS/c.xhtml", "<html><body><h1>One</h1><p>Text.</p></body></html>"},
                                              {"OEBPS/p.png", testsupport::plainImage(120, 180, 0x1e8c3cff)}});
  std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
  window.library().importBook(folder.write("pictured.epub", book), std::nullopt,
                              [&](auto result) { imported = std::move(result); });
  TALVO_WAIT_UNTIL(imported.has_value());
  ASSERT_TRUE(*imported) << imported->error().raw();
  // The home page's card shows the picture, then the shelf.
  TALVO_WAIT_UNTIL(window.homeCard() != nullptr && !window.homeCard()->tiles().empty() &&
                   window.homeCard()->tiles().front()->cover().showsImage());
  window.openShelfFromToolbar();

  // The EPUB leads the shelf with its picture; the text book keeps its generated cover.
  TALVO_WAIT_UNTIL(window.card(0)->cover().showsImage() && window.card(1) != nullptr);
  // The imported book stands before the one written earlier, so a new book goes to the front of
  // the shelf.
  EXPECT_EQ(window.card(0)->book().title, "Pictured");
  EXPECT_FALSE(window.card(1)->cover().showsImage());
  auto& cover = window.card(0)->cover();
  // The pixels are read after a frame has been painted; before that there would be no drawn cover
  // to read.
  ASSERT_TRUE(testsupport::waitForPaintedFrame(cover));
  const auto pixels = readertest::drawn(cover);
  ASSERT_TRUE(pixels);
  // The middle of the cover lies inside the picture however its edges are cropped to fit. The
  // colour 0x1e8c3cff gives red 0x1e, green 0x8c and blue 0x3c, and the margin of 6 allows for
  // rounding in scaling and drawing.
  const auto centre = pixels->rgb(pixels->width / 2, pixels->height / 2);
  EXPECT_NEAR(centre[0], 0x1e, 6);
  EXPECT_NEAR(centre[1], 0x8c, 6);
  EXPECT_NEAR(centre[2], 0x3c, 6);
}

// Counts the cards the grid has made, before and after a jump to the end, to show that their
// number follows the view and not the shelf.
TEST(BookshelfWindow, AThousandBooksBuildOnlyTheCardsInViewAndTheHomeCardItsFirstSeven) {
  BookshelfWindow window(bookshelftest::numberedTitles(1000));
  TALVO_WAIT_UNTIL(window.root->sceneSnapshots().hasRestoredScene());
  TALVO_WAIT_UNTIL(window.homeCard() != nullptr);
  // The window is 1000 wide: the row takes seven once the page knows its width.
  TALVO_WAIT_UNTIL(window.homeTitles().size() == 7u);
  EXPECT_TRUE(window.homeCard()->isWide());
  window.openShelfFromToolbar();
  auto& grid = window.shelf()->grid();
  // More than one column shows that the grid has been measured at its real width; the bound below
  // depends on those metrics.
  TALVO_WAIT_UNTIL(grid.metrics().columns > 1);
  // Takes about 700 of the window's height of 760 for the grid and adds a row for one cut at the
  // edge. With seven columns and rows 202 high, for example, 700 / 202 gives 3, so four rows, and
  // the bound with two spare rows is (4 + 2) * 7 = 42 cards out of 1000.
  const std::size_t visibleRows = 700 / static_cast<std::size_t>(grid.metrics().rowHeight) + 1;
  EXPECT_LE(grid.madeCardCount(), (visibleRows + 2) * grid.metrics().columns);
  // The add tile comes after the last book, so it is far out of view at the top of a long shelf.
  EXPECT_FALSE(grid.isAddTileShown());
  // Scrolling to the end brings the last book and the add tile, reusing cards.
  const std::size_t made = grid.madeCardCount();
  auto adjustment =
      namedWidget<Gtk::ScrolledWindow>(*window.shelf(), "reader.homeBookshelf.scroller").get_vadjustment();
  // The upper end less one page is the furthest an adjustment can scroll.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  TALVO_WAIT_UNTIL(grid.isAddTileShown() && grid.card(999) != nullptr);
  EXPECT_EQ(std::string(grid.card(999)->get_name()), "reader.homeBookshelf.book.999");
  // At most two further rows of cards may have been made on the way, fourteen with seven columns;
  // the rest of the cards at the end are earlier ones used again.
  EXPECT_LE(grid.madeCardCount(), made + grid.metrics().columns * 2);
}

} // namespace
