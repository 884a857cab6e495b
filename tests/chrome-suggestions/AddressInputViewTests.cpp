/*
 * Drives the address sheet in a real GTK window and checks which rows it builds, what it submits
 * and how the row icons load. The fixture passes in text, bookmarks, history and services; typed
 * text, submissions and cancels come back through callbacks into fixture fields. Remote
 * suggestions are a fixed reply, and icon requests are answered from a map. Both kinds of pause go
 * through ManualWaits, so a test ends one by calling fire(). The view is null until show() runs,
 * so starting text is set before it. The last two tests use AddressSuggestionFavicon without the
 * sheet.
 */
#include <gtest/gtest.h>

#include <map>

#include "chrome-suggestions/PressReturn.h"
#include "chrome-suggestions/SuggestionFixtures.h"
#include "chrome/suggestions/TalvoAddressInputView.h"
#include "home/HomeFaviconStore.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"

namespace {

using testsupport::namedButton;

using suggestiontest::bookmark;
using suggestiontest::ManualWaits;
using suggestiontest::visit;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using Strings = std::vector<std::string>;

// The name must reach the list header, where the first test looks for it. The fetch in show()
// gives the same three strings whatever the engine.
SearchEngineProfile customEngine() {
  SearchEngineProfile engine;
  engine.id = "custom:1";
  engine.name = "Loop Search";
  engine.mark = "L";
  return engine;
}

// Icon requests the test answers itself, by address.
struct IconRequests {
  // Grows over a whole test and is not cleared, so size checks count requests since the start.
  std::vector<std::pair<std::string, bool>> asked; // address, private
  // Keys must match the page address exactly, slash included. An address without an entry is
  // answered with nullopt.
  std::map<std::string, std::string> answers;

  // The flag records which service the tile chose: favicon logs false, fetchFavicon logs true. The
  // closures hold pointers to this object and to waits, so both must outlive the view.
  AddressSuggestionFavicon::Services services(ManualWaits& waits) {
    auto answer = [this](bool isPrivate) {
      return [this, isPrivate](const foundation::URL& page, HomeFaviconStore::IconCompletion completion) {
        asked.emplace_back(page.string(), isPrivate);
        const auto found = answers.find(page.string());
        // The completion runs inside the request call, so an answer is delivered before fire()
        // returns.
        completion(found == answers.end() ? std::nullopt : std::optional(found->second));
      };
    };
    return {.favicon = answer(false), .fetchFavicon = answer(true), .wait = waits.scheduler()};
  }
};

// The sheet in a real window; typing goes through the field's own signals.
struct AddressInputViewTest : ::testing::Test {
  // Kept apart so a test can release the remote fetch while the icon waits stay pending, and the
  // reverse.
  ManualWaits remoteWaits, iconWaits;
  IconRequests icons;
  std::vector<std::string> submitted;
  int cancelled = 0;
  // Works in both directions: inputs() copies it as the field's text, and textChanged writes each
  // edit back.
  std::string text;
  Gtk::Window window;
  std::unique_ptr<TalvoAddressInputView> view;

  // The data is built to overlap. "same" matches one bookmark and two visits but gives two rows,
  // since the first visit repeats the bookmark's address; "blank" matches only the untitled
  // bookmark.
  TalvoAddressInputView::Inputs inputs(bool isPrivate = false) {
    return {
        .text = text,
        .isWideLayout = false,
        .bookmarks = {bookmark("", "https://blank.example/"), bookmark("Home <b>&", "https://same.example/")},
        .history = {visit("Visited", "https://same.example/"), visit("Visited slash", "https://same.example")},
        .isPrivate = isPrivate,
        .searchEngine = customEngine(),
        .focusRequest = 0,
        .textChanged = [this](const std::string& typed) { text = typed; },
        .showSearchSettings = {},
        .submit = [this](const std::string& value) { submitted.push_back(value); },
        .cancel = [this] { ++cancelled; },
    };
  }

