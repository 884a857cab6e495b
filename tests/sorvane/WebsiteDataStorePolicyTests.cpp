// The policy's decisions against a recording backend: which store a mode
// gets, which types a selection removes, and which records a host clears.
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "Sorvane/WebsiteHostMatching.h"
#include "support/MainLoopWait.h"

#include <gtest/gtest.h>

using namespace sorvane;

namespace {

// One bit for each type, so sets combine with |. Together they make 1 + 2 + 4 + 8 + 16 = 31, the
// value allTypes() returns below; a new type here has to be added there as well.
constexpr WebsiteDataTypes memoryCache = 1, diskCache = 2, fetchCache = 4, cookies = 8, localStorage = 16;

// Notes each fetch and removal and queues its answer instead of giving it. Nothing is answered
// until a test calls answerAll, or dropAll to destroy the handlers unanswered, so a test can look
// at the state between a request and its answer.
struct RecordingBackend : WebsiteDataBackend {
  std::shared_ptr<WebsiteDataStore> persistent = std::make_shared<WebsiteDataStore>();
  // Holds on to every private store made, so their addresses stay distinct for the whole test.
  std::vector<std::shared_ptr<WebsiteDataStore>> made;
  std::vector<std::string> recordNames;
  // What reached the engine.
  std::vector<std::pair<WebsiteDataStore*, WebsiteDataTypes>> removeAllCalls;
  std::vector<WebsiteDataTypes> fetchCalls;
  std::vector<std::vector<std::string>> removedRecordNames;
  // Answers that are ready to run, in the order the calls came in.
  std::vector<std::function<void()>> pendingHandlers;
  // The engine's failures, to answer with instead of success.
  std::optional<WebsiteDataClearFailure> fetchFailure, removalFailure;

  std::shared_ptr<WebsiteDataStore> defaultStore() override { return persistent; }
  std::shared_ptr<WebsiteDataStore> makeNonPersistentStore() override {
    made.push_back(std::make_shared<WebsiteDataStore>());
    return made.back();
  }
  WebsiteDataTypes allTypes() const override { return 31; }
  WebsiteDataTypes cacheTypes() const override { return memoryCache | diskCache | fetchCache; }
  // The names and the failure are copied when the call is made, so a test has to set recordNames
  // and fetchFailure before it starts a clearing. The types are noted but do not filter: every
  // name in recordNames is returned whatever was asked for.
  void fetchRecords(const std::shared_ptr<WebsiteDataStore>&, WebsiteDataTypes types,
                    std::function<void(WebsiteDataRecordsOutcome)> handler) override {
    fetchCalls.push_back(types);
    std::vector<WebsiteDataRecord> records;
    for (const auto& name : recordNames) records.push_back({name, nullptr});
    auto failure = fetchFailure;
    pendingHandlers.push_back([handler, records, failure] {
      if (failure)
        handler(std::unexpected(*failure));
      else
        handler(records);
    });
  }
  // Notes the names in the order given, which lets a test check the order as well as the choice.
  // The records stay in recordNames, so a later fetch would list them again.
  void removeRecords(const std::shared_ptr<WebsiteDataStore>&, WebsiteDataTypes,
                     const std::vector<WebsiteDataRecord>& records, WebsiteDataClearCompletion handler) override {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.displayName);
    removedRecordNames.push_back(names);
    pendingHandlers.push_back(removalAnswer(std::move(handler)));
  }
  void removeAllData(const std::shared_ptr<WebsiteDataStore>& store, WebsiteDataTypes types,
                     WebsiteDataClearCompletion handler) override {
    removeAllCalls.emplace_back(store.get(), types);
    pendingHandlers.push_back(removalAnswer(std::move(handler)));
  }
  // Shared by both kinds of removal. The failure is copied when the removal is requested, not when
  // it is answered, so removalFailure has to be set before that request.
  std::function<void()> removalAnswer(WebsiteDataClearCompletion handler) {
    return [handler = std::move(handler), failure = removalFailure] {
      if (failure)
        handler(std::unexpected(*failure));
      else
        handler({});
    };
  }
  // The engine goes away without answering.
  void dropAll() { pendingHandlers.clear(); }
  // Answers every engine call made so far, as the engine would later.
  void answerAll() {
    // An answer can lead to a new engine call: the answer to a fetch makes the policy ask for a
    // removal. The loop therefore goes on until the queue stays empty. Clearing one matching host
    // takes two rounds, first the fetch and then the removal.
    while (!pendingHandlers.empty()) {
      // The queue is moved out before the handlers run, because a handler may push to
      // pendingHandlers, and growing a vector while looping over it would invalidate the loop. The
      // clear() is needed since a moved-from vector is not guaranteed to be empty.
      auto handlers = std::move(pendingHandlers);
      pendingHandlers.clear();
      for (auto& handler : handlers) handler();
    }
  }
};

