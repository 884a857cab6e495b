#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "home/FaviconTestImages.h"
#include "home/HomeFaviconStore.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"

namespace {

using Store = HomeFaviconStore;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

const std::string icon = testsupport::plainImage(32, 32, 0x3366ccff);
const std::string otherIcon = testsupport::plainImage(48, 48, 0xcc6633ff);
const char* fixedPaths[] = {"/apple-touch-icon.png", "/apple-touch-icon-precomposed.png", "/favicon.ico"};

struct FaviconStoreTest : ::testing::Test {
  LoopbackServer server;
  testsupport::TempFolder folder;
  double clock = 1'700'000'000;
  std::unique_ptr<runtime::UserDefaults> defaults;
  std::unique_ptr<Store> store;

  void SetUp() override { restart(); }

  // A new store on the same folders and records, as after a restart.
  void restart(std::optional<std::filesystem::path> caches = std::nullopt) {
    store.reset();
    defaults = std::make_unique<runtime::UserDefaults>(folder.path() / "defaults.json");
    Store::Configuration configuration;
    configuration.cachesFolder = caches ? *caches : folder.path() / "caches";
    configuration.defaults = defaults.get();
    configuration.now = [this] { return clock; };
    configuration.network.tlsDatabase = LoopbackServer::tlsDatabase();
    store = std::make_unique<Store>(std::move(configuration));
  }

  // An https page on the loopback server; "localhost" and "127.0.0.1" are two hosts of it.
  std::string page(const std::string& path = "/page", const std::string& host = "localhost") {
    return server.httpsURL(path, host);
  }

  Store::Lookup lookUp(const std::string& address) {
    std::optional<Store::Lookup> answer;
    store->lookUpFavicon(url(address), [&](Store::Lookup lookup) { answer = std::move(lookup); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return answer.has_value(); }));
    return answer.value_or(Store::Lookup{});
  }

  void record(const std::string& address, const std::vector<std::string>& icons) {
    std::vector<foundation::URL> urls;
    for (const auto& text : icons) urls.push_back(url(text));
    bool done = false;
    store->recordDeclaredIcons(url(address), urls, [&] { done = true; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return done; }));
  }

  void storePage(const std::string& bytes, const std::string& address) {
    bool done = false;
    store->storePageFavicon(bytes, url(address), [&] { done = true; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return done; }));
  }

  std::size_t fixedRequests() const {
    std::size_t count = 0;
    for (const char* path : fixedPaths) count += server.requestCount(path);
    return count;
  }
  std::filesystem::path fileFor(const std::string& key) const {
    return folder.path() / "caches" / Store::cacheFolderName / Store::fileName(key);
  }
  // Disk writes run on the store's worker; a new store waits for them.
  void flushDisk() { restart(); }
};

} // namespace

TEST_F(FaviconStoreTest, FirstImageAmongTheFixedCandidatesIsKeptAndSurvivesARestart) {
  server.handle("/apple-touch-icon.png", LoopbackResponse::withStatus(404));
  server.handle("/apple-touch-icon-precomposed.png", LoopbackResponse::html("<p>status 200, not an image</p>"));
  server.handle("/favicon.ico", LoopbackResponse::png(icon));

  auto first = lookUp(page("/a?x=1"));
  EXPECT_EQ(first.bytes, icon);
  EXPECT_EQ(first.source, Store::Source::network);
  ASSERT_EQ(fixedRequests(), 3u);
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.header("Accept"), Store::acceptHeader);
    EXPECT_EQ(request.header("User-Agent"), Store::userAgent);
    EXPECT_FALSE(request.header("Referer")) << request.path;
    EXPECT_FALSE(request.header("Cookie"));
  }
  EXPECT_TRUE(store->failures().empty());
  EXPECT_EQ(store->downloadsStarted(), 1u);

  // The same host over http shares the icon; no second download.
  auto again = lookUp("http://localhost/other");
  EXPECT_EQ(again.source, Store::Source::memory);
  EXPECT_EQ(fixedRequests(), 3u);

  flushDisk();
  ASSERT_TRUE(std::filesystem::exists(fileFor("localhost")));
  auto afterRestart = lookUp(page("/b"));
  EXPECT_EQ(afterRestart.bytes, icon);
  EXPECT_EQ(afterRestart.source, Store::Source::disk);
  EXPECT_EQ(lookUp(page("/c")).source, Store::Source::memory);
  EXPECT_EQ(fixedRequests(), 3u);

  // Another host of the same server is its own key.
  EXPECT_EQ(lookUp(page("/", "127.0.0.1")).source, Store::Source::network);
  EXPECT_EQ(fixedRequests(), 6u);
}