  void show(bool isPrivate = false) {
    view = std::make_unique<TalvoAddressInputView>(
        inputs(isPrivate),
        AddressSuggestionModel::Services{
            .fetch =
                [](const SuggestionRequest&, const std::string&, AddressSuggestionModel::FetchCompletion done) {
                  // Answers before fetch returns, so remote rows are there right after
                  // remoteWaits.fire() without spinning the main loop. Three strings are offered
                  // so the list's limit of two shows.
                  done({"remote one", "remote two", "remote three"});
                  return runtime::Cancellable();
                },
            .wait = remoteWaits.scheduler(),
            .languageCode = {}},
        icons.services(iconWaits));
    window.set_default_size(700, 800);
    window.set_child(*view);
    window.present();
  }
  void TearDown() override {
    // The window lets go of the view first, so it holds no child when the view is destroyed.
    window.unset_child();
    view.reset();
  }
  // Replaces the whole text rather than adding to it, so each call is a new query.
  void type(const std::string& value) { view->field().set_text(value); }
};

TEST_F(AddressInputViewTest, TypedTextFillsTheListAndRowsSubmitTheirStrings) {
  show();
  TALVO_WAIT_UNTIL(view->field().holdsFocus());
  EXPECT_FALSE(namedButton(*view, "addressInput.clear").get_visible());
  // The spaces matter: textChanged must get them unchanged, while the rows are built from the
  // trimmed "same".
  type("  same  ");
  EXPECT_EQ(text, "  same  ");
  EXPECT_TRUE(namedButton(*view, "addressInput.clear").get_visible());
  auto& list = view->list();
  EXPECT_EQ(list.engineHeaderText(), AddressSuggestionList::engineHeader("Loop Search"));
  EXPECT_NE(list.engineHeaderText().find("Loop Search"), std::string::npos);
  // One row per address (the bookmark's title wins); a trailing slash is another address.
  EXPECT_EQ(list.rowTexts(), (Strings{"same", "https://same.example/", "https://same.example"}));
  EXPECT_TRUE(list.showsLocalSection());
  remoteWaits.fire();
  EXPECT_EQ(list.rowTexts(),
            (Strings{"same", "remote one", "remote two", "https://same.example/", "https://same.example"}));

  // Activation on the real rows: the query row gives the trimmed text, a
  // remote row its string, a bookmark row its address.
  auto rowAt = [&](int index) { return list.listBoxForTesting().get_row_at_index(index); };
  // Indexes follow the five texts just checked: 0 is "same", 2 is "remote two", 3 is the bookmark.
  // The engine header takes no index.
  rowAt(0)->activate();
  rowAt(2)->activate();
  rowAt(3)->activate();
  // Return in the field gives the text as typed.
  suggestiontest::pressReturn(GTK_WIDGET(view->field().gobj()));
  EXPECT_EQ(submitted, (Strings{"same", "remote two", "https://same.example/", "  same  "}));

  // The title is shown as plain text, never read as markup.
  bool foundPlain = false;
  // A std::function, because the lambda has to call itself to reach labels nested at any depth in
  // the row.
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* node) {
    if (GTK_IS_LABEL(node) && std::string(gtk_label_get_text(GTK_LABEL(node))) == "Home <b>&") foundPlain = true;
    for (GtkWidget* c = gtk_widget_get_first_child(node); c; c = gtk_widget_get_next_sibling(c)) walk(c);
  };
  walk(GTK_WIDGET(rowAt(3)->gobj()));
  EXPECT_TRUE(foundPlain);

  namedButton(*view, "addressInput.clear").activate(); // a button answers activation after its pressed look
  // The button empties the field, and the change comes back through textChanged like typing does.
  TALVO_WAIT_UNTIL(text.empty());
  EXPECT_FALSE(namedButton(*view, "addressInput.clear").get_visible());
  view->cancelButton().activate();
  TALVO_WAIT_UNTIL(cancelled == 1);
}

TEST_F(AddressInputViewTest, OnlySpacesShowNoListButReturnSubmitsThem) {
  show();
  type("   ");
  EXPECT_FALSE(namedButton(*view, "addressInput.clear").get_visible());
  EXPECT_TRUE(view->list().rowTexts().empty());
  // With no wait collected, no remote fetch can start later either.
  EXPECT_TRUE(remoteWaits.pending.empty());
  suggestiontest::pressReturn(GTK_WIDGET(view->field().gobj()));
  EXPECT_EQ(submitted, Strings{"   "});
}

TEST_F(AddressInputViewTest, FocusRequestSelectsAllAgain) {
  // Must come before show(), because inputs() copies the text when the view is built.
  text = "https://shown.example/";
  show();
  TALVO_WAIT_UNTIL(view->field().holdsFocus());
  int start = 0, end = 0;
  ASSERT_TRUE(view->field().get_selection_bounds(start, end));
  // GTK counts characters and size() counts bytes; they agree here because the address is plain
  // ASCII, 22 of each.
  EXPECT_EQ(end - start, static_cast<int>(text.size()));
  // Drops the selection, so a full one seen later can only come from update().
  view->field().select_region(0, 0);
  auto next = inputs();
  next.focusRequest = -5; // any other value, a smaller one too
  view->update(next);
  TALVO_WAIT_UNTIL(view->field().get_selection_bounds(start, end) && end - start == static_cast<int>(text.size()));
  // The same value again leaves the selection alone.
  view->field().select_region(0, 0);
  view->update(next);
  // Gives a selection made later on the main loop time to appear before its absence is checked.
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(view->field().get_selection_bounds(start, end));
}

