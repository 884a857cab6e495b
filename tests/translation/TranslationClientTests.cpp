// The translation client against loopback HTTPS stand-ins of both services.
#include "TranslationServiceFakes.h"
#include "runtime/TaskGroup.h"
#include "support/MainLoopWait.h"

#include <gtest/gtest.h>

using namespace translationtest;
using namespace std::chrono_literals;

namespace {

// Turns a callback call into a plain return value by spinning the main loop until the callback has
// stored a result. The task has to stay in a local meanwhile, since dropping it cancels the work.
// It is declared after `value`, so it is destroyed first and the callback's reference does not
// outlive its target. A timeout records a test failure and returns nullopt.
template <typename T>
std::optional<T> finish(const std::function<runtime::Task(std::function<void(T)>)>& start,
                        std::chrono::milliseconds timeout = 20s) {
  std::optional<T> value;
  runtime::Task task = start([&](T result) { value = std::move(result); });
  EXPECT_TRUE(testsupport::spinUntil([&] { return value.has_value(); }, timeout));
  return value;
}

// `fakes` has to be declared before `client`, whose configuration is taken from it; members are
// initialised in the order of their declaration.
struct ClientTest : ::testing::Test {
  TranslationServiceFakes fakes;
  WebTranslationClient client{fakes.clientConfiguration(20ms)};

  WebTranslationResult translateText(const std::string& text, const std::string& target,
                                     WebTranslationEngine engine = WebTranslationEngine::builtIn) {
    return finish<WebTranslationResult>([&](auto done) { return client.translateText(text, target, engine, done); })
        .value_or(std::unexpected(WebTranslationClientError::transportFailed));
  }
  WebTranslationResult translateWithRetry(const std::string& text, WebTranslationEngine engine) {
    // The default for a timeout is an error that no test using this helper expects, so a timeout
    // cannot pass for the awaited failure.
    return finish<WebTranslationResult>([&](auto done) { return client.translateWithRetry(text, "de", engine, done); })
        .value_or(std::unexpected(WebTranslationClientError::malformedReply));
  }
};

// Sends the source text back as its own translation, which the client refuses as an empty
// translation.
LoopbackResponse echoSource(const LoopbackRequest& request) {
  return jsonReply({{"sentences", {{{"trans", queryOf(request)["q"]}}}}});
}

} // namespace

TEST_F(ClientTest, WebTranslateAnswersWithItsHeadersAndNeedsNoFallback) {
  // The "&" and "+" test the escaping of the query: sent raw, the "&" would end the parameter
  // after "Hello " and the "+" would be read as a space.
  EXPECT_EQ(translateText("Hello & goodbye+1", "de"), "de:Hello & goodbye+1");
  ASSERT_EQ(fakes.webTranslateRequests(), 1u);
  EXPECT_EQ(fakes.translationMemoryRequests(), 0u);
  const auto& request = fakes.server.requests().back();
  EXPECT_TRUE(request.https);
  EXPECT_EQ(request.header("User-Agent"), std::string(WebTranslationServices::defaultWebTranslateUserAgent));
  EXPECT_EQ(request.header("Referer"), fakes.server.httpsURL("/"));
  EXPECT_EQ(queryOf(request)["client"], "at");
}

// Every row runs twice against the same web handler: once with an engine that may turn to the
// translation memory, once with the in-page engine that may not. The request log is cleared before
// each run, so the counts belong to that run alone.
TEST_F(ClientTest, AnUnusableOrFailedWebTranslationFallsBackForTheBatchEnginesOnly) {
  struct Case {
    const char* name;
    LoopbackHandler webTranslate;
  };
  const Case cases[] = {
      {"echoed source", echoSource},
      {"429", [](const LoopbackRequest&) { return LoopbackResponse::withStatus(429, "slow down"); }},
      {"wrong shape",
       [](const LoopbackRequest&) {
         return jsonReply({{"sentences", "none"}});
       }},
      {"not JSON", [](const LoopbackRequest&) { return LoopbackResponse::text("<html>"); }},
  };
  for (const auto& c : cases) {
    fakes.server.handle(webTranslatePath, c.webTranslate);
    fakes.server.clearRequests();
    // The "memory:" prefix shows which service the text came from.
    EXPECT_EQ(translateText("Hello", "fr", WebTranslationEngine::google), "memory:Hello") << c.name;
    EXPECT_EQ(fakes.translationMemoryRequests(), 1u) << c.name;
    EXPECT_EQ(queryOf(fakes.server.requests().back())["langpair"], "en|fr");
    EXPECT_EQ(fakes.server.requests().back().header("User-Agent"), "TalvoBrowser/1.0");

    fakes.server.clearRequests();
    EXPECT_FALSE(translateText("Hello", "fr", WebTranslationEngine::googleInPage)) << c.name;
    EXPECT_EQ(fakes.translationMemoryRequests(), 0u) << c.name;
  }
  // With no fallback to replace it, the web service's own verdict on an echo comes through as the
  // error.
  fakes.server.handle(webTranslatePath, echoSource);
  EXPECT_EQ(translateText("Hello", "fr", WebTranslationEngine::googleInPage),
            std::unexpected(WebTranslationClientError::emptyTranslation));
}