// Members are built in the order declared, so backend has to stay above policy. GoogleTest makes a
// new fixture for each test, so no recorded call carries over.
struct PolicyTest : ::testing::Test {
  std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
  WebsiteDataStorePolicy policy{backend};
};

} // namespace

TEST_F(PolicyTest, StandardModeAlwaysGetsTheOneDefaultStore) {
  auto a = policy.dataStore(BrowsingMode::standard());
  auto b = policy.dataStore(BrowsingMode::standard());
  EXPECT_EQ(a, backend->persistent);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(backend->made.empty());
  // Asking about a session must not create one, and a standard store does not count as private.
  EXPECT_FALSE(policy.hasPrivateSession(foundation::UUID()));
}

TEST_F(PolicyTest, EachPrivateSessionKeepsItsOwnStoreUntilEnded) {
  const foundation::UUID a, b;
  auto firstA = policy.dataStore(BrowsingMode::privateSession(a));
  EXPECT_EQ(policy.dataStore(BrowsingMode::privateSession(a)), firstA);
  auto firstB = policy.dataStore(BrowsingMode::privateSession(b));
  EXPECT_NE(firstA, firstB);
  EXPECT_NE(firstA, backend->persistent);
  EXPECT_TRUE(policy.hasPrivateSession(a));
  EXPECT_TRUE(policy.hasPrivateSession(b));

  // Ending the session wipes its store with every type, 31, rather than just forgetting it. The
  // call has reached the backend by the time endPrivateSession returns, as nothing is answered or
  // spun here.
  policy.endPrivateSession(a);
  EXPECT_FALSE(policy.hasPrivateSession(a));
  ASSERT_EQ(backend->removeAllCalls.size(), 1u);
  EXPECT_EQ(backend->removeAllCalls[0].first, firstA.get());
  EXPECT_EQ(backend->removeAllCalls[0].second, backend->allTypes());

  // The same id gets a new store after its session has ended. firstA is still held, so the new
  // store cannot happen to reuse its address and spoil the comparison.
  auto secondA = policy.dataStore(BrowsingMode::privateSession(a));
  EXPECT_NE(secondA, firstA);
  EXPECT_TRUE(policy.hasPrivateSession(b));
}

TEST_F(PolicyTest, EndingAnUnknownSessionMakesNoEngineCall) {
  policy.endPrivateSession(foundation::UUID());
  EXPECT_TRUE(backend->removeAllCalls.empty());
}

TEST_F(PolicyTest, SelectionsMapToTheirDataTypes) {
  // In numbers, cache is 1 | 2 | 4 = 7 and siteData is 8 | 16 = 24, which is all 31 types without
  // the 7 cache types. The two halves do not overlap, and together they give the full set.
  EXPECT_EQ(policy.dataTypes(StandardWebsiteDataSelection::cache), memoryCache | diskCache | fetchCache);
  EXPECT_EQ(policy.dataTypes(StandardWebsiteDataSelection::siteData), cookies | localStorage);
  EXPECT_EQ(policy.dataTypes(StandardWebsiteDataSelection::all), backend->allTypes());
  EXPECT_EQ(policy.dataTypes(StandardWebsiteDataSelection(
                {StandardWebsiteDataSelection::cache, StandardWebsiteDataSelection::siteData})),
            backend->allTypes());
  // Unknown bits are ignored.
  EXPECT_EQ(policy.dataTypes(StandardWebsiteDataSelection(4 | 1)), memoryCache | diskCache | fetchCache);
}

TEST_F(PolicyTest, AnEmptySelectionCompletesAtOnceWithoutTheEngine) {
  // None of these values holds a bit that the policy knows, so all of them count as empty. done is
  // checked without spinning the main loop: with nothing to clear, the completion runs before
  // clearStandardData returns, and it reports success.
  for (std::int64_t raw : {0, 4, 8 | 16}) {
    bool done = false;
    policy.clearStandardData(std::string("example.com"), StandardWebsiteDataSelection(raw),
                             [&](WebsiteDataClearOutcome outcome) { done = outcome.has_value(); });
    EXPECT_TRUE(done) << raw;
  }
  EXPECT_TRUE(backend->fetchCalls.empty());
  EXPECT_TRUE(backend->removeAllCalls.empty());
}