TEST_F(FaviconStoreTest, ConcurrentCallsForOneHostShareOneDownload) {
  server.handle("/apple-touch-icon.png", [](const LoopbackRequest&) {
    auto response = LoopbackResponse::png(icon);
    response.delay = std::chrono::milliseconds(300);
    return response;
  });
  constexpr int callers = 100;
  std::vector<std::optional<std::string>> answers;
  for (int i = 0; i < callers; ++i)
    store->favicon(url(page("/p" + std::to_string(i))),
                   [&](std::optional<std::string> bytes) { answers.push_back(bytes); });
  TALVO_WAIT_UNTIL(answers.size() == callers);
  for (const auto& answer : answers) EXPECT_EQ(answer, icon);
  EXPECT_EQ(server.requestCount("/apple-touch-icon.png"), 1u);
  EXPECT_EQ(store->downloadsStarted(), 1u);
}

TEST_F(FaviconStoreTest, AFailedHostWaitsSixHundredSeconds) {
  auto failed = lookUp(page());
  EXPECT_FALSE(failed.bytes);
  EXPECT_EQ(fixedRequests(), 3u);
  ASSERT_EQ(store->failures().at("localhost"), clock);
  EXPECT_EQ(defaults->jsonValue(Store::failuresKey)->at("localhost").get<double>(), clock);

  clock += 599;
  EXPECT_EQ(lookUp(page()).source, Store::Source::blocked);
  EXPECT_EQ(fixedRequests(), 3u);

  // Private pages are not blocked, and leave nothing.
  server.handle("/favicon.ico", LoopbackResponse::png(icon));
  std::optional<std::optional<std::string>> privateAnswer;
  store->fetchFavicon(url(page()), [&](std::optional<std::string> bytes) { privateAnswer = bytes; });
  TALVO_WAIT_UNTIL(privateAnswer.has_value());
  EXPECT_EQ(*privateAnswer, icon);
  EXPECT_FALSE(store->holdsInMemory("localhost"));
  EXPECT_EQ(store->failures().at("localhost"), clock - 599);

  // The window is half-open: at 600 seconds the host is asked again.
  clock += 1;
  auto retried = lookUp(page());
  EXPECT_EQ(retried.source, Store::Source::network);
  EXPECT_EQ(retried.bytes, icon);
  EXPECT_FALSE(store->failures().contains("localhost"));

  // A failure dated in the future blocks nothing.
  defaults->setJson(Store::failuresKey, {{"127.0.0.1", clock + 10'000}});
  restart();
  EXPECT_EQ(lookUp(page("/", "127.0.0.1")).source, Store::Source::network);
}

// The process-wide store is made without defaults and outlives the standard
// ones, which can be replaced: it writes to the standard defaults of the moment.
TEST_F(FaviconStoreTest, WithoutGivenDefaultsTheRecordsGoToTheStandardDefaultsOfTheMoment) {
  Store::Configuration configuration;
  configuration.now = [this] { return clock; };
  configuration.network.tlsDatabase = LoopbackServer::tlsDatabase();
  store = std::make_unique<Store>(std::move(configuration));
  runtime::UserDefaults::resetStandard();
  EXPECT_FALSE(lookUp(page()).bytes);
  const auto stored = runtime::UserDefaults::standard().jsonValue(Store::failuresKey);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->at("localhost").get<double>(), clock);
  store.reset();
  runtime::UserDefaults::resetStandard();
}

TEST_F(FaviconStoreTest, PageIconsClearTheFailureAndBadBytesChangeNothing) {
  lookUp(page());
  ASSERT_TRUE(store->failures().contains("localhost"));
  storePage(favicontest::pngOfSize(Store::maximumIconBytes + 1), page());
  storePage("<html>not an image</html>", page());
  storePage(favicontest::decompressionBombPNG(), page());
  EXPECT_FALSE(store->holdsInMemory("localhost"));
  EXPECT_TRUE(store->failures().contains("localhost"));

  const std::string exact = favicontest::pngOfSize(Store::maximumIconBytes);
  storePage(exact, page());
  EXPECT_FALSE(store->failures().contains("localhost"));
  const auto answer = lookUp(page());
  EXPECT_EQ(answer.source, Store::Source::memory);
  EXPECT_EQ(answer.bytes, exact);

  // No host: no answer and no disk or network use.
  EXPECT_EQ(lookUp("about:blank").source, Store::Source::none);
  // Another scheme with a host gets the cached icon, but never a download or a failure.
  EXPECT_EQ(lookUp("ftp://localhost/file").bytes, exact);
  EXPECT_EQ(lookUp("ftp://elsewhere.example/").source, Store::Source::none);
  for (const char* plain : {"http://intranet:8080/", "http://10.0.0.1/", "http://[::2]/", "http://printer.local/"})
    EXPECT_EQ(lookUp(plain).source, Store::Source::none) << plain;
  EXPECT_FALSE(store->failures().contains("elsewhere.example"));
  EXPECT_EQ(store->downloadsStarted(), 1u);
}

TEST_F(FaviconStoreTest, BodySizeCapAndRedirects) {
  const std::string exact = favicontest::pngOfSize(Store::maximumIconBytes);
  server.handle("/apple-touch-icon.png", LoopbackResponse::png(favicontest::pngOfSize(Store::maximumIconBytes + 1)));
  // Without a Content-Length the cap holds while reading.
  server.handle("/apple-touch-icon-precomposed.png", [](const LoopbackRequest&) {
    LoopbackResponse response = LoopbackResponse::png("");
    const std::string big = favicontest::pngOfSize(Store::maximumIconBytes + 1);
    for (std::size_t at = 0; at < big.size(); at += 256 * 1024) response.chunks.push_back(big.substr(at, 256 * 1024));
    response.chunkInterval = std::chrono::milliseconds(1);
    return response;
  });
  server.handle("/favicon.ico", LoopbackResponse::png(exact));
  EXPECT_EQ(lookUp(page()).bytes, exact);
  EXPECT_EQ(fixedRequests(), 3u);

  // https to http is not followed; a loop ends after five hops; https hops are followed.
  server.clearRequests();
  server.handle("/apple-touch-icon.png", LoopbackResponse::redirect(server.url("/plain.png")));
  server.handle("/apple-touch-icon-precomposed.png", LoopbackResponse::redirect("/apple-touch-icon-precomposed.png"));
  server.handle("/favicon.ico", LoopbackResponse::redirect(server.httpsURL("/moved.ico", "127.0.0.1")));
  server.handle("/moved.ico", LoopbackResponse::png(otherIcon));
  server.handle("/plain.png", LoopbackResponse::png(icon));
  EXPECT_EQ(lookUp(page("/", "127.0.0.1")).bytes, otherIcon);
  EXPECT_EQ(server.requestCount("/plain.png"), 0u);
  EXPECT_EQ(server.requestCount("/apple-touch-icon-precomposed.png"), 6u);
}

TEST_F(FaviconStoreTest, AStalledServerMovesOnToTheNextCandidate) {
  server.handle("/apple-touch-icon.png", LoopbackResponse::never());
  server.handle("/apple-touch-icon-precomposed.png", LoopbackResponse::png(icon));
  EXPECT_EQ(lookUp(page()).bytes, icon);
}

TEST_F(FaviconStoreTest, DeclaredIconsDownloadOncePerList) {
  server.handle("/one.png", LoopbackResponse::png(icon));
  server.handle("/two.png", LoopbackResponse::png(otherIcon));
  const std::string list1 = page("/one.png");
  const std::string foreign = page("/two.png", "127.0.0.1");

  record(page("/article"), {"http://localhost/insecure.png", list1});
  EXPECT_EQ(server.requestCount("/one.png"), 1u);
  EXPECT_EQ(store->declaredSources().at("localhost"), list1);
  EXPECT_EQ(lookUp(page()).bytes, icon);
  // A declared icon on the page's host carries the page's origin as Referer.
  EXPECT_EQ(server.requests().back().header("Referer"), server.httpsURL("/", "localhost"));

  record(page("/article"), {list1});
  EXPECT_EQ(server.requestCount("/one.png"), 1u);

  // A changed list downloads again; an icon on another host has no Referer.
  record(page("/article"), {foreign, list1});
  EXPECT_EQ(server.requestCount("/two.png"), 1u);
  EXPECT_FALSE(server.requests().back().header("Referer"));
  EXPECT_EQ(store->declaredSources().at("localhost"), foreign + "\n" + list1);
  EXPECT_EQ(lookUp(page()).bytes, otherIcon);

  // Without the icon (file gone, memory empty after a restart) the same list is fetched again.
  flushDisk();
  std::filesystem::remove(fileFor("localhost"));
  record(page("/article"), {foreign, list1});
  EXPECT_EQ(server.requestCount("/two.png"), 2u);

  // A failed declared download changes nothing.
  const auto sourcesBefore = store->declaredSources();
  record(page("/article"), {page("/missing.png")});
  EXPECT_EQ(store->declaredSources(), sourcesBefore);
  EXPECT_TRUE(store->failures().empty());
  EXPECT_EQ(lookUp(page()).bytes, otherIcon);
}

TEST_F(FaviconStoreTest, MemoryKeepsTheSixtyFourMostRecentHosts) {
  for (int i = 0; i < 65; ++i) storePage(icon, "https://h" + std::to_string(i) + ".example/");
  EXPECT_EQ(store->memoryOrder().size(), 64u);
  EXPECT_FALSE(store->holdsInMemory("h0.example"));
  // A memory hit makes that host the most recent.
  EXPECT_EQ(lookUp("https://h1.example/").source, Store::Source::memory);
  EXPECT_EQ(store->memoryOrder().back(), "h1.example");
  // The evicted host is still on disk and comes back into memory.
  EXPECT_EQ(lookUp("https://h0.example/").source, Store::Source::disk);
  EXPECT_TRUE(store->holdsInMemory("h0.example"));
  EXPECT_FALSE(store->holdsInMemory("h2.example"));
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(FaviconStoreTest, DamagedFilesAndRecordsAndAnUnwritableCacheFolder) {
  // A corrupt file is a miss; the next good icon overwrites it.
  std::filesystem::create_directories(fileFor("localhost").parent_path());
  std::ofstream(fileFor("localhost")) << "garbage";
  server.handle("/favicon.ico", LoopbackResponse::png(icon));
  EXPECT_EQ(lookUp(page()).source, Store::Source::network);

  // Records of the wrong kind are dropped, the rest kept.
  defaults->setJson(Store::failuresKey, {{"a.example", "yesterday"}, {"b.example", 12.5}});
  defaults->setJson(Store::declaredSourcesKey, {{"a.example", 3}, {"b.example", "https://b.example/i.png"}});
  restart();
  EXPECT_EQ(store->failures(), (std::map<std::string, double>{{"b.example", 12.5}}));
  EXPECT_EQ(store->declaredSources(), (std::map<std::string, std::string>{{"b.example", "https://b.example/i.png"}}));

  // Where the caches folder should be there is a file: icons live in memory only, records are still saved.
  const auto blocked = folder.write("not-a-folder", "x");
  restart(blocked);
  EXPECT_FALSE(store->cacheDirectory());
  storePage(icon, page());
  EXPECT_EQ(lookUp(page()).source, Store::Source::memory);
  server.remove("/favicon.ico");
  restart(blocked);
  EXPECT_FALSE(store->holdsInMemory("localhost"));
  EXPECT_EQ(lookUp(page()).source, Store::Source::network);
  EXPECT_TRUE(defaults->jsonValue(Store::failuresKey)->contains("localhost"));
}