// The web service answers 500 throughout, so a change in the final error can come from the memory
// alone. An empty translation there gives invalidResponse; the source text with a space on either
// side gives emptyTranslation, which shows that the comparison ignores surrounding blanks.
TEST_F(ClientTest, TheFallbacksFailureIsTheTextsFailure) {
  fakes.server.handle(webTranslatePath, [](const LoopbackRequest&) { return LoopbackResponse::withStatus(500); });
  fakes.server.handle(translationMemoryPath, [](const LoopbackRequest&) {
    return jsonReply({{"responseData", {{"translatedText", ""}}}});
  });
  EXPECT_EQ(translateText("Hello", "en"), std::unexpected(WebTranslationClientError::invalidResponse));
  // The source side of the pair depends on the target: the same "Hello" goes out as "en|fr" for
  // French but as "zh-CN|en" for English, so that the two sides differ.
  EXPECT_EQ(queryOf(fakes.server.requests().back())["langpair"], "zh-CN|en");
  fakes.server.handle(translationMemoryPath, [](const LoopbackRequest& request) {
    return jsonReply({{"responseData", {{"translatedText", " " + queryOf(request)["q"] + " "}}}});
  });
  EXPECT_EQ(translateText("Hello", "en"), std::unexpected(WebTranslationClientError::emptyTranslation));
}

TEST_F(ClientTest, LongTextsGoPieceByPieceAndJoinByTheTargetsRule) {
  std::vector<std::string> pieces;
  // The piece is recorded before the reply is built, so the first answer is "P1"; clearing
  // `pieces` later restarts the numbering.
  fakes.server.handle(webTranslatePath, [&](const LoopbackRequest& request) {
    pieces.push_back(queryOf(request)["q"]);
    return jsonReply({{"sentences", {{{"trans", "P" + std::to_string(pieces.size())}}}}});
  });
  // The text has 1000 + 1 + 1000 + 1 + 10 = 2012 characters. It is cut at the first space, which
  // is dropped, leaving pieces of 1000 and 1011 characters. Japanese joins the translations
  // directly, German with a space.
  const std::string text = std::string(1000, 'a') + " " + std::string(1000, 'b') + " " + std::string(10, 'c');
  EXPECT_EQ(translateText(text, "ja"), "P1P2");
  EXPECT_EQ(pieces,
            (std::vector<std::string>{std::string(1000, 'a'), std::string(1000, 'b') + " " + std::string(10, 'c')}));
  pieces.clear();
  EXPECT_EQ(translateText(text, "de"), "P1 P2");
}

// One try means the web service and then the memory. In the first half try one fails at both (429,
// then 500) and try two succeeds on the web, giving 2 web requests and 1 memory request. In the
// second half both tries fail at both services, giving 2 and 2, with no third try.
TEST_F(ClientTest, AWorkItemIsTriedOnceMoreAfterAFailure) {
  int webRequests = 0;
  fakes.server.handle(webTranslatePath, [&](const LoopbackRequest& request) {
    return ++webRequests == 1 ? LoopbackResponse::withStatus(429) : webTranslateEcho(request);
  });
  fakes.server.handle(translationMemoryPath, [](const LoopbackRequest&) { return LoopbackResponse::withStatus(500); });
  EXPECT_EQ(translateWithRetry("Hello", WebTranslationEngine::builtIn), "de:Hello");
  EXPECT_EQ(webRequests, 2);
  EXPECT_EQ(fakes.translationMemoryRequests(), 1u);

  fakes.server.handle(webTranslatePath, [](const LoopbackRequest&) { return LoopbackResponse::withStatus(500); });
  fakes.server.clearRequests();
  EXPECT_EQ(translateWithRetry("Hello", WebTranslationEngine::builtIn),
            std::unexpected(WebTranslationClientError::invalidResponse));
  EXPECT_EQ(fakes.webTranslateRequests(), 2u);
  EXPECT_EQ(fakes.translationMemoryRequests(), 2u);
}

