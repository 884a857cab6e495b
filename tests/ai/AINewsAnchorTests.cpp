#include <gtest/gtest.h>

#include "AIFakeProvider.h"
#include "ai/TalvoNewsAnchorTask.h"

using namespace aitest;
using namespace testsupport;

namespace {

std::vector<WebAIPageLink> links(std::size_t count) {
  std::vector<WebAIPageLink> list;
  for (std::size_t i = 0; i < count; ++i) {
    list.push_back({"Link " + std::to_string(i), "https://news.example/" + std::to_string(i)});
  }
  return list;
}

std::vector<std::string> hrefs(const std::vector<WebAIPageLink>& list) {
  std::vector<std::string> out;
  for (const auto& link : list) out.push_back(link.href);
  return out;
}

struct TaskRun {
  std::optional<TalvoNewsAnchorResult> result;
  std::unique_ptr<TalvoNewsAnchorRun> run;

  void start(const WebAIPageSnapshot& snapshot, const TalvoAIProvider& provider, std::string key) {
    run = TalvoNewsAnchorTask::run(snapshot, provider, std::move(key),
                                   [this](TalvoNewsAnchorResult r) { result = std::move(r); },
                                   {.tlsDatabase = LoopbackServer::tlsDatabase()});
  }
};

TalvoAIProvider providerAt(const std::string& base) {
  return {foundation::UUID::random(), TalvoAIProviderType::openAI, "P", base, {"model-x"}, "model-x"};
}

} // namespace

TEST(NewsAnchorParse, IndicesFromReplies) {
  struct Case {
    const char* reply;
    std::vector<std::int64_t> indices;
  };
  for (const Case& c : std::vector<Case>{
           {"Here you go: [3,1,3,7] hope it helps", {3, 1, 7}},
           {"```json\n[0, 2]\n```", {0, 2}},
           {R"(["2", 1.9, -1, null])", {2, 1}},
           {R"(["+4", "-2", " 5", "5x", "", "99999999999999999999", true, false, [1], {"a":1}])", {4, 1, 0}},
           {"[1] and later [2]", {}},
           {"no array", {}},
           {"] backwards [", {}},
           {"[]", {}},
           {"{\"a\": [1]}", {1}},
       }) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(TalvoNewsAnchorTask::parseIndices(c.reply), c.indices);
  }
}

TEST(NewsAnchorParse, ChosenLinksCapAndRange) {
  const auto offered = links(40);
  std::vector<std::int64_t> thirty;
  for (std::int64_t i = 0; i < 30; ++i) thirty.push_back(i);
  EXPECT_EQ(TalvoNewsAnchorTask::chosenLinks(offered, thirty).size(), 25u);
  // The 25 are counted before out-of-range indices are skipped.
  std::vector<std::int64_t> mixed{50, 51, 1};
  for (std::int64_t i = 0; i < 23; ++i) mixed.push_back(100 + i);
  mixed.push_back(2);
  EXPECT_EQ(hrefs(TalvoNewsAnchorTask::chosenLinks(offered, mixed)), std::vector<std::string>{offered[1].href});
}

TEST(NewsAnchorPrompt, LinesAsTheyAreWithTextsCut) {
  std::vector<WebAIPageLink> list{{std::string(130, 'a'), "https://x.example/" + std::string(200, 'p')},
                                  {"tab\there\nline", "https://x.example/2"},
                                  {std::string(119, 'b') + "\u00e9\u0301xyz", "https://x.example/3"}};
  const std::string prompt = TalvoNewsAnchorTask::prompt(list);
  EXPECT_EQ(prompt, std::string(TalvoNewsAnchorTask::instructions) + "0\t" + std::string(120, 'a') +
                        "\thttps://x.example/" + std::string(200, 'p') +
                        "\n1\ttab\there\nline\thttps://x.example/2\n2\t" + std::string(119, 'b') +
                        "\u00e9\u0301\thttps://x.example/3");
}

