/*
 * Downloads filter lists over HTTP from a loopback server and checks the outcome reported for each
 * id and what the rule cache holds afterwards. A download is started, the main loop is spun until
 * the finished signal has put an outcome into a map, and the test then reads that map and the
 * cache. The second group of tests uses no server: it builds outcomes by hand and applies them to
 * an AdBlockState, to check which lists stay on and which marks are recorded. Both groups hold a
 * temporary home for the length of a test.
 */
#include <gtest/gtest.h>

#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockSubscriptionDownloads.h"
#include "language/AppLanguage.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

using Kind = AdBlockDownloadOutcome::Kind;
using testsupport::LoopbackResponse;

class SubscriptionDownload : public ::testing::Test {
protected:
  // Members are built in this order and destroyed in reverse, so the home exists before the
  // downloads object and outlives it.
  testsupport::TempTalvoHome home;
  testsupport::LoopbackServer server;
  AdBlockSubscriptionDownloads downloads;
  // Keyed by subscription id. An entry stays for the whole test, so a second download() under the
  // same id would return the old outcome without waiting; give each download its own id.
  std::map<std::string, AdBlockDownloadOutcome> outcomes;

  SubscriptionDownload() {
    downloads.signalFinished().connect([this](const std::string& id, const AdBlockDownloadOutcome& outcome) {
      // An id must have left the running set before its signal is emitted, so that a handler
      // reading the set sees the finished state.
      EXPECT_FALSE(downloads.downloadingIDs().contains(id));
      outcomes[id] = outcome;
    });
  }

  AdBlockDownloadOutcome download(const std::string& id, const std::string& path) {
    EXPECT_TRUE(downloads.start(id, server.url(path)));
    // Checked before the main loop runs again: the id has to be listed as soon as start() returns.
    EXPECT_TRUE(downloads.downloadingIDs().contains(id));
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    // After a timeout the lookup below inserts a default outcome.
    EXPECT_TRUE(testsupport::spinUntil([&] { return outcomes.contains(id); }, std::chrono::seconds(60)));
    return outcomes[id];
  }
};

TEST_F(SubscriptionDownload, StoresAUsableList) {
  server.handle("/list.txt", LoopbackResponse::text("[Adblock Plus 2.0]\n! t\n||ads.net^\n##.广告\n||x.net^$popup\n"));
  const auto outcome = download("easylist", "/list.txt");
  EXPECT_EQ(outcome.kind, Kind::succeeded);
  // Five lines give two rules. The header and the comment do not count, and neither does one of
  // the other three, yet the cache must hold all five unchanged.
  EXPECT_EQ(outcome.ruleCount, 2);
  EXPECT_EQ(AdBlockRuleCache::cachedRules("easylist"),
            "[Adblock Plus 2.0]\n! t\n||ads.net^\n##.广告\n||x.net^$popup\n");
  EXPECT_TRUE(downloads.downloadingIDs().empty());
}

TEST_F(SubscriptionDownload, AListHoldingNulIsUtf8AndStoredByteExact) {
  using namespace std::string_literals;
  // The s suffix keeps the full length. A plain literal would end at the NUL, and the line after
  // it would never be tested.
  const std::string list = "||ads.net^\n\0\n##.广告\n"s;
  server.handle("/nul.txt", LoopbackResponse::text(list));
  const auto outcome = download("nul", "/nul.txt");
  EXPECT_EQ(outcome.kind, Kind::succeeded);
  EXPECT_EQ(AdBlockRuleCache::cachedRules("nul"), list);
}