TEST_F(AddressInputViewTest, IconsWaitAndGoWithTheirRows) {
  icons.answers["https://same.example/"] = testsupport::plainImage(16, 16);
  icons.answers["https://same.example"] = "no image bytes";
  show();
  type("same");
  auto tiles = view->list().favicons();
  ASSERT_EQ(tiles.size(), 2u);
  // The first letter of the bookmark's title "Home <b>&", as no icon has loaded yet.
  EXPECT_EQ(tiles[0]->values().fallbackLabel, "H");
  EXPECT_TRUE(icons.asked.empty()); // nothing before the wait ends
  // One wait for each local row; the query row has no tile.
  ASSERT_EQ(iconWaits.pending.size(), 2u);
  EXPECT_EQ(iconWaits.pending[0].delay, AddressSuggestionFavicon::loadDelay);
  iconWaits.fire();
  ASSERT_EQ(icons.asked.size(), 2u);
  EXPECT_FALSE(icons.asked[0].second);
  TALVO_WAIT_UNTIL(tiles[0]->isShowingFavicon());
  // Time for the bad bytes to be handled, so the check below does not pass merely by being early.
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(tiles[1]->isShowingFavicon()); // bytes that are no image leave the monogram

  // A row that goes before its wait ends asks nothing.
  type("blank");
  ASSERT_EQ(view->list().favicons().size(), 1u);
  // This bookmark has an empty title, for which monogram() gives "W"; the address is not used, or
  // the letter would be "B".
  EXPECT_EQ(view->list().favicons()[0]->values().fallbackLabel, "W");
  type("zzz");
  // ManualWaits still runs the callback of the removed row, so the tile's own code has to ignore
  // it. The count stays at the two requests made for "same".
  iconWaits.fire();
  EXPECT_EQ(icons.asked.size(), 2u);
}

TEST_F(AddressInputViewTest, PrivateRowsUseTheStorelessDownload) {
  show(true);
  type("blank");
  iconWaits.fire();
  ASSERT_EQ(icons.asked.size(), 1u);
  // True means the request came through fetchFavicon, not favicon.
  EXPECT_TRUE(icons.asked[0].second);
}

TEST(AddressSuggestionFavicon, MonogramIsTheFirstCharacterInCapitals) {
  EXPECT_EQ(AddressSuggestionFavicon::monogram(""), "W");
  // A plain capital I, not the dotted one that Turkish rules would give.
  EXPECT_EQ(AddressSuggestionFavicon::monogram("istanbul"), "I");
  EXPECT_EQ(AddressSuggestionFavicon::monogram("\u00e9t\u00e9"), "\u00c9");
  // The accent is a separate code point, so taking only the first code point would lose it.
  EXPECT_EQ(AddressSuggestionFavicon::monogram("e\u0301x"), "E\u0301"); // one user-perceived character
  EXPECT_EQ(AddressSuggestionFavicon::monogram("\u65b0\u95fb"), "\u65b0");
}

// The store's own private download against a loopback HTTPS site leaves no trace in the store.
TEST(AddressSuggestionFavicon, PrivateTileLeavesNothingInTheStore) {
  LoopbackServer server;
  server.handle("/apple-touch-icon.png", LoopbackResponse::png(testsupport::plainImage(32, 32)));
  testsupport::TempFolder folder;
  // The store keeps a pointer to this object, so the store has to be gone before the end of the
  // scope.
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  HomeFaviconStore::Configuration configuration{folder.path() / "caches", &defaults, {}, {}};
  // Lets the store's HTTPS client accept the loopback server's certificate.
  configuration.network.tlsDatabase = LoopbackServer::tlsDatabase();
  HomeFaviconStore::setShared(std::make_unique<HomeFaviconStore>(std::move(configuration)));
  Gtk::Window window;
  const auto page = suggestiontest::url(server.httpsURL("/page", "localhost"));
  ManualWaits waits;
  // Both icon services are left empty, so the image can only come through the shared store
  // installed above. The last value marks the tile private.
  auto* tile = Gtk::make_managed<AddressSuggestionFavicon>(
      AddressSuggestionFavicon::Values{page, "L", 20, true},
      AddressSuggestionFavicon::Services{.favicon = {}, .fetchFavicon = {}, .wait = waits.scheduler()});
  window.set_child(*tile);
  window.present();
  waits.fire();
  TALVO_WAIT_UNTIL(tile->isShowingFavicon());
  // Neither the loaded image nor a failure may be remembered after a private download.
  EXPECT_TRUE(HomeFaviconStore::shared().memoryOrder().empty());
  EXPECT_TRUE(HomeFaviconStore::shared().failures().empty());
  window.unset_child();
  // Removes the shared store while defaults and the temporary folder still exist, and keeps it
  // from reaching later tests.
  HomeFaviconStore::setShared(nullptr);
}

} // namespace
