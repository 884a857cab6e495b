// The library sheet in a real window: history made by visiting loopback
// pages, the Bookmarks and History commands, opening from a row, editing a
// bookmark into a new folder, swiping a history entry away, and a bookmark's
// site icon from the shared store fed by a loopback HTTPS server.
#include "window/BrowserRootView.h"

#include "home/HomeFaviconStore.h"
#include "ledrum/BrowserLibraryStore.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "library/BrowserCollectionView.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TestImages.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

namespace {

using testsupport::findWidget;

// A press as the button's own click gesture ends it (activate() waits for its animation).
void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
// The assertion returns from this helper alone, so a failed lookup is recorded as a fatal failure
// while the calling test carries on with its next line.
void click(Gtk::Widget* button) {
  ASSERT_NE(button, nullptr);
  click(*button);
}

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedButton;

struct ShownWindow : testsupport::ShownRootView {
  explicit ShownWindow(const std::string& scene) : ShownRootView(scene, {900, 760}) {}
  // The expected title is part of the wait, so the page shown before can't satisfy it. The new
  // title must therefore differ from the current page's: loading "Second page" after "First page"
  // works, while the same title twice could pass before the load has begun.
  void load(const std::string& address, const std::string& title) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    TALVO_WAIT_UNTIL(root->workspace().tabs().selectedPage() && !root->workspace().tabs().selectedPage()->isLoading() &&
                     root->workspace().tabs().selectedTab()->title == title);
  }
  BrowserCollectionView* sheet() { return root->screens().librarySheet().shownSheet(); }
  // The rows shown now, in the list's order.
  std::vector<TalvoLibrarySwipeRow*> rows() {
    // Collects rows by walking the widget tree depth first, parents before children, which gives
    // the order on screen. The visibility test reads the row's own flag, not that of its parents.
    // The pointers don't own the rows, so ask again after the list changes. The walk is held in a
    // std::function because a lambda can't otherwise call itself by name.
    std::vector<TalvoLibrarySwipeRow*> found;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
      if (std::string_view(gtk_widget_get_name(widget)) == "collection.row" && gtk_widget_get_visible(widget))
        found.push_back(dynamic_cast<TalvoLibrarySwipeRow*>(Glib::wrap(widget)));
      for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        walk(child);
    };
    // With no sheet open the result is empty, so a wait can poll rows() and row() before the sheet
    // exists.
    if (sheet()) walk(GTK_WIDGET(sheet()->gobj()));
    return found;
  }
  // Gives the first row with this title, or null when none is shown, which lets the tests wait for
  // a row to appear.
  TalvoLibrarySwipeRow* row(const std::string& title) {
    for (auto* each : rows())
      if (each->values().title == title) return each;
    return nullptr;
  }
};

// The server belongs to the fixture and each window is a local of its test body, so the window is
// destroyed first and the server is still there while it closes.
struct LibraryWindowTest : ::testing::Test {
  LoopbackServer server;
  void SetUp() override {
    // A session left by an earlier test would otherwise be there for the next window to restore,
    // with tabs the test didn't open.
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    // Each test starts with an empty library.
    ASSERT_TRUE(ledrum::BrowserLibraryStore().save({}));
    server.handle("/one", LoopbackResponse::html("<title>First page</title><p>one</p>"));
    server.handle("/two", LoopbackResponse::html("<title>Second page</title><p>two</p>"));
  }
  // The shared store is global state. Without this reset the store set up by the icon test would
  // stay in place for the tests that run after it.
  void TearDown() override { HomeFaviconStore::setShared(nullptr); }
};

} // namespace

