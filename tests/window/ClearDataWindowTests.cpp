// The window's clear-data sheet over real pages: two loopback sites store a
// cookie and local storage; clearing one site from its sheet takes its data
// and history and leaves the other site's; the more menu clears every site,
// and closing the sheet mid-run lets the run finish.
#include "window/BrowserRootView.h"

#include "Sorvane/EngineWebsiteDataBackend.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "library/ClearBrowsingDataView.h"
#include "panels/TalvoMoreMenuView.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

#include "language/AppLanguage.h"

#include <algorithm>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// The title is set last, so a page titled "stored" has already written its cookie and its local
// storage. The max-age gives the cookie a lifetime, which makes it a persistent cookie and not one
// that ends with the session.
const char* storingPage = "<script>document.cookie = 'visit=1; max-age=3600; path=/';"
                          "localStorage.setItem('visit', '1');document.title = 'stored';</script>";

struct ShownWindow : testsupport::ShownRootView {
  explicit ShownWindow(const std::string& scene) : ShownRootView(scene, {900, 760}) {}
  // Goes through the address field and waits for the address, the end of loading and the title
  // together. Both sites serve the same page, so the title alone could still be that of the page
  // before.
  void load(const std::string& address) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    TALVO_WAIT_UNTIL(root->workspace().tabs().selectedPage() && root->workspace().tabs().selectedPage()->currentURL() &&
                     root->workspace().tabs().selectedPage()->currentURL()->string() == address &&
                     !root->workspace().tabs().selectedPage()->isLoading() &&
                     root->workspace().tabs().selectedTab()->title == "stored");
  }
  // Null while the panel is not shown, which the tests use to wait for the sheet to open and to
  // close. press() dereferences the result, so call it while the sheet is up.
  ClearBrowsingDataView* sheet() {
    return dynamic_cast<ClearBrowsingDataView*>(root->panels().shownPanel(BrowserPanel::clearData));
  }
  // Emits the signal directly instead of sending a pointer event. The assertion leaves press()
  // alone, so the calling test goes on after a missing control.
  void press(const char* name) {
    auto* control = testsupport::findWidget(*sheet(), name);
    ASSERT_NE(control, nullptr) << name;
    g_signal_emit_by_name(control->gobj(), "clicked");
  }
  // Sorted and without duplicates, so the result does not depend on how often or in which order
  // the sites were visited. An entry whose address has no host counts as "".
  std::vector<std::string> historyHosts() {
    std::vector<std::string> hosts;
    for (const auto& entry : root->workspace().library().history()) hosts.push_back(entry.url.host().value_or(""));
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
  }
};

// The sites that hold cookies or local storage in the persistent store.
std::vector<std::string> storedSites() {
  // Turns the asynchronous fetch into a plain return value by running the main loop until the
  // callback has filled names. The optional separates "not answered yet" from "answered with no
  // sites".
  auto& backend = *sorvane::EngineWebsiteDataBackend::shared();
  std::optional<std::vector<std::string>> names;
  backend.fetchRecords(backend.defaultStore(), WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE,
                       [&](sorvane::WebsiteDataRecordsOutcome records) {
                         names.emplace();
                         // A failed fetch yields a name of its own. An empty list would look like
                         // cleared data to the test that waits for the store to be empty.
                         if (!records)
                           names->push_back("<failed>");
                         else
                           for (const auto& record : *records) names->push_back(record.displayName);
                         std::sort(names->begin(), names->end());
                       });
  testsupport::spinUntil([&] { return names.has_value(); });
  // No answer in time is also a non-empty list, for the same reason.
  return names.value_or(std::vector<std::string>{"<no answer>"});
}

struct ClearDataWindowTest : ::testing::Test {
  LoopbackServer server;

  // Forgets the saved session before a window is made, so tabs of an earlier test do not come
  // back.
  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    server.handle("/store", LoopbackResponse::html(storingPage));
  }
  std::string numericSite() { return server.url("/store"); }
  std::string namedSite() { return server.url("/store", LoopbackServer::Scheme::http, "localhost"); }
};

} // namespace

