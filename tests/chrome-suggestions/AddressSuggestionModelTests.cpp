/*
 * Checks how the model turns typed text into a query row, remote rows and local rows. setText()
 * trims the query and schedules a wait; waits.fire() ends that pause and starts the fetch, which
 * the real client sends to a loopback server. Replies arrive on the main loop, so tests spin until
 * answersReceived() or the remote rows change. SetUp() leaves an active model with the
 * "duckduckgo" engine, and a test may change the reply, the delay or the engine before firing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "chrome-suggestions/SuggestionFixtures.h"
#include "chrome/suggestions/AddressSuggestionModel.h"
#include "search/SearchSuggestionClient.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace {

using suggestiontest::bookmark;
using suggestiontest::ManualWaits;
using suggestiontest::visit;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using Strings = std::vector<std::string>;

// The id is what the fetch passes to the client, so it decides which address and reply format are
// used.
SearchEngineProfile engine(const std::string& id) {
  SearchEngineProfile profile;
  profile.id = id;
  profile.name = id;
  return profile;
}

// The real suggestion client against a loopback HTTPS server answering in
// each engine's format; waits are released by the test.
struct SuggestionModelTest : ::testing::Test {
  LoopbackServer server;
  ManualWaits waits;
  std::unique_ptr<SearchSuggestionClient> client;
  // Declared after client so that it is destroyed first, since its fetch closure calls the client.
  std::unique_ptr<AddressSuggestionModel> model;
  // Read by the handler at each request, as is openSearchReply, so a change affects later requests
  // without a new handler.
  std::chrono::milliseconds replyDelay{0};
  // The echoed query comes first, then the suggestions. There are three, so a test can see that
  // only two become rows.
  std::string openSearchReply = R"(["q",["alpha","beta","gamma"]])";

  void SetUp() override {
    server.handle("/ac/", [this](const LoopbackRequest& request) {
      auto response = LoopbackResponse::text(openSearchReply);
      response.delay = replyDelay;
      (void)request;
      return response;
    });
    // The "google" engine's reply is XML, so "gx" appears only if the client picks the parser by
    // engine.
    server.handle("/complete/search",
                  LoopbackResponse::text(
                      R"(<toplevel><CompleteSuggestion><suggestion data="gx"/></CompleteSuggestion></toplevel>)"));
    // Long enough that a delayed reply is not mistaken for a timeout.
    makeModel(std::chrono::seconds(30));
  }

  // Also called by a test that needs another timeout; engine and active state are set again
  // because the model is new.
  void makeModel(std::chrono::milliseconds timeout) {
    // The old model goes before client is replaced, because its fetch closure reaches the client
    // through this fixture.
    model.reset();
    SearchSuggestionClient::Options options;
    options.timeout = timeout;
    options.http.tlsDatabase = LoopbackServer::tlsDatabase();
    // Swaps only the origin and keeps path and query, so the server sees what the engine would:
    // "/ac/" with "q=al&type=list", for instance.
    options.rewriteURL = [this](const foundation::URL& url) {
      auto text = server.httpsURL(url.path());
      if (const auto query = url.query()) text += "?" + *query;
      return text;
    };
    client = std::make_unique<SearchSuggestionClient>(options);
    model = std::make_unique<AddressSuggestionModel>(AddressSuggestionModel::Services{
        .fetch =
            [this](const SuggestionRequest& request, const std::string& language,
                   AddressSuggestionModel::FetchCompletion completion) {
              // The model gets the client's cancel handle, which lets it abandon a request when
              // the query changes.
              return client->fetchSuggestions(request.query, request.engineID, language, std::move(completion));
            },
        .wait = waits.scheduler(),
        .languageCode = [] { return std::string("en"); },
    });
    model->setSearchEngine(engine("duckduckgo"));
    model->setActive(true);
  }

  std::size_t served() const { return server.requestCount("/ac/") + server.requestCount("/complete/search"); }
  // The count is a total since the start of the test. It also needs remote rows, so it cannot be
  // used where an empty answer is expected.
  bool answered(std::size_t count) {
    return testsupport::spinUntil([&] { return served() >= count && !model->remoteSuggestions().empty(); });
  }
};

TEST_F(SuggestionModelTest, QueryRowThenTwoRemoteRowsAfterThePause) {
  model->setText("  al  ");
  EXPECT_EQ(model->trimmedText(), "al");
  EXPECT_EQ(model->searchRows(), Strings{"al"});
  ASSERT_EQ(waits.pending.size(), 1u);
  EXPECT_EQ(waits.pending[0].delay, AddressSuggestionModel::remoteDelay);
  EXPECT_EQ(model->fetchesStarted(), 0u); // nothing before the pause ends
  waits.fire();
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(model->searchRows(), (Strings{"al", "alpha", "beta"}));
  EXPECT_EQ(server.requests().at(0).query, "q=al&type=list");
  // Spaces around the same query keep the answer and fetch nothing.
  model->setText("al ");
  // The trimmed query is still "al", so no new wait is scheduled.
  EXPECT_TRUE(waits.pending.empty());
  EXPECT_EQ(model->searchRows().size(), 3u);
}

TEST_F(SuggestionModelTest, ThreeLettersMakeOneFetchForAllThree) {
  model->setText("a");
  model->setText("al");
  model->setText("alp");
  // ManualWaits hands back empty handles, so replaced waits stay in the list and the model has to
  // ignore them when they run.
  ASSERT_EQ(waits.pending.size(), 3u);
  waits.fire(); // the two older waits see a newer query and do nothing
  EXPECT_EQ(model->fetchesStarted(), 1u);
  ASSERT_TRUE(answered(1));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].query, "q=alp&type=list");
}

TEST_F(SuggestionModelTest, AnswerForAnOlderQueryIsDropped) {
  // Keeps the first reply back long enough for the query to change while it is under way.
  replyDelay = std::chrono::milliseconds(300);
  model->setText("al");
  waits.fire();
  ASSERT_EQ(model->fetchesStarted(), 1u);
  model->setText("be"); // a newer query starts while the first answer is on its way
  EXPECT_TRUE(model->remoteSuggestions().empty());
  // The first request was abandoned: its (empty) answer comes back and is dropped.
  ASSERT_TRUE(testsupport::spinUntil([&] { return model->answersReceived() == 1; }));
  EXPECT_TRUE(model->remoteSuggestions().empty());
  EXPECT_EQ(model->searchRows(), Strings{"be"});
  replyDelay = {};
  waits.fire();
  // The server may already have counted the first request, so it is the arrival of remote rows
  // that shows the second answer is in.
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(model->searchRows().front(), "be");
}

TEST_F(SuggestionModelTest, EngineChangeClearsAndFetchesAgain) {
  model->setText("g");
  waits.fire();
  ASSERT_TRUE(answered(1));
  model->setSearchEngine(engine("google"));
  EXPECT_TRUE(model->remoteSuggestions().empty());
  // The text has not changed; the new engine alone schedules another fetch.
  ASSERT_EQ(waits.pending.size(), 1u);
  waits.fire();
  ASSERT_TRUE(testsupport::spinUntil([&] { return model->remoteSuggestions() == Strings{"gx"}; }));
  // An engine without a suggestion service: the query row alone.
  model->setSearchEngine(engine("custom:1"));
  waits.fire();
  // One answer from each engine so far, the third being empty: an engine without a service still
  // completes its fetch.
  ASSERT_TRUE(testsupport::spinUntil([&] { return model->answersReceived() == 3u; }));
  EXPECT_EQ(model->searchRows(), Strings{"g"});
}

TEST_F(SuggestionModelTest, OnlySpacesListAndFetchNothing) {
  // Would match a query such as "sp", so the empty local list below comes from the blank text and
  // not from missing data.
  model->setBookmarks({bookmark("Space", "https://space.example/")});
  model->setText("     ");
  EXPECT_FALSE(model->hasQuery());
  EXPECT_TRUE(model->searchRows().empty());
  EXPECT_TRUE(model->localSuggestions().empty());
  EXPECT_TRUE(waits.pending.empty());
  EXPECT_EQ(model->text(), "     ");
}

TEST_F(SuggestionModelTest, BadAnswersGiveNoRemoteRows) {
  for (const auto& reply : {std::string("garbage"), std::string(R"({"x":1})")}) {
    openSearchReply = reply;
    // The two texts must differ, because setting the same query again would schedule no fetch.
    model->setText(reply == "garbage" ? "x1" : "x2");
    // Taken before fire(), so the wait below is for this round's answer and not an earlier one.
    const auto before = model->answersReceived();
    waits.fire();
    ASSERT_TRUE(testsupport::spinUntil([&] { return model->answersReceived() > before; }));
    EXPECT_TRUE(model->remoteSuggestions().empty()) << reply;
  }
  // The body is well formed and would give a row "no", so the empty result shows that the status
  // alone rejects it.
  server.handle("/ac/", LoopbackResponse::withStatus(500, R"(["q",["no"]])"));
  model->setText("x3");
  waits.fire();
  // Two answers from the loop and this one.
  ASSERT_TRUE(testsupport::spinUntil([&] { return model->answersReceived() == 3u; }));
  EXPECT_EQ(server.requestCount("/ac/"), 3u);
  EXPECT_TRUE(model->remoteSuggestions().empty());
}

TEST_F(SuggestionModelTest, LateServerGivesNoRemoteRows) {
  // Replaces the fixture's 30 s limit, under which the 5 s reply would still arrive in time.
  makeModel(SearchSuggestionClient::defaultTimeout);
  server.handle("/ac/", [](const LoopbackRequest&) {
    auto response = LoopbackResponse::text(R"(["q",["late"]])");
    response.delay = std::chrono::seconds(5);
    return response;
  });
  model->setText("slow");
  waits.fire();
  // The client gives up after its 2 s; the answer never shows.
  ASSERT_TRUE(testsupport::spinUntil([&] { return model->answersReceived() == 1u; }));
  EXPECT_TRUE(model->remoteSuggestions().empty());
  EXPECT_EQ(model->searchRows(), Strings{"slow"});
}

TEST_F(SuggestionModelTest, LocalRowsFollowTheListsAndHidingEndsTheFetch) {
  model->setText("ex");
  EXPECT_TRUE(model->localSuggestions().empty());
  // Set after the text on purpose: new lists must refresh the local rows without another
  // keystroke.
  model->setBookmarks({bookmark("Example", "https://example.com/")});
  model->setHistory({visit("Ex history", "https://history.example/")});
  ASSERT_EQ(model->localSuggestions().size(), 2u);
  EXPECT_EQ(model->localSuggestions()[0].title, "Example");
  // The wait for "ex" is still pending here; when fired, it must find the model inactive and start
  // nothing.
  model->setActive(false);
  waits.fire();
  EXPECT_EQ(model->fetchesStarted(), 0u);
  EXPECT_TRUE(model->remoteSuggestions().empty());
}

// The code is the part before "_" or "-", so "zh_CN.UTF-8" gives "zh". An empty locale and "C"
// name no language and fall back to "en".
TEST(AddressSuggestionLanguage, CodeFromLocale) {
  EXPECT_EQ(AddressSuggestionModel::languageCode("zh_CN.UTF-8"), "zh");
  EXPECT_EQ(AddressSuggestionModel::languageCode("de-DE"), "de");
  EXPECT_EQ(AddressSuggestionModel::languageCode(""), "en");
  EXPECT_EQ(AddressSuggestionModel::languageCode("C"), "en");
}

} // namespace
