// The sponsored store against a fake fetcher and a defaults file of the test:
// when it asks, what it keeps and serves, the back-off after a failure,
// shared exchanges, hidden entries and records it cannot read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "home/HomeSponsoredShortcutStore.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"

namespace {

using Store = HomeSponsoredShortcutStore;

// Drives the store with a passed-in clock and a fetch function that just records the request, so
// the test decides when and how an exchange ends. ask() returns an answer the store gave at once;
// otherwise answerLast() finishes the newest recorded fetch and the result turns up in lastAnswer.
// What the store remembers lies in the defaults under a cache key and a failure key, which tests
// fill beforehand or read back. restart() replaces the store but keeps the defaults and the
// recorded fetches, so request counts run on across it.
const HomeSponsoredServiceSettings settings{"ads.example.com", "talvo.example.org"};
// Its host equals the second settings value, which makes it one of the maker's own entries: the
// kind still served from an unusable record after a failure.
const HomeSponsoredShortcut own{"Own", "https://talvo.example.org/own"};
const HomeSponsoredShortcut other{"Other", "https://other.example.com/"};
const HomeSponsoredShortcut third{"Third", "https://third.example.com/"};
// Seconds as a double, so that tests can step to half a second before a limit.
constexpr double t0 = 1'700'000'000;

struct Fetch {
  std::string language;
  std::string acceptLanguage;
  std::vector<std::string> held;
  // Kept unanswered until a test calls it; until then the exchange counts as running and further
  // calls of the group join it.
  Store::RefreshCompletion answer;
};

// Member order matters: defaults needs the folder's path, and the store, which points at defaults
// and whose fetch function captures the fixture, is destroyed before defaults and fetches.
struct SponsoredStoreTest : ::testing::Test {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  std::vector<Fetch> fetches;
  std::unique_ptr<Store> store;

  void SetUp() override { restart(); }

  void restart() {
    store = std::make_unique<Store>(
        &defaults,
        [this](const std::string& language, const std::string& acceptLanguage, const std::vector<std::string>& held,
               Store::RefreshCompletion answer) {
          fetches.push_back({language, acceptLanguage, held, std::move(answer)});
        },
        settings);
  }

  // The answer of one call; nullopt while it still waits on a fetch.
  std::optional<std::vector<HomeSponsoredShortcut>> ask(double now, const std::string& language = "other",
                                                        const std::set<std::string>& excluding = {}) {
    // Shared with the callback because the answer may arrive long after ask() has returned.
    auto answer = std::make_shared<std::optional<std::vector<HomeSponsoredShortcut>>>();
    store->shortcuts(language, "en-US", excluding, foundation::Date(now),
                     [answer](std::vector<HomeSponsoredShortcut> shortcuts) { *answer = std::move(shortcuts); });
    lastAnswer = answer;
    return *answer;
  }
  std::shared_ptr<std::optional<std::vector<HomeSponsoredShortcut>>> lastAnswer;

  void answerLast(std::optional<HomeSponsoredRefresh> refresh) {
    ASSERT_FALSE(fetches.empty());
    // The completion is moved out first, so it stays alive even if answering records another fetch
    // and the vector reallocates. A fetch can therefore be answered once.
    auto answer = std::move(fetches.back().answer);
    ASSERT_TRUE(answer);
    answer(std::move(refresh));
  }