TEST(NewsAnchorRun, AsksTheProviderAndReturnsTheChosenLinks) {
  LoopbackServer server;
  server.handle("/v1/chat/completions", eventStream({openAIEvent("Sure: [3,"), openAIEvent("1,3,7"),
                                                     openAIEvent("] done"), "data: [DONE]\n\n"}));
  WebAIPageSnapshot snapshot;
  snapshot.links = links(5);
  TaskRun task;
  task.start(snapshot, providerAt(server.httpsURL("/")), "sk-1");
  TALVO_WAIT_UNTIL(task.result.has_value());
  ASSERT_TRUE(*task.result);
  EXPECT_EQ(hrefs(**task.result), (std::vector<std::string>{snapshot.links[3].href, snapshot.links[1].href}));

  const auto body = nlohmann::json::parse(server.requests().back().body);
  EXPECT_EQ(body["model"], "model-x");
  ASSERT_EQ(body["messages"].size(), 2u);
  const std::string system = body["messages"][0]["content"];
  EXPECT_TRUE(system.ends_with("Visible webpage text:\n\n\nUser-defined system prompt:\n" +
                               std::string(TalvoNewsAnchorTask::systemPrompt)));
  EXPECT_EQ(body["messages"][1]["content"], TalvoNewsAnchorTask::prompt(snapshot.links));
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-1");
}

TEST(NewsAnchorRun, OnlyTheFirstSixtyLinksAreOffered) {
  LoopbackServer server;
  server.handle("/v1/chat/completions", eventStream({openAIEvent("[60, 79, 59]")}));
  WebAIPageSnapshot snapshot;
  snapshot.links = links(80);
  TaskRun task;
  task.start(snapshot, providerAt(server.httpsURL("/")), "k");
  TALVO_WAIT_UNTIL(task.result.has_value());
  ASSERT_TRUE(*task.result);
  EXPECT_EQ(hrefs(**task.result), std::vector<std::string>{snapshot.links[59].href});
  const auto body = nlohmann::json::parse(server.requests().back().body);
  EXPECT_EQ(body["messages"][1]["content"], TalvoNewsAnchorTask::prompt(std::vector<WebAIPageLink>(
                                                snapshot.links.begin(), snapshot.links.begin() + 60)));
}

TEST(NewsAnchorRun, FailuresInOrder) {
  LoopbackServer server;
  server.handle("/v1/chat/completions", eventStream({openAIEvent("I found nothing useful.")}));
  server.handle("/limited/v1/chat/completions", LoopbackResponse::withStatus(429));
  using Kind = TalvoNewsAnchorTaskError::Kind;
  struct Case {
    std::size_t linkCount;
    std::string key;
    std::string base;
    TalvoNewsAnchorFailure failure;
  };
  for (const auto& c : std::vector<Case>{
           {0, "", server.httpsURL("/"), TalvoNewsAnchorTaskError{Kind::missingCredential}},
           {0, "k", server.httpsURL("/"), TalvoNewsAnchorTaskError{Kind::noLinks}},
           {3, "k", server.httpsURL("/"), TalvoNewsAnchorTaskError{Kind::noArticleLinks}},
           {3, "k", server.httpsURL("/limited"), TalvoAIClientError::httpStatus(429)},
           {3, "k", "http://api.example/", TalvoAIClientError::invalidBaseURL()},
       }) {
    SCOPED_TRACE(c.base + " links " + std::to_string(c.linkCount));
    WebAIPageSnapshot snapshot;
    snapshot.links = links(c.linkCount);
    const auto before = server.requests().size();
    TaskRun task;
    task.start(snapshot, providerAt(c.base), c.key);
    TALVO_WAIT_UNTIL(task.result.has_value());
    ASSERT_FALSE(*task.result);
    EXPECT_EQ(task.result->error(), c.failure);
    if (c.linkCount == 0) {
      EXPECT_EQ(server.requests().size(), before) << "nothing is asked";
    }
  }
}