TEST_F(PolicyTest, ClearingAllSitesTouchesOnlyTheDefaultStoreAndCompletesLaterOnTheMainLoop) {
  // A private session is opened first so that a clearing that reached its store would show up as a
  // second removeAllData call.
  policy.dataStore(BrowsingMode::privateSession(foundation::UUID()));
  int completions = 0;
  // Counting the completions, rather than setting a flag, lets the test notice one that runs
  // twice.
  policy.clearStandardData(std::nullopt, StandardWebsiteDataSelection::cache,
                           [&](WebsiteDataClearOutcome outcome) { completions += outcome.has_value(); });
  ASSERT_EQ(backend->removeAllCalls.size(), 1u);
  EXPECT_EQ(backend->removeAllCalls[0].first, backend->persistent.get());
  backend->answerAll();
  EXPECT_EQ(completions, 0) << "the completion never runs inside the engine's handler";
  ASSERT_TRUE(testsupport::spinUntil([&] { return completions == 1; }));
  // Leaves time for a wrong second completion to arrive before the count is checked again.
  testsupport::spinFor(std::chrono::milliseconds(30));
  EXPECT_EQ(completions, 1);
}

// A window whose spinner turns on a slow machine always has a redraw due.
TEST_F(PolicyTest, AClearingCompletesWhileRedrawsAreAlwaysDue) {
  // In GLib a lower number means a higher priority. This source is at 100 + 20 = 120 and is always
  // ready, so a completion posted at the default idle priority, 200, would never get its turn and
  // the wait below would fail.
  const guint redraws = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  int completions = 0;
  policy.clearStandardData(std::string("example.com"), StandardWebsiteDataSelection::siteData,
                           [&](WebsiteDataClearOutcome outcome) { completions += outcome.has_value(); });
  backend->answerAll();
  // The result is kept and checked after the source is removed, so the endless source does not
  // stay behind in the main loop for later tests.
  const bool completed = testsupport::spinUntil([&] { return completions == 1; });
  g_source_remove(redraws);
  EXPECT_TRUE(completed);
}

TEST_F(PolicyTest, ClearingOneHostRemovesOnlyMatchingRecordsInEngineOrder) {
  // With the host lowercased to example.com, the first name is equal, news.example.com lies under
  // the host, and com is the host's own tail. other.org shares nothing, and notexample.com has no
  // full stop before the shared part.
  backend->recordNames = {"example.com", "other.org", "news.example.com", "notexample.com", "com"};
  int completions = 0;
  policy.clearStandardData(std::string("Example.COM"), StandardWebsiteDataSelection::siteData,
                           [&](WebsiteDataClearOutcome outcome) { completions += outcome.has_value(); });
  // The fetch is requested before clearStandardData returns, and for the selected types only. The
  // removal can follow only once the fetch has been answered.
  ASSERT_EQ(backend->fetchCalls.size(), 1u);
  EXPECT_EQ(backend->fetchCalls[0], cookies | localStorage);
  backend->answerAll();
  ASSERT_EQ(backend->removedRecordNames.size(), 1u);
  EXPECT_EQ(backend->removedRecordNames[0], (std::vector<std::string>{"example.com", "news.example.com", "com"}));
  ASSERT_TRUE(testsupport::spinUntil([&] { return completions == 1; }));
}

TEST_F(PolicyTest, AHostMatchingNothingStillCompletesWithoutRemoval) {
  backend->recordNames = {"other.org"};
  bool done = false;
  policy.clearStandardData(std::string("example.com"), StandardWebsiteDataSelection::all,
                           [&](WebsiteDataClearOutcome outcome) { done = outcome.has_value(); });
  // Only the fetch is there to answer. With no match the policy skips the removal, yet the
  // completion still waits for the main loop, as done is false until it is spun.
  backend->answerAll();
  EXPECT_TRUE(backend->removedRecordNames.empty());
  EXPECT_FALSE(done);
  ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
}