  // Raw JSON, for records the store's own encoder would not write.
  void storeCache(const nlohmann::json& record) { defaults.setData(Store::cacheKey, record.dump()); }
  void storeCache(const Store::CacheRecord& record) { defaults.setData(Store::cacheKey, *Store::encodeCache(record)); }
  void storeFailure(const std::string& language, double failedAt) {
    defaults.setData(Store::failureKey, nlohmann::json{{"language", language}, {"failedAt", failedAt}}.dump());
  }
  // Gives nullopt both for a missing record and for one that does not decode.
  std::optional<Store::CacheRecord> cacheRecord() const {
    const auto bytes = defaults.dataValue(Store::cacheKey);
    return bytes ? Store::decodeCache(*bytes) : std::nullopt;
  }
};

TEST_F(SponsoredStoreTest, FirstCallAsksOnceAndKeepsTheAnswerForItsLifetime) {
  EXPECT_FALSE(ask(t0, "zh-Hans"));
  ASSERT_EQ(fetches.size(), 1u);
  // The tag is reduced to a group before the request: zh-Hans is asked as "other", whereas plain
  // zh stays "zh".
  EXPECT_EQ(fetches[0].language, "other");
  EXPECT_EQ(fetches[0].acceptLanguage, "en-US");
  EXPECT_TRUE(fetches[0].held.empty());
  answerLast(HomeSponsoredRefresh{{other, own}, false, 30});
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ(**lastAnswer, (std::vector{other, own}));
  // The answer gave a lifetime of 30 seconds but 600 is stored: short lifetimes are raised to ten
  // minutes. The moment kept is that of the call, t0.
  EXPECT_EQ(cacheRecord(), (Store::CacheRecord{"other", t0, {other, own}, 600}));
  EXPECT_FALSE(defaults.contains(Store::failureKey));

  // Within its lifetime, also after a restart: served without asking.
  restart();
  EXPECT_EQ(ask(t0 + 599.5), (std::vector{other, own}));
  EXPECT_EQ(fetches.size(), 1u);
  // At exactly its lifetime it has expired: asked again, the held entries sent.
  EXPECT_FALSE(ask(t0 + 600));
  ASSERT_EQ(fetches.size(), 2u);
  EXPECT_EQ(fetches[1].held, (std::vector<std::string>{other.url, own.url}));
}

TEST_F(SponsoredStoreTest, FreshnessBoundariesAndClockSetBack) {
  const double t = t0;
  // Age 100 with a lifetime of 100 is expired, age 99.5 is fresh: the age must be below the
  // lifetime.
  storeCache(Store::CacheRecord{"other", t - 100, {other}, 100});
  EXPECT_FALSE(Store::isFresh(store->loadCache("other"), t));
  storeCache(Store::CacheRecord{"other", t - 99.5, {other}, 100});
  EXPECT_TRUE(Store::isFresh(store->loadCache("other"), t));
  // Without a stored lifetime one day applies, so an age of 86,399 seconds is still fresh.
  storeCache(Store::CacheRecord{"other", t - 86'399, {other}, std::nullopt});
  EXPECT_TRUE(Store::isFresh(store->loadCache("other"), t));
  // The age is just 10 seconds, far below a day, so it is the zero moment that keeps this record
  // from being fresh.
  storeCache(Store::CacheRecord{"other", 0, {other}, std::nullopt});
  EXPECT_FALSE(Store::isFresh(store->loadCache("other"), 10));

  // A record from the future is not fresh: the service is asked, and when it
  // fails only the maker's own entries are served.
  storeCache(Store::CacheRecord{"other", t + 50, {other, own}, 600});
  EXPECT_FALSE(ask(t));
  ASSERT_EQ(fetches.size(), 1u);
  answerLast(std::nullopt);
  // The record held other and own; after the failure other is dropped and own remains.
  EXPECT_EQ(**lastAnswer, (std::vector{own}));
  EXPECT_EQ(cacheRecord()->cachedAt, t + 50); // left as it was
}

TEST_F(SponsoredStoreTest, FailureBacksOffForTenMinutesOfItsOwnGroup) {
  EXPECT_FALSE(ask(t0));
  answerLast(std::nullopt);
  // With no record to fall back on, a failure still answers the caller, with an empty list.
  EXPECT_EQ(**lastAnswer, std::vector<HomeSponsoredShortcut>{});
  EXPECT_FALSE(defaults.contains(Store::cacheKey));
  EXPECT_EQ(ask(t0 + 599), std::vector<HomeSponsoredShortcut>{});
  EXPECT_EQ(fetches.size(), 1u);
  // The other group is not held back by it.
  EXPECT_FALSE(ask(t0 + 1, "zh"));
  EXPECT_EQ(fetches.size(), 2u);
  EXPECT_EQ(fetches[1].language, "zh");
  // An empty answer is a success, not a failure. It also clears the failure record, although that
  // was written for the other group.
  answerLast(HomeSponsoredRefresh{});
  EXPECT_FALSE(defaults.contains(Store::failureKey));

  storeFailure("other", t0);
  // The back-off ends at exactly 600 seconds; at 599 the store still held back.
  EXPECT_FALSE(ask(t0 + 600));
  EXPECT_EQ(fetches.size(), 3u);
  // Ends the exchange, so that the next call cannot simply join it. It also leaves a failure at t0
  // + 600, which would hold back the call at t0 + 700 if the next line did not replace it.
  answerLast(std::nullopt);
  // A failure record from the future does not hold the store back.
  storeFailure("other", t0 + 10'000);
  EXPECT_FALSE(ask(t0 + 700));
  EXPECT_EQ(fetches.size(), 4u);
}

TEST_F(SponsoredStoreTest, ARecordOfTheOtherGroupCountsAsNone) {
  storeCache(Store::CacheRecord{"zh", t0, {own, other}, 600});
  EXPECT_FALSE(ask(t0 + 10, "en"));
  ASSERT_EQ(fetches.size(), 1u);
  // The zh record is fresh, yet nothing from it is sent for "en", which belongs to the group
  // "other".
  EXPECT_TRUE(fetches[0].held.empty());
  answerLast(std::nullopt);
  // Even the maker's own entry is not taken from a record of another group.
  EXPECT_EQ(**lastAnswer, std::vector<HomeSponsoredShortcut>{});
  // The failure of "other" neither replaced the zh record nor blocks zh, so it is served at once.
  EXPECT_EQ(ask(t0 + 10, "zh"), (std::vector{own, other}));
}

TEST_F(SponsoredStoreTest, ConcurrentCallsOfOneGroupShareOneExchange) {
  EXPECT_FALSE(ask(t0));
  // Kept aside because the next ask() replaces lastAnswer.
  auto first = lastAnswer;
  EXPECT_FALSE(ask(t0 + 1));
  auto second = lastAnswer;
  ASSERT_EQ(fetches.size(), 1u);
  answerLast(HomeSponsoredRefresh{{other, third}, false, std::nullopt});
  ASSERT_TRUE(first->has_value());
  ASSERT_TRUE(second->has_value());
  EXPECT_EQ(**first, **second);
  EXPECT_EQ(**first, (std::vector{other, third}));
  // Each call writes its own record; the last one's moment stands.
  EXPECT_EQ(cacheRecord(), (Store::CacheRecord{"other", t0 + 1, {other, third}, 86'400}));
  // The exchange is over: a due call asks again.
  EXPECT_FALSE(ask(t0 + 100'000));
  EXPECT_EQ(fetches.size(), 2u);
}

TEST_F(SponsoredStoreTest, HiddenEntriesAreNeitherSentNorKeptButAFreshCacheStillServesThem) {
  storeCache(Store::CacheRecord{"other", t0, {own, other}, 600});
  const std::set<std::string> hidden{"https://talvo.example.org/own"};
  // At an age of 1 second the record is served as it stands, hidden entry included; hiding matters
  // once the store asks again.
  EXPECT_EQ(ask(t0 + 1, "other", hidden), (std::vector{own, other}));
  EXPECT_FALSE(ask(t0 + 601, "other", hidden));
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].held, (std::vector<std::string>{other.url}));
  answerLast(HomeSponsoredRefresh{{third}, false, 3600});
  // The new list replaces the held one: other was sent but is not served again.
  EXPECT_EQ(**lastAnswer, (std::vector{third}));
}

TEST_F(SponsoredStoreTest, HandEditedAndUnreadableRecords) {
  // Three entries, two of them one address: two distinct, named entries.
  storeCache(nlohmann::json{{"language", "other"},
                            {"cachedAt", t0},
                            {"shortcuts",
                             {{{"name", "  "}, {"url", "https://www.dup.example.com/"}},
                              {{"name", "Dup again"}, {"url", "https://dup.example.com"}},
                              {{"name", "Next\nline"}, {"url", "https://next.example.com/"}}}}});
  EXPECT_EQ(ask(t0 + 1), (std::vector<HomeSponsoredShortcut>{{"dup.example.com", "https://www.dup.example.com/"},
                                                             {"Next line", "https://next.example.com/"}}));
  EXPECT_TRUE(fetches.empty());

  // Broken JSON, a moment given as text, an entry without a name, and a lifetime given as text:
  // one wrong field makes the whole record unreadable.
  for (const std::string bytes :
       {"not json", R"({"language": "other", "cachedAt": "1", "shortcuts": []})",
        R"({"language": "other", "cachedAt": 1, "shortcuts": [{"url": "https://a.example/"}]})",
        R"({"language": "other", "cachedAt": 1, "shortcuts": [], "duration": "60"})"}) {
    defaults.setData(Store::cacheKey, bytes);
    // The round before failed at t0 and left a failure record, which would keep this round from
    // asking.
    defaults.remove(Store::failureKey);
    fetches.clear();
    EXPECT_FALSE(ask(t0)) << bytes;
    ASSERT_EQ(fetches.size(), 1u) << bytes;
    EXPECT_TRUE(fetches[0].held.empty());
    answerLast(std::nullopt);
    EXPECT_EQ(**lastAnswer, std::vector<HomeSponsoredShortcut>{});
    EXPECT_EQ(defaults.dataValue(Store::cacheKey), bytes) << "an unreadable record is left as it is";
  }
  // A text value where bytes belong, and a failure record that does not decode.
  defaults.setString(Store::cacheKey, "text");
  defaults.setData(Store::failureKey, "{}");
  fetches.clear();
  EXPECT_FALSE(ask(t0));
  EXPECT_EQ(fetches.size(), 1u);
}

TEST_F(SponsoredStoreTest, WithoutAServiceNothingIsAskedReadOrWritten) {
  // At t0 + 10,000 this back-off is long over, so a working store would ask; the record must come
  // through untouched.
  storeFailure("other", t0);
  const auto before = defaults.jsonValue(Store::failureKey);
  std::vector<std::unique_ptr<Store>> stores;
  stores.push_back(std::make_unique<Store>());
  // An empty service name switches the store off just like the default constructor.
  stores.push_back(Store::withService(HomeSponsoredServiceSettings{"", "talvo.example.org"}, &defaults));
  for (const auto& off : stores) {
    EXPECT_FALSE(off->isOn());
    // Captured by reference, so the answer has to come within the call. The optional tells an
    // empty answer from none.
    std::optional<std::vector<HomeSponsoredShortcut>> answer;
    off->shortcuts("other", "en", {}, foundation::Date(t0 + 10'000),
                   [&](std::vector<HomeSponsoredShortcut> shortcuts) { answer = std::move(shortcuts); });
    EXPECT_EQ(answer, std::vector<HomeSponsoredShortcut>{});
  }
  EXPECT_FALSE(defaults.contains(Store::cacheKey));
  EXPECT_EQ(defaults.jsonValue(Store::failureKey), before);
}

TEST_F(SponsoredStoreTest, AStoreThatGoesWhileItAsksAnswersNoOne) {
  EXPECT_FALSE(ask(t0));
  // Taken out before the store goes, to play a reply that arrives late. It must neither reach the
  // caller nor write a record.
  auto answer = std::move(fetches.back().answer);
  store.reset();
  answer(HomeSponsoredRefresh{{other}, false, std::nullopt});
  EXPECT_FALSE(lastAnswer->has_value());
  EXPECT_FALSE(defaults.contains(Store::cacheKey));
}

} // namespace