TEST_F(ClearDataWindowTest, ClearingTheShownSiteLeavesTheOtherSiteItsData) {
  ShownWindow shown("clear-one");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // The order matters: the numeric site is loaded last and is therefore the shown page whose host
  // the sheet must name.
  shown.load(namedSite());
  shown.load(numericSite());
  ASSERT_EQ(storedSites(), (std::vector<std::string>{"127.0.0.1", "localhost"}));
  ASSERT_EQ(shown.historyHosts(), (std::vector<std::string>{"127.0.0.1", "localhost"}));

  shown.root->screens().clearData().showSiteClearData();
  TALVO_WAIT_UNTIL(shown.sheet() != nullptr);
  EXPECT_EQ(shown.root->screens().clearData().scope(), ClearBrowsingDataScope::currentSite);
  EXPECT_EQ(shown.sheet()->currentHost(), std::optional<std::string>("127.0.0.1"));
  EXPECT_FALSE(isPageInteractive(shown.root->presentation()));

  // Cache (with this site's data) and history.
  shown.press("clearData.history");
  // The sheet starts with the cache selected, so pressing history makes two types. History in the
  // selection is what brings up the question; the other test clears without it and has none to
  // answer.
  shown.press("clearData.clear");
  ASSERT_NE(shown.sheet()->confirmation().alertForTesting(), nullptr);
  EXPECT_EQ(shown.sheet()->confirmation().alertForTesting()->property_secondary_text().get_value().raw(),
            AppLanguage::localized("clear.confirmHistory.siteMessage"));
  shown.sheet()->confirmation().alertForTesting()->response(Gtk::ResponseType::ACCEPT);
  // The run may be over before the loop looks for the first time, so a notice already showing
  // counts as started too.
  TALVO_WAIT_UNTIL(shown.sheet()->isClearing() || shown.sheet()->isShowingNotice());
  TALVO_WAIT_UNTIL(shown.sheet()->isShowingNotice());
  EXPECT_EQ(shown.sheet()->noticeResult(), ClearBrowsingDataResult::completed);
  // The cache choice for one site takes its cookies and local storage as well, although the site
  // data type was not pressed.
  EXPECT_EQ(storedSites(), (std::vector<std::string>{"localhost"}));
  EXPECT_EQ(shown.historyHosts(), (std::vector<std::string>{"localhost"}));
  // The selection outlives the run while the sheet stays open.
  EXPECT_EQ(shown.sheet()->selection(), (std::set{TalvoClearDataType::cache, TalvoClearDataType::history}));

  shown.press("clearData.close");
  // Checks both sides of closing: the view is gone here, and the presentation state must agree
  // below.
  TALVO_WAIT_UNTIL(shown.sheet() == nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::clearData));
}

TEST_F(ClearDataWindowTest, TheMoreMenuClearsEverySiteAndTheRunOutlivesTheSheet) {
  ShownWindow shown("clear-all");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(namedSite());
  shown.load(numericSite());
  ASSERT_EQ(storedSites().size(), 2u);

  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  auto* menu = dynamic_cast<TalvoMoreMenuView*>(shown.root->panels().shownPanel(BrowserPanel::moreMenu));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->entry(MoreMenuEntry::clearData)->get_sensitive());
  g_signal_emit_by_name(menu->entry(MoreMenuEntry::clearData)->gobj(), "clicked");
  TALVO_WAIT_UNTIL(shown.sheet() != nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::moreMenu));
  // Opened from the menu the sheet has no host, and so offers no control for the current site,
  // even though a site's page is shown.
  EXPECT_EQ(shown.sheet()->currentHost(), std::nullopt);
  EXPECT_EQ(testsupport::findWidget(*shown.sheet(), "clearData.currentSite"), nullptr);

  // Cache and site data of every site; the sheet closes at once.
  shown.press("clearData.siteData");
  shown.press("clearData.clear");
  // Closes without waiting for the run, so the clearing must not depend on the sheet's life.
  shown.press("clearData.close");
  TALVO_WAIT_UNTIL(shown.sheet() == nullptr);
  // Asks the store anew on each pass, since with the sheet gone there is no notice to wait for.
  EXPECT_TRUE(testsupport::spinUntil([] { return storedSites().empty(); }));
  EXPECT_EQ(shown.historyHosts().size(), 2u) << "history was not asked for";
  // A fresh presentation starts afresh.
  shown.root->screens().clearData().showClearData();
  TALVO_WAIT_UNTIL(shown.sheet() != nullptr);
  // Site data was selected in the closed sheet; finding the cache alone shows that the choice was
  // not carried over.
  EXPECT_EQ(shown.sheet()->selection(), std::set{TalvoClearDataType::cache});
  EXPECT_FALSE(shown.sheet()->isClearing());
}