TEST_F(SubscriptionDownload, RefusesWhatIsNotAUsableList) {
  struct Case {
    const char* path;
    LoopbackResponse response;
    AdBlockDownloadFailure failure;
  };
  // Each entry isolates one reason. The 404 carries a valid rule, so the status alone must refuse
  // it; \xe9 followed by a dot is not valid UTF-8; the huge body is one byte over the cap.
  std::vector<Case> cases = {
      {"/not-modified", LoopbackResponse::withStatus(304), AdBlockDownloadFailure::badServerResponse},
      {"/missing", LoopbackResponse::withStatus(404, "||a.net^"), AdBlockDownloadFailure::badServerResponse},
      {"/latin1", LoopbackResponse::text("||caf\xe9.net^\n"), AdBlockDownloadFailure::notUtf8},
      {"/comments", LoopbackResponse::text("! only\n[Adblock]\n"), AdBlockDownloadFailure::cannotParseResponse},
      {"/huge", LoopbackResponse::text(std::string(AdBlockRuleCache::maximumListBytes + 1, 'a')),
       AdBlockDownloadFailure::tooLarge},
  };
  for (auto& [path, response, failure] : cases) {
    server.handle(path, std::move(response));
    const std::string id = std::string("list") + path;
    const auto outcome = download(id, path);
    EXPECT_EQ(outcome.kind, Kind::failed) << path;
    EXPECT_EQ(outcome.failure, failure) << path;
    EXPECT_FALSE(outcome.message.empty()) << path;
    EXPECT_FALSE(AdBlockRuleCache::hasCachedRules(id)) << path;
  }
}