// Ten texts make waves of 4, 4 and 2, and the results keep the order of the input. In the second
// half text1 fails at both services while text3 is still being answered, which has to end the list
// before text4 is sent.
TEST_F(ClientTest, ListsGoInWavesOfFourAndOneFailedTextFailsTheList) {
  std::vector<std::string> texts;
  for (int i = 0; i < 10; ++i) texts.push_back("text" + std::to_string(i));
  auto list = finish<WebTranslationClient::ListResult>(
      [&](auto done) { return client.translate(texts, "es", WebTranslationEngine::google, done); });
  // Two layers are checked: the optional is empty after a timeout, and the result inside it holds
  // an error when the list failed.
  ASSERT_TRUE(list && *list);
  ASSERT_EQ((*list)->size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((**list)[i], "es:text" + std::to_string(i));

  fakes.server.handle(webTranslatePath, [](const LoopbackRequest& request) {
    auto q = queryOf(request)["q"];
    if (q == "text1") return LoopbackResponse::withStatus(500);
    auto reply = webTranslateEcho(request);
    if (q == "text3") reply.delay = 300ms; // still running when text1 fails
    return reply;
  });
  fakes.server.handle(translationMemoryPath, [](const LoopbackRequest&) { return LoopbackResponse::withStatus(503); });
  fakes.server.clearRequests();
  list = finish<WebTranslationClient::ListResult>(
      [&](auto done) { return client.translate(texts, "es", WebTranslationEngine::google, done); });
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, std::unexpected(WebTranslationClientError::invalidResponse));
  // Spins for longer than text3's 300 ms delay, so a second wave started by that late answer would
  // show up in the log.
  testsupport::spinFor(400ms);
  for (const auto& request : fakes.server.requests()) {
    const auto q = queryOf(request)["q"];
    EXPECT_TRUE(q == "text0" || q == "text1" || q == "text2" || q == "text3") << q; // no second wave
  }
  // An empty list succeeds with an empty result and is not an error.
  EXPECT_TRUE(finish<WebTranslationClient::ListResult>(
                  [&](auto done) { return client.translate({}, "es", WebTranslationEngine::google, done); })
                  .value()
                  ->empty());
}

TEST_F(ClientTest, DroppingTheTaskCancelsTheRequestAndTheCompletion) {
  fakes.server.handle(webTranslatePath, LoopbackResponse::never());
  bool completed = false;
  {
    runtime::Task task = client.translateText("Hello", "de", WebTranslationEngine::builtIn,
                                              [&](WebTranslationResult) { completed = true; });
    // Waits until the server has the request, so the drop at the end of this block hits one in
    // flight and not one still unsent.
    TALVO_WAIT_UNTIL(fakes.webTranslateRequests() == 1);
  }
  testsupport::spinFor(100ms);
  EXPECT_FALSE(completed);
}

TEST_F(ClientTest, ACertificateTheClientDoesNotTrustFailsTheRequest) {
  auto configuration = fakes.clientConfiguration();
  configuration.http.tlsDatabase = nullptr; // the system's trust store, which has no loopback certificate
  WebTranslationClient untrusting(configuration);
  // The in-page engine has no fallback, so the error is that of this one connection. The handshake
  // fails before any HTTP is sent, hence no request in the server's log.
  auto result = finish<WebTranslationResult>(
      [&](auto done) { return untrusting.translateText("Hello", "de", WebTranslationEngine::googleInPage, done); });
  EXPECT_EQ(result, std::unexpected(WebTranslationClientError::transportFailed));
  EXPECT_EQ(fakes.webTranslateRequests(), 0u);
}

TEST_F(ClientTest, ARequestWithoutAnAnswerGivesUpAfterItsTimeOut) {
  fakes.server.handle(webTranslatePath, LoopbackResponse::never());
  // The in-page engine leaves a single request to wait for, and the 30 s allowance replaces the
  // usual 20 s so that the client's own limit has room to pass first.
  auto result = finish<WebTranslationResult>(
      [&](auto done) { return client.translateText("Hello", "de", WebTranslationEngine::googleInPage, done); }, 30s);
  EXPECT_EQ(result, std::unexpected(WebTranslationClientError::transportFailed));
}

TEST(TaskGroup, ResultsComeInTheOrderTheChildrenFinish) {
  // Captures nothing and takes its arguments by value: they are copied into the coroutine's frame
  // and stay valid across the sleep.
  auto child = [](std::chrono::milliseconds delay, int value, std::function<void(int)> deliver) -> runtime::Task {
    co_await runtime::sleepFor(delay);
    deliver(value);
  };
  std::vector<int> order;
  bool done = false;
  auto parent = [&]() -> runtime::Task {
    runtime::TaskGroup<int> group;
    group.start([&](auto deliver) { return child(30ms, 1, deliver); });
    group.start([&](auto deliver) { return child(1ms, 2, deliver); });
    // Delivers from inside start(), before any next() is waiting, so the group has to keep the
    // result until it is asked for. It comes out first, then the 1 ms child, then the 30 ms child:
    // 3, 2, 1.
    group.start([&](auto deliver) {
      deliver(3); // a child that finishes at once
      return runtime::Task();
    });
    while (group.unfinished() > 0) order.push_back(co_await group.next());
    done = true;
  };
  // `parent` captures by reference and is a named local, so its closure outlives the coroutine;
  // calling a temporary lambda here would leave the coroutine with dangling captures after its
  // first suspension.
  runtime::Task task = parent();
  TALVO_WAIT_UNTIL(done);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}
