// The policy over the real engine: loopback pages store a cookie and local
// storage, and clearing one site removes only that site's record while
// private stores keep theirs.
#include "Sorvane/EngineWebsiteDataBackend.h"
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <algorithm>

using namespace sorvane;

namespace {

// The title is set last, so a title of "stored" tells the test that both writes before it have
// run. If either write throws, the title stays unset and the wait in loadAndStore fails. The
// max-age keeps the cookie from being a mere session cookie.
const char* storingPage = "<script>document.cookie = 'visit=1; max-age=3600; path=/';"
                          "localStorage.setItem('visit', '1');document.title = 'stored';</script>";

// A web view on the given store, kept in a window so it renders.
struct PageOnStore {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;

  // The network session can only be given while the view is being constructed, hence g_object_new
  // with the property. The window takes over the view's floating reference, so destroying the
  // window in the destructor also lets go of the view.
  explicit PageOnStore(const std::shared_ptr<WebsiteDataStore>& store) {
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", store->networkSession(), nullptr));
    window = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
  }
  ~PageOnStore() { gtk_window_destroy(GTK_WINDOW(window)); }

  // Spins the main loop until the page's own script has set the title and loading has ended. Use
  // each view for one load: a title left by an earlier load could end the wait too early.
  bool loadAndStore(const std::string& url) {
    webkit_web_view_load_uri(view, url.c_str());
    return testsupport::spinUntil([&] {
      const char* title = webkit_web_view_get_title(view);
      return title && std::string(title) == "stored" && !webkit_web_view_is_loading(view);
    });
  }
};

// Turns the asynchronous fetch into a plain return value. The optional tells "not answered yet"
// from "answered with no records", and a failure or a missing answer comes back as a marker name,
// so a check for an empty list cannot pass by mistake. Sorting frees the callers from the engine's
// order.
std::vector<std::string> recordNames(const std::shared_ptr<WebsiteDataStore>& store) {
  std::optional<std::vector<std::string>> names;
  EngineWebsiteDataBackend::shared()->fetchRecords(
      store, WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, [&](WebsiteDataRecordsOutcome records) {
        names.emplace();
        if (!records)
          names->push_back("<failed>");
        else
          for (const auto& record : *records) names->push_back(record.displayName);
        std::sort(names->begin(), names->end());
      });
  testsupport::spinUntil([&] { return names.has_value(); });
  return names.value_or(std::vector<std::string>{"<no answer>"});
}

} // namespace

TEST(EngineWebsiteData, ClearingOneSiteLeavesOtherSitesAndPrivateStores) {
  testsupport::LoopbackServer server;
  server.handle("/store", testsupport::LoopbackResponse::html(storingPage));

  WebsiteDataStorePolicy policy;
  auto standard = policy.dataStore(BrowsingMode::standard());
  ASSERT_TRUE(standard->isPersistent());
  EXPECT_EQ(policy.dataStore(BrowsingMode::standard()), standard);
  const foundation::UUID privateID;
  auto privateStore = policy.dataStore(BrowsingMode::privateSession(privateID));
  ASSERT_NE(privateStore->networkSession(), standard->networkSession());

  {
    PageOnStore numeric(standard), named(standard), hidden(privateStore);
    ASSERT_TRUE(numeric.loadAndStore(server.url("/store")));
    ASSERT_TRUE(named.loadAndStore(server.url("/store", testsupport::LoopbackServer::Scheme::http, "localhost")));
    ASSERT_TRUE(hidden.loadAndStore(server.url("/store")));
  }
  ASSERT_EQ(recordNames(standard), (std::vector<std::string>{"127.0.0.1", "localhost"}));
  ASSERT_EQ(recordNames(privateStore), (std::vector<std::string>{"127.0.0.1"}));

  bool done = false;
  policy.clearStandardData(std::string("127.0.0.1"), StandardWebsiteDataSelection::siteData,
                           [&](WebsiteDataClearOutcome outcome) { done = outcome.has_value(); });
  EXPECT_FALSE(done);
  TALVO_WAIT_UNTIL(done);
  EXPECT_EQ(recordNames(standard), (std::vector<std::string>{"localhost"}));
  EXPECT_EQ(recordNames(privateStore), (std::vector<std::string>{"127.0.0.1"}));

  // Reset first, or the wait below would end at once on the earlier result.
  done = false;
  policy.clearStandardData(std::nullopt, StandardWebsiteDataSelection::all,
                           [&](WebsiteDataClearOutcome outcome) { done = outcome.has_value(); });
  TALVO_WAIT_UNTIL(done);
  EXPECT_TRUE(recordNames(standard).empty());
  EXPECT_EQ(recordNames(privateStore), (std::vector<std::string>{"127.0.0.1"}));

  // Ending a session takes no completion, so the test lists the records again and again until none
  // are left. The privateStore pointer keeps the store alive for those listings.
  policy.endPrivateSession(privateID);
  EXPECT_TRUE(testsupport::spinUntil([&] { return recordNames(privateStore).empty(); }));
}

TEST(EngineWebsiteData, PersistentStoreLivesUnderTheAppFolders) {
  WebsiteDataStorePolicy policy;
  auto session = policy.dataStore(BrowsingMode::standard())->networkSession();
  auto* manager = webkit_network_session_get_website_data_manager(session);
  // TALVO_HOME has to be set, since a std::string cannot be built from a null pointer. Below,
  // rfind(base, 0) tries position 0 only, so a result of 0 means the folder path starts with base.
  const std::string base = g_getenv("TALVO_HOME");
  EXPECT_EQ(std::string(webkit_website_data_manager_get_base_data_directory(manager)).rfind(base, 0), 0u);
  EXPECT_EQ(std::string(webkit_website_data_manager_get_base_cache_directory(manager)).rfind(base, 0), 0u);
  EXPECT_FALSE(webkit_network_session_is_ephemeral(session));
}