TEST_F(SubscriptionDownload, PagesAndDocumentsInAListsPlaceKeepThePreviousList) {
  // A sign-in page: most of its lines (those without white space) would pass for network rules.
  std::string signIn = "<!DOCTYPE html>\n<html>\n<head>\n<title>Sign in</title>\n</head>\n<body>\n";
  for (int i = 0; i < 11; ++i) signIn += "<div>Account" + std::to_string(i) + "</div>\n";
  signIn += "</body>\n</html>\n";
  // Seventeen lines have no white space: four of the opening tags, eleven divs and two closing
  // tags. This guards the premise that counting rules alone would let the page through.
  ASSERT_GE(AdBlockRuleCompiler::ruleCount(signIn), 17);
  auto typed = [](std::string contentType, std::string body) {
    auto response = LoopbackResponse::text(std::move(body));
    response.contentType = std::move(contentType);
    return response;
  };
  // Prose with one rule in it: its lines carry options no list has.
  std::string prose = "||ads.net^\n";
  for (int i = 0; i < 20; ++i) prose += "Only $" + std::to_string(i) + " a month, cancel anytime\n";
  struct Case {
    const char* path;
    LoopbackResponse response;
    AdBlockDownloadFailure failure;
  };
  // The feed and XHTML bodies are valid rules, so the content type must refuse them, whatever its
  // letter case. The text/plain entries must be refused by their body, even behind leading white
  // space or a byte order mark.
  std::vector<Case> cases = {
      {"/sign-in", typed("text/html; charset=utf-8", signIn), AdBlockDownloadFailure::notAFilterList},
      {"/html-as-text", typed("text/plain", "\n  " + signIn), AdBlockDownloadFailure::notAFilterList},
      {"/bom-xml", typed("text/plain", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<list>||a.net^</list>\n"),
       AdBlockDownloadFailure::notAFilterList},
      {"/feed", typed("Application/RSS+XML", "||a.net^\n"), AdBlockDownloadFailure::notAFilterList},
      {"/xhtml", typed("application/xhtml+xml", "||a.net^\n"), AdBlockDownloadFailure::notAFilterList},
      {"/prose", typed("text/plain", prose), AdBlockDownloadFailure::notAFilterList},
  };
  for (auto& [path, response, failure] : cases) {
    const std::string id = std::string("kept") + path;
    // A list has to be stored first; otherwise the last check of the loop could not tell a kept
    // list from one that was never written.
    ASSERT_TRUE(AdBlockRuleCache::storeRules("||previous.net^\n", id));
    server.handle(path, std::move(response));
    const auto outcome = download(id, path);
    EXPECT_EQ(outcome.kind, Kind::failed) << path;
    EXPECT_EQ(outcome.failure, failure) << path;
    EXPECT_EQ(outcome.message, AppLanguage::localized("adBlock.error.notAFilterList")) << path;
    EXPECT_EQ(AdBlockRuleCache::cachedRules(id), "||previous.net^\n") << path;
  }

  // The subscription keeps its list and rules and shows the failure.
  AdBlockState state;
  state.isEnabled = true;
  state.subscriptions[0].isEnabled = true;
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||previous.net^\n", state.subscriptions[0].id));
  // Compiled after the cached list is stored, so the comparison at the end covers that list's
  // rules.
  const auto before = AdBlockRuleCompiler::compile(state);
  server.handle("/signed-out", typed("text/html", signIn));
  const auto outcome = download(state.subscriptions[0].id, "/signed-out");
  // False although lastError changes: the compiled rules stay the same. The tests below get true
  // for a success and for a list that is switched off.
  EXPECT_FALSE(applyDownloadOutcome(state, state.subscriptions[0].id, outcome, 10));
  EXPECT_TRUE(state.subscriptions[0].isEnabled);
  EXPECT_EQ(state.subscriptions[0].lastError, AppLanguage::localized("adBlock.error.notAFilterList"));
  EXPECT_EQ(AdBlockRuleCompiler::compile(state), before);
}

TEST_F(SubscriptionDownload, ListsOfSyntaxNotTranslatedHereStillCount) {
  // Mostly cosmetic filters of other syntaxes, with few network rules.
  std::string list = "[Adblock Plus 2.0]\n! Title: extras\n\n||ads.net^\n";
  // Adds 60 lines in foreign syntax beside one network rule, a ratio that must not be mistaken for
  // a document that is no filter list.
  for (int i = 0; i < 30; ++i) list += "site" + std::to_string(i) + ".com#@#.banner\nexample.org##+js(noop)\n";
  server.handle("/extras.txt", LoopbackResponse::text(list));
  const auto outcome = download("extras", "/extras.txt");
  EXPECT_EQ(outcome.kind, Kind::succeeded);
  EXPECT_EQ(outcome.ruleCount, AdBlockRuleCompiler::ruleCount(list));
}

TEST_F(SubscriptionDownload, AcceptsAListOfExactlyTheCap) {
  std::string body = "||a.net^\n";
  // Pads the one rule with # up to exactly the cap. Together with the /huge case above, this pins
  // the limit as inclusive.
  body.resize(AdBlockRuleCache::maximumListBytes, '#');
  server.handle("/cap", LoopbackResponse::text(body));
  EXPECT_EQ(download("cap", "/cap").kind, Kind::succeeded);
}

TEST_F(SubscriptionDownload, StreamedBodyOverTheCapStops) {
  LoopbackResponse response = LoopbackResponse::text("");
  // Thirty chunks make 30,000,000 bytes, so this works only while the cap is below that.
  response.chunks.assign(30, std::string(1'000'000, 'a'));
  response.chunkInterval = std::chrono::milliseconds(1);
  response.neverFinish = true; // the cap, not the end of the body, must stop the read
  server.handle("/endless", response);
  const auto outcome = download("endless", "/endless");
  EXPECT_EQ(outcome.kind, Kind::failed);
  EXPECT_EQ(outcome.failure, AdBlockDownloadFailure::tooLarge);
}

TEST_F(SubscriptionDownload, CancelEndsASlowDownloadAndKeepsTheCache) {
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||old.net^", "slow"));
  LoopbackResponse slow = LoopbackResponse::text("||new.net^");
  // Long enough that the answer cannot arrive before the cancel below.
  slow.delay = std::chrono::seconds(30);
  server.handle("/slow", slow);
  ASSERT_TRUE(downloads.start("slow", server.url("/slow")));
  EXPECT_FALSE(downloads.start("slow", server.url("/slow"))); // one download per id
  // Waits until the request has reached the server, so the cancel hits a download in flight and
  // not one still being set up.
  TALVO_WAIT_UNTIL(server.requestCount("/slow") == 1);
  // An id that is not downloading must be ignored. The cancelled one still reports through the
  // finished signal.
  downloads.cancel({"slow", "unknown"});
  TALVO_WAIT_UNTIL(outcomes.contains("slow"));
  EXPECT_EQ(outcomes["slow"].kind, Kind::cancelled);
  EXPECT_EQ(AdBlockRuleCache::cachedRules("slow"), "||old.net^");
}

TEST_F(SubscriptionDownload, UnreachableServerIsANetworkFailure) {
  // Nothing normally listens on port 1 of the loopback address, so the connection is refused.
  ASSERT_TRUE(downloads.start("gone", "http://127.0.0.1:1/list.txt"));
  TALVO_WAIT_UNTIL(outcomes.contains("gone"));
  EXPECT_EQ(outcomes["gone"].failure, AdBlockDownloadFailure::network);
}

// Starts from a state with the first subscription on, which the tests address as "easylist"; they
// depend on that being its id.
class DownloadOutcome : public ::testing::Test {
protected:
  testsupport::TempTalvoHome home;
  AdBlockState state;

  DownloadOutcome() {
    state.isEnabled = true;
    state.subscriptions[0].isEnabled = true;
    // Set beforehand so the tests can see a new start or a success clear it.
    state.subscriptions[0].lastDownloadStatus = AdBlockSubscriptionDownloadStatus::cancelled;
    // Two ids, so that a test can tell removing one list from clearing the whole site setting.
    state.domainSettings["site.com"] = {true, false, std::set<std::string>{"easylist", "easyprivacy"}};
  }
  // Leaves kind at its default, which applyDownloadOutcome has to treat as a failure.
  static AdBlockDownloadOutcome failure() {
    AdBlockDownloadOutcome outcome;
    outcome.failure = AdBlockDownloadFailure::network;
    outcome.message = "offline";
    return outcome;
  }
};

TEST_F(DownloadOutcome, FailureKeepsAListThatHasACachedCopy) {
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||cached.net^", "easylist"));
  const auto before = AdBlockRuleCompiler::compile(state);
  markDownloadStarted(state, "easylist");
  EXPECT_FALSE(state.subscriptions[0].lastDownloadStatus);
  EXPECT_FALSE(applyDownloadOutcome(state, "easylist", failure(), 10));
  EXPECT_TRUE(state.subscriptions[0].isEnabled);
  EXPECT_EQ(state.subscriptions[0].lastError, "offline");
  EXPECT_EQ(state.domainSettings["site.com"].enabledSubscriptionIDs,
            (std::set<std::string>{"easylist", "easyprivacy"}));
  EXPECT_EQ(AdBlockRuleCompiler::compile(state), before);
}

TEST_F(DownloadOutcome, FailureSwitchesOffAListThatNeverDownloaded) {
  // Nothing is cached under this id, so the list has no rules to fall back on: it goes off
  // globally and leaves the site's set, while easyprivacy stays there.
  EXPECT_TRUE(applyDownloadOutcome(state, "easylist", failure(), 10));
  EXPECT_FALSE(state.subscriptions[0].isEnabled);
  EXPECT_EQ(state.subscriptions[0].lastError, "offline");
  EXPECT_EQ(state.domainSettings["site.com"].enabledSubscriptionIDs, std::set<std::string>{"easyprivacy"});
}

TEST_F(DownloadOutcome, SuccessAndCancelRecordTheirMarks) {
  state.subscriptions[0].lastError = "old";
  AdBlockDownloadOutcome success;
  success.kind = Kind::succeeded;
  success.ruleCount = 12;
  EXPECT_TRUE(applyDownloadOutcome(state, "easylist", success, 42.5));
  EXPECT_EQ(state.subscriptions[0].ruleCount, 12);
  EXPECT_EQ(state.subscriptions[0].lastUpdatedAt, 42.5);
  EXPECT_FALSE(state.subscriptions[0].lastError);
  EXPECT_FALSE(state.subscriptions[0].lastDownloadStatus);

  AdBlockDownloadOutcome cancel;
  cancel.kind = Kind::cancelled;
  EXPECT_FALSE(applyDownloadOutcome(state, "easylist", cancel, 50));
  // The success above left this mark empty, so it can only come from the cancel, which leaves the
  // list on.
  EXPECT_EQ(state.subscriptions[0].lastDownloadStatus, AdBlockSubscriptionDownloadStatus::cancelled);
  EXPECT_TRUE(state.subscriptions[0].isEnabled);
  EXPECT_FALSE(applyDownloadOutcome(state, "no-such-id", cancel, 50));
}

} // namespace