TEST_F(PolicyTest, EngineFailuresAndMissingAnswersEndInOneFailedCompletion) {
  const WebsiteDataClearFailure engineError{WebsiteDataClearError::removalFailed, "network process crashed"};
  // arrange runs before the clearing starts, because the backend copies its failures at each call.
  // answer runs after it and decides how the engine replies, if at all.
  struct Case {
    const char* name;
    std::optional<std::string> host;
    std::function<void(RecordingBackend&)> arrange;
    std::function<void(RecordingBackend&)> answer;
    WebsiteDataClearError expected;
  };
  const std::vector<Case> cases = {
      {"all sites, removal fails", std::nullopt, [&](RecordingBackend& b) { b.removalFailure = engineError; },
       [](RecordingBackend& b) { b.answerAll(); }, WebsiteDataClearError::removalFailed},
      {"one site, listing fails", std::string("example.com"),
       [](RecordingBackend& b) {
         b.fetchFailure = WebsiteDataClearFailure{WebsiteDataClearError::fetchFailed, "gone"};
       },
       [](RecordingBackend& b) { b.answerAll(); }, WebsiteDataClearError::fetchFailed},
      {"one site, removal fails", std::string("example.com"),
       [&](RecordingBackend& b) {
         b.recordNames = {"example.com"};
         b.removalFailure = engineError;
       },
       [](RecordingBackend& b) { b.answerAll(); }, WebsiteDataClearError::removalFailed},
      {"all sites, engine never answers", std::nullopt, [](RecordingBackend&) {},
       [](RecordingBackend& b) { b.dropAll(); }, WebsiteDataClearError::abandoned},
      {"one site, engine never answers the removal", std::string("example.com"),
       [](RecordingBackend& b) { b.recordNames = {"example.com"}; },
       [](RecordingBackend& b) {
         // Only the fetch is answered here, by hand. answerAll would go on to answer the removal
         // that this leads to, while dropAll destroys that removal's handler without calling it.
         auto fetch = std::move(b.pendingHandlers);
         b.pendingHandlers.clear();
         for (auto& handler : fetch) handler();
         b.dropAll();
       },
       WebsiteDataClearError::abandoned},
  };
  for (const auto& c : cases) {
    // Each case gets its own backend and policy, so a failure set for one case does not reach the
    // next.
    auto fake = std::make_shared<RecordingBackend>();
    c.arrange(*fake);
    WebsiteDataStorePolicy failing{fake};
    std::vector<WebsiteDataClearOutcome> outcomes;
    failing.clearStandardData(c.host, StandardWebsiteDataSelection::all,
                              [&](WebsiteDataClearOutcome outcome) { outcomes.push_back(outcome); });
    // For the cases that end in dropAll, destroying the unanswered handler is itself what has to
    // bring about the abandoned outcome.
    c.answer(*fake);
    EXPECT_TRUE(outcomes.empty()) << c.name << ": never inside the engine's handler";
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outcomes.empty(); })) << c.name;
    testsupport::spinFor(std::chrono::milliseconds(30));
    // Exactly one outcome is required, even after the extra wait, and its code is compared but not
    // its message.
    ASSERT_EQ(outcomes.size(), 1u) << c.name;
    ASSERT_FALSE(outcomes[0].has_value()) << c.name;
    EXPECT_EQ(outcomes[0].error().error, c.expected) << c.name;
  }
}

TEST(WebsiteHostMatching, MatchesOnWholeLabelsInEitherDirection) {
  struct Case {
    const char* host;
    const char* record;
    bool matches;
  };
  // An empty host matches an empty record, or one that ends in a full stop, since the rule looks
  // for a full stop followed by the other name. In the escaped names, a hex escape runs on through
  // any following hex digit, so a letter from a to f right after one would become part of it.
  const Case cases[] = {
      {"EXAMPLE.com", "example.com", true},
      {"www.Example.com", "example.com", true}, // host under the record's domain
      {"a.b.example.com", "example.com", true},
      {"example.com", "cdn.example.com", true}, // record under the host
      {"example.com", "notexample.com", false}, // suffix without a full stop
      {"example.com", "ample.com", false},      // tail cut inside a label
      {"example.co.uk", "co.uk", true},         // record named by the host's last labels
      {"example.com", "com", true},
      {"localhost", "a.localhost", true}, // single label host
      {"localhost", "localhost", true},
      {"localhost", "xlocalhost", false},
      {"", "", true},
      {"", "example.com.", true},
      {"", "example.com", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "localhost", false},
      {"caf\xC3\xA9.fr", "cafe\xCC\x81.fr", true},  // canonically equivalent names
      {"\xC3\x84RZTE.de", "\xC3\xA4rzte.de", true}, // non-ASCII letter case
  };
  for (const auto& c : cases) {
    // Both names are normalized here, before the call, so the matcher gets them ready to compare.
    // Mind the order: the record comes first, although the table lists the host first.
    EXPECT_EQ(recordNameMatchesHost(normalizedLowercase(c.record), normalizedLowercase(c.host)), c.matches)
        << "host '" << c.host << "' record '" << c.record << "'";
  }
}

TEST(StandardWebsiteDataSelection, SetOperationsAreBitwise) {
  using S = StandardWebsiteDataSelection;
  EXPECT_EQ(S::cache.unionWith(S::siteData), S::all);
  // These use all as the union of cache and siteData, so taking either half away, by any of the
  // three operations, leaves the other half.
  EXPECT_EQ(S::all.intersection(S::cache), S::cache);
  EXPECT_EQ(S::all.subtracting(S::cache), S::siteData);
  EXPECT_EQ(S::all.symmetricDifference(S::siteData), S::cache);
  EXPECT_TRUE(S(0).isEmpty());
  EXPECT_TRUE(S::all.contains(S::siteData));
  // contains asks for every bit of its argument, so sharing the cache bit alone is not enough.
  EXPECT_FALSE(S::cache.contains(S::all));
}