TEST_F(LibraryWindowTest, HistoryCommandOpensTheSheetAndARowOpensItsPage) {
  ShownWindow shown("library-history");
  // Restoring the scene finishes later than construction. Loading before that could let the
  // restore change the tabs while the test is using them.
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(server.url("/one"), "First page");
  shown.load(server.url("/two"), "Second page");
  ASSERT_EQ(shown.root->workspace().library().history().size(), 2u);

  auto& commands = shown.root->commands();
  ASSERT_TRUE(commands.isEnabled(BrowserWindowCommand::showHistory));
  ASSERT_TRUE(commands.isEnabled(BrowserWindowCommand::showBookmarks));
  commands.activate(BrowserWindowCommand::showHistory);
  TALVO_WAIT_UNTIL(shown.sheet() && shown.rows().size() == 2);
  // The open sheet must keep the page behind it from taking input; the same check is reversed at
  // the end, once Done has closed the sheet.
  EXPECT_FALSE(isPageInteractive(shown.root->presentation()));
  EXPECT_EQ(shown.rows()[0]->values().title, "Second page"); // newest first
  // The keys typed next go to the search field, not the page behind.
  auto& search = testsupport::namedWidget<Gtk::Text>(*shown.sheet(), "collection.searchHistory");
  // Focus may sit on the search text itself or on a widget inside it, so both are accepted.
  GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(shown.window->gobj()));
  EXPECT_TRUE(focus &&
              (focus == GTK_WIDGET(search.gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(search.gobj()))));

  // A swipe and the delete button remove the entry from the workspace.
  auto* second = shown.row("Second page");
  auto* gesture = second->swipeGestureForTesting().gobj();
  // The first pair of numbers is the start point; the later pairs are offsets from it, not
  // positions. A drag of -60 ends with the row at -70, so the row settles at its own open position
  // instead of staying where the finger left it.
  g_signal_emit_by_name(gesture, "drag-begin", 200.0, 20.0);
  g_signal_emit_by_name(gesture, "drag-update", -60.0, 4.0);
  g_signal_emit_by_name(gesture, "drag-end", -60.0, 4.0);
  EXPECT_EQ(second->settledOffset(), -70);
  // The model and the list are both waited for, since the row may go later than the entry. The
  // pointer to the swiped row must not be used after this.
  click(namedButton(*second, "collection.row.deleteButton"));
  TALVO_WAIT_UNTIL(shown.root->workspace().library().history().size() == 1 && shown.rows().size() == 1);

  // "First page" is the one entry left. The sheet has to close before the address is compared, and
  // the address has its own wait because the load goes on after the closing.
  click(shown.rows()[0]->openButton());
  TALVO_WAIT_UNTIL(!shown.root->collectionPresentation() && shown.sheet() == nullptr);
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->currentURL() &&
                   shown.root->workspace().tabs().selectedPage()->currentURL()->string() == server.url("/one"));

  // The recent history shows six at most; Done closes.
  shown.root->screens().librarySheet().showRecentHistory();
  TALVO_WAIT_UNTIL(shown.sheet() != nullptr);
  // The limit is read from the sheet, because this short history could not show a cut at six rows.
  EXPECT_EQ(shown.sheet()->visibleHistoryLimit(), 6);
  click(findWidget(*shown.sheet(), "collection.done"));
  TALVO_WAIT_UNTIL(shown.sheet() == nullptr);
  EXPECT_TRUE(isPageInteractive(shown.root->presentation()));
}

TEST_F(LibraryWindowTest, ABookmarkIsEditedIntoANewFolderAndOpensInANewTab) {
  ShownWindow shown("library-bookmarks");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(server.url("/one"), "First page");
  ASSERT_TRUE(shown.root->workspace().tabs().bookmarkSelectedPage());

  shown.root->commands().activate(BrowserWindowCommand::showBookmarks);
  TALVO_WAIT_UNTIL(shown.row("First page") != nullptr);
  auto* row = shown.row("First page");
  // The menu has to be shown before its items are looked up inside the row.
  row->showContextMenu();
  click(findWidget(*findWidget(*row, "collection.row.menu"), "collection.row.edit"));
  TALVO_WAIT_UNTIL(shown.sheet()->libraryContent()->editor() != nullptr);
  auto* editor = shown.sheet()->libraryContent()->editor();
  click(findWidget(*editor, "collection.bookmarkEditor.newFolder"));
  ASSERT_TRUE(editor->isCreatingFolder());
  dynamic_cast<Gtk::Entry*>(findWidget(*editor, "collection.bookmarkEditor.folderName"))->set_text("Reading");
  // Creating the folder also selects it: no step here picks "Reading" for the bookmark, yet the
  // saved bookmark ends up in it.
  click(findWidget(*editor, "collection.bookmarkEditor.create"));
  dynamic_cast<Gtk::Entry*>(findWidget(*editor, "collection.bookmarkEditor.title"))->set_text("Renamed");
  click(findWidget(*editor, "collection.bookmarkEditor.save"));
  TALVO_WAIT_UNTIL(shown.sheet()->libraryContent()->editor() == nullptr);

  const auto& workspace = shown.root->workspace();
  ASSERT_EQ(workspace.library().bookmarkFolders().size(), 1u);
  EXPECT_EQ(workspace.library().bookmarks()[0].title, "Renamed");
  // A bookmark carries both the folder's ID and its name, and the two must agree after the save.
  EXPECT_EQ(workspace.library().bookmarks()[0].parentFolderID, workspace.library().bookmarkFolders()[0].id);
  EXPECT_EQ(workspace.library().bookmarks()[0].folder, "Reading");

  // Into the folder, then the tile opens the page in a new tab.
  TALVO_WAIT_UNTIL(shown.row("Reading") != nullptr && shown.rows().size() == 1);
  // The one bookmark has moved into the folder, so the top level holds a single row, the folder
  // itself.
  click(shown.row("Reading")->openButton());
  TALVO_WAIT_UNTIL(shown.row("Renamed") != nullptr);
  EXPECT_EQ(shown.sheet()->titleKey(), "Reading");
  // The count is taken before the click, since the workspace reference is live and would already
  // include the new tab afterwards.
  const auto tabs = workspace.tabs().session().tabs().size();
  click(namedButton(*shown.row("Renamed"), "collection.row.tile"));
  TALVO_WAIT_UNTIL(shown.sheet() == nullptr && workspace.tabs().session().tabs().size() == tabs + 1);
}

TEST_F(LibraryWindowTest, ABookmarkTileShowsTheSiteIconFromTheSharedStore) {
  server.handle("/apple-touch-icon.png", [](const testsupport::LoopbackRequest&) {
    LoopbackResponse icon;
    icon.contentType = "image/png";
    icon.body = testsupport::plainImage(32, 32, 0xcc3333ff);
    return icon;
  });
  // The store is set before the window is built, so the rows find it when they ask for icons. The
  // TLS database lets its network client accept the loopback server's certificate.
  HomeFaviconStore::setShared(std::make_unique<HomeFaviconStore>(HomeFaviconStore::Configuration{
      .cachesFolder = std::nullopt,
      .defaults = &runtime::UserDefaults::standard(),
      .now = {},
      .network = {.tlsDatabase = LoopbackServer::tlsDatabase()},
  }));
  const auto page = foundation::URL::parse(server.url("/page", LoopbackServer::Scheme::https, "localhost")).value();
  ledrum::BrowserLibraryState state;
  state.bookmarks.emplace_back(foundation::UUID(), "Secure page", page, "", std::nullopt, 0, foundation::Date(1),
                               foundation::Date(1));
  // The bookmark is written to disk before the window exists, because the window gets its library
  // from this store.
  ASSERT_TRUE(ledrum::BrowserLibraryStore().save(state));

  ShownWindow shown("library-icons");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->screens().librarySheet().showBookmarks();
  TALVO_WAIT_UNTIL(shown.row("Secure page") != nullptr);
  // The monogram is the first letter of the bookmark's title. The icon comes over the network, so
  // its appearance needs a wait of its own.
  EXPECT_EQ(shown.row("Secure page")->favicon().monogram(), "S");
  TALVO_WAIT_UNTIL(shown.row("Secure page")->favicon().isShowingFavicon());
}
