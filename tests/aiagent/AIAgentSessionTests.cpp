// The agent session: the classifier, the budgets of a run, the remix checks,
// progress texts, one run at a time, and whole runs against a loopback
// HTTPS provider that answers with scripted tool calls in each dialect.
#include <gtest/gtest.h>

#include <deque>

#include "ai/agent/TalvoBrowserAgentSession.h"
#include "aiagent/FakeAgentPage.h"
#include "language/AppLanguage.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"

namespace {

using Json = nlohmann::json;
using Role = TalvoAIAgentMessage::Role;

// The title and address given here come back in the first history message, which the history test
// compares word for word.
TalvoAIPageContext pageContext() {
  TalvoAIPageContext context("Story", *foundation::URL::parse("https://news.example/story"));
  context.visibleText = "The story.";
  return context;
}

// The fixture's scripted model never looks at the provider, so the default address is not
// contacted there. The model name "m" matters over HTTPS, since the Gemini path registered below
// contains it.
TalvoAIProvider provider(TalvoAIProviderType type = TalvoAIProviderType::openAI, std::string url = "https://x.test") {
  return {foundation::UUID::random(), type, "Fake", std::move(url), {"m"}, "m"};
}

// Answers each call with a function of the call.
struct FakeExecutor final : TalvoAIAgentToolExecuting {
  std::vector<TalvoAIAgentToolCall> executed;
  // The three fields are the result the model reads, an optional text shown to the person, and an
  // optional closing summary that ends the run. The default fills only the first.
  std::function<TalvoAIAgentToolOutcome(const TalvoAIAgentToolCall&)> answer = [](const TalvoAIAgentToolCall&) {
    return TalvoAIAgentToolOutcome{"ok", {}, {}};
  };
  // The call is recorded before it is answered, so `executed` counts exactly the calls the session
  // let through. The completion runs inside this call, which leaves nothing for cancelRunning to
  // stop.
  void execute(const TalvoAIAgentToolCall& call, bool, Completion completion) override {
    executed.push_back(call);
    completion(answer(call));
  }
  void cancelRunning() override {}
};

// The counter is shared by the whole test process, so each call made here gets its own id. Calls
// copied from an earlier vector keep the ids they had.
TalvoAIAgentToolCall toolCall(std::string name, std::string arguments = "{}") {
  static int counter = 0;
  return {"c" + std::to_string(++counter), std::move(name), std::move(arguments)};
}

class AIAgentSessionTest : public ::testing::Test {
protected:
  std::deque<TalvoAIAgentReply> replies;
  int modelCalls = 0;
  // Not owned: the session holds the executor, so this pointer is good only as long as the session
  // lives.
  FakeExecutor* executor = nullptr;
  std::unique_ptr<TalvoBrowserAgentSession> session;
  std::string progress;
  bool finished = false;

  void SetUp() override {
    auto tools = std::make_unique<FakeExecutor>();
    // The raw pointer has to be taken before the move below empties `tools`.
    executor = tools.get();
    session = std::make_unique<TalvoBrowserAgentSession>(
        std::move(tools),
        [this](const TalvoAIProvider&, const std::string&, const std::vector<TalvoAIAgentMessage>&,
               TalvoAIAgentClient::Completion completion, TalvoAIAgentClient::TextHandler) -> std::shared_ptr<void> {
          ++modelCalls;
          // A script that ran out answers plainly, which ends a run.
          TalvoAIAgentReply reply{"(end)", {}};
          if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
          }
          // The answer is posted to the main loop, not given inside the call, so run() returns
          // while the run is still going. The test of a refused second run depends on that gap.
          // The completion and the reply are captured by value because this frame is gone by then.
          runtime::postWhenIdle([completion, reply] { completion(reply); });
          return nullptr;
        },
        pageContext());
  }

  // `transformation` is handed on as it is: true puts the run under the remix checks and limits,
  // while false and nullopt are used by the tests that expect the ordinary ones. A failed ASSERT
  // in here leaves only this helper, not the calling test.
  void run(std::optional<bool> transformation, const std::string& request = "do it") {
    // Cleared on entry so that a test can run twice on one session and look at the second run's
    // progress alone.
    finished = false;
    progress.clear();
    ASSERT_TRUE(session->run(
        request, provider(), "key", transformation,
        [this](const TalvoAgentProgress& piece) {
          // The program's lines in brackets, the model's words as they are.
          progress += piece.kind == TalvoAgentProgress::Kind::program ? "[" + piece.text + "]" : piece.text;
        },
        [this](std::optional<TalvoAIStreamError> error) {
          // Runs that stop at a tool or iteration limit also pass through here, so reaching a
          // limit has to count as a normal end, not as an error.
          EXPECT_FALSE(error.has_value());
          finished = true;
        }));
    ASSERT_TRUE(testsupport::spinUntil([this] { return finished; }));
  }

  // Takes the results from the history, not from the executor, so calls the session refused by
  // itself are included. A result without content becomes an empty string, which keeps the indexes
  // in step with the order of the calls.
  std::vector<std::string> toolResults() const {
    std::vector<std::string> results;
    for (const auto& message : session->history())
      if (message.role == Role::tool) results.push_back(message.content.value_or(""));
    return results;
  }
};

// Capital letters make no difference, and the third request is accepted although it only opens
// settings: the check goes by the words present, not by what the person means. A word for the page
// alone, as in the last request, is not enough.
TEST(AIAgentSessionClassifier, ActionAndTargetWords) {
  EXPECT_TRUE(TalvoBrowserAgentSession::isPageTransformationRequest("把背景改成黑色"));
  EXPECT_TRUE(TalvoBrowserAgentSession::isPageTransformationRequest("Make the BACKGROUND dark"));
  EXPECT_TRUE(TalvoBrowserAgentSession::isPageTransformationRequest("open settings of the homepage"));
  EXPECT_FALSE(TalvoBrowserAgentSession::isPageTransformationRequest("summarise this page"));
}

TEST_F(AIAgentSessionTest, HistoryStartsWithThePageAndKeepsEveryTurn) {
  // The second field is the text for the person. It appears in progress between underscores with
  // its own Markdown signs escaped, so a_b*c is shown as _a\_b\*c_.
  executor->answer = [](const TalvoAIAgentToolCall&) {
    return TalvoAIAgentToolOutcome{"ok", std::string("a_b*c"), {}};
  };
  // The first reply has a call and no text; the second has neither until its content is set on the
  // next line. A reply without calls is what ends the run.
  replies = {{"", {toolCall("note", R"({"text":"a_b*c"})")}}, {"", {}}};
  replies.back().content = "All done";
  run(std::nullopt);
  const auto& history = session->history();
  // Five messages at least: the page, the request, the reply with the call, the tool's result and
  // the closing reply.
  ASSERT_GE(history.size(), 5u);
  EXPECT_EQ(history[0].content,
            AppLanguage::localized("ai.agent.contextMessage {} {}", "Story", "https://news.example/story"));
  EXPECT_EQ(history[1].content, "do it");
  EXPECT_FALSE(history[2].content.has_value()); // empty reply text: no content
  EXPECT_EQ(history[3].role, Role::tool);
  // Steps show by their names in words, as lines of the program's; a reply after the note starts a paragraph.
  EXPECT_EQ(progress,
            "[" + AppLanguage::localized("task.agentRunningTool {}", AppLanguage::localized("ai.agent.tool.note")) +
                "]_a\\_b\\*c_" + "\n\nAll done");
}

TEST_F(AIAgentSessionTest, ASecondRunWhileOneRunsIsRefused) {
  replies = {{"", {toolCall("note", R"({"text":"x"})")}}};
  bool firstDone = false;
  ASSERT_TRUE(session->run("one", provider(), "k", std::nullopt, {}, [&](auto) { firstDone = true; }));
  // Both callbacks are empty, so the refusal has to be told by the return value alone, at once,
  // while the first run still waits for its posted answer.
  EXPECT_FALSE(session->run("two", provider(), "k", std::nullopt, {}, {}));
  ASSERT_TRUE(testsupport::spinUntil([&] { return firstDone; }));
  // The refused request must leave no trace in the history, or the model would read it as a
  // question during the run that is still going.
  EXPECT_EQ(std::count_if(session->history().begin(), session->history().end(),
                          [](const auto& message) { return message.content == "two"; }),
            0);
}

TEST_F(AIAgentSessionTest, PerReplyAndPerRunToolLimits) {
  std::vector<TalvoAIAgentToolCall> ten;
  for (int index = 0; index < 10; ++index) ten.push_back(toolCall("note", R"({"text":"n"})"));
  replies = {{"", ten}};
  run(false);
  // Eight of the ten calls reach the executor. The last two still get a result each, an error
  // written by the session, so no call in the history is left without an answer.
  EXPECT_EQ(executor->executed.size(), 8u);
  const auto results = toolResults();
  ASSERT_EQ(results.size(), 10u);
  EXPECT_EQ(results[8], "error: per-turn tool call limit exceeded");
  EXPECT_EQ(results[9], "error: per-turn tool call limit exceeded");

  // 8 + 8 + 8 + 6 = 30 used; then 3 more would pass 32.
  executor->executed.clear();
  std::vector<TalvoAIAgentToolCall> six(ten.begin(), ten.begin() + 6);
  std::vector<TalvoAIAgentToolCall> three(ten.begin(), ten.begin() + 3);
  // Only calls that ran count towards the total. Had the two refused calls of each long reply
  // counted as well, 10 + 10 + 10 would have left room for just two of the next six.
  replies = {{"", ten}, {"", ten}, {"", ten}, {"", six}, {"", three}};
  run(false);
  // The reply with three calls is refused as a whole, although two of them would still fit under
  // 32. The eight calls of the earlier run are not counted either, so the budget starts afresh
  // with each run.
  EXPECT_EQ(executor->executed.size(), 30u);
  EXPECT_TRUE(progress.ends_with("[" + AppLanguage::localized("task.agentToolLimit") + "]"));
  const auto last = toolResults();
  EXPECT_EQ(last.back(), "error: total tool call limit exceeded");
}

TEST_F(AIAgentSessionTest, RemixModeGuardsMutationsAndVerification) {
  // Numbers the patches p1, p2 and p3, and shows at the end how many style changes really reached
  // the executor.
  int injected = 0;
  executor->answer = [&](const TalvoAIAgentToolCall& call) -> TalvoAIAgentToolOutcome {
    if (call.name == "inject_css")
      return {Json{{"ok", true}, {"patch_id", "p" + std::to_string(++injected)}}.dump(), {}, {}};
    // This is the shape the session accepts as proof that the patch is in place: `verified_patch`
    // with both flags true. After it, finish is let through.
    if (call.name == "inspect_page")
      return {R"({"ok":true,"verified_patch":{"ok":true,"content_matches":true}})", {}, {}};
    if (call.name == "finish") return {"ok", {}, std::string("Dark now")};
    return {"ok", {}, {}};
  };
  // The results line up as follows: 0 to 2 are the first patch, the early finish and the domain
  // style; 3 to 5 are three more patches, the last one over the limit; 6 and 7 are the inspection
  // and the finish that is allowed.
  replies = {{"", {toolCall("inject_css"), toolCall("finish"), toolCall("set_domain_css")}},
             {"", {toolCall("inject_css"), toolCall("inject_css"), toolCall("inject_css")}},
             {"", {toolCall("inspect_page"), toolCall("finish")}}};
  run(true);
  const auto results = toolResults();
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(Json::parse(results[1])["code"], "VERIFICATION_REQUIRED");
  EXPECT_EQ(Json::parse(results[2])["code"], "CSS_ONLY");
  EXPECT_EQ(Json::parse(results[5])["code"], "MUTATION_LIMIT_EXCEEDED");
  // The refusal is an object of exactly three fields, so adding one to it breaks this check.
  EXPECT_EQ(Json::parse(results[5]).size(), 3u);
  EXPECT_EQ(injected, 3);
  // The bracket closes the last program line. The rule and the summary come after it without
  // brackets, so they are sent as the model's words.
  EXPECT_TRUE(progress.ends_with("]---\n\nDark now")) << progress;
}

TEST_F(AIAgentSessionTest, RemindersThenTheSessionsOwnVerification) {
  int inspections = 0;
  executor->answer = [&](const TalvoAIAgentToolCall& call) -> TalvoAIAgentToolOutcome {
    if (call.name == "inspect_page") {
      ++inspections;
      // The scripts in this test never ask for inspect_page, so an inspection can come only from
      // the session, which marks its own calls with this prefix.
      EXPECT_TRUE(call.id.starts_with("remix-final-verification-"));
      return {R"({"ok":true,"verified_patch":{"ok":true,"content_matches":true}})", {}, {}};
    }
    return {R"({"ok":true})", {}, {}};
  };
  // An applied patch, then three plain replies: two reminders, and the third ends the run.
  replies = {{"", {toolCall("inject_css")}}, {"Looks good", {}}, {"Yes", {}}, {"Really", {}}};
  run(true);
  // One call for the patch and three for the plain replies. The third plain reply ends the run,
  // because two reminders are the most a run gives.
  EXPECT_EQ(modelCalls, 4);
  int reminders = 0;
  for (const auto& message : session->history())
    if (message.content == TalvoBrowserAgentSession::reminderText) ++reminders;
  EXPECT_EQ(reminders, 2);
  // A model that stops calling tools ends the run without the session's own check; that check
  // belongs to the case below, where the model calls run out.
  EXPECT_EQ(inspections, 0);

  // Six model calls all applying: the session verifies on its own at the end.
  modelCalls = 0;
  replies.clear();
  // Each reply carries a call, so no plain reply can end the run early. The first is then replaced
  // by a patch, which gives the session something to verify.
  for (int index = 0; index < 6; ++index) replies.push_back({"", {toolCall("note", R"({"text":"x"})")}});
  replies.front() = {"", {toolCall("inject_css")}};
  run(true);
  // The script is used up exactly here. A seventh call would be answered with "(end)" and would
  // show in this count.
  EXPECT_EQ(modelCalls, 6);
  EXPECT_EQ(inspections, 1);
  // The check succeeded, so the run closes with the message for a completed remix and not with the
  // one for the iteration limit.
  EXPECT_TRUE(progress.ends_with("[" + AppLanguage::localized("ai.remix.completed") + "]"));
}

TEST_F(AIAgentSessionTest, IterationLimitOutsideRemixMode) {
  // Thirteen replies for a limit of twelve: one is left over, so the limit ends the run and not an
  // empty script. Twelve single calls also stay well under the total of 32.
  for (int index = 0; index < 13; ++index) replies.push_back({"", {toolCall("note", R"({"text":"x"})")}});
  // With nullopt the wording of the request does not bring in the remix limit of six model calls.
  run(std::nullopt, "make the page dark");
  EXPECT_EQ(modelCalls, 12);
  EXPECT_TRUE(progress.ends_with("[" + AppLanguage::localized("task.agentIterationLimit") + "]"));
}

// ---- whole runs over HTTPS ------------------------------------------------------

std::string chatReply(const std::vector<TalvoAIAgentToolCall>& calls, const std::string& content) {
  // In this dialect the arguments stay a string holding JSON; the two builders below parse them
  // into an object.
  Json toolCalls = Json::array();
  for (const auto& call : calls)
    toolCalls.push_back(
        {{"id", call.id}, {"type", "function"}, {"function", {{"name", call.name}, {"arguments", call.arguments}}}});
  Json message{{"role", "assistant"}, {"content", content}};
  // The key is left out, not sent as an empty array, when there are no calls.
  if (!calls.empty()) message["tool_calls"] = toolCalls;
  return Json{{"choices", {{{"message", message}}}}}.dump();
}

// Text and calls share one list of blocks, with the text first. An empty text adds no block, and
// arguments that are not JSON make the parse throw.
std::string messagesReply(const std::vector<TalvoAIAgentToolCall>& calls, const std::string& content) {
  Json blocks = Json::array();
  if (!content.empty()) blocks.push_back({{"type", "text"}, {"text", content}});
  for (const auto& call : calls)
    blocks.push_back(
        {{"type", "tool_use"}, {"id", call.id}, {"name", call.name}, {"input", Json::parse(call.arguments)}});
  return Json{{"content", blocks}}.dump();
}

// The call ids are dropped here, so the client has to manage with calls that arrive without one.
std::string geminiReply(const std::vector<TalvoAIAgentToolCall>& calls, const std::string& content) {
  Json parts = Json::array();
  if (!content.empty()) parts.push_back({{"text", content}});
  for (const auto& call : calls)
    parts.push_back({{"functionCall", {{"name", call.name}, {"args", Json::parse(call.arguments)}}}});
  return Json{{"candidates", {{{"content", {{"parts", parts}}}}}}}.dump();
}

TEST(AIAgentSessionOverHTTPS, ScriptedRemixInEachDialect) {
  struct Case {
    TalvoAIProviderType type;
    const char* path;
    std::function<std::string(const std::vector<TalvoAIAgentToolCall>&, const std::string&)> reply;
  };
  const Case cases[] = {{TalvoAIProviderType::openAI, "/v1/chat/completions", chatReply},
                        {TalvoAIProviderType::claude, "/v1/messages", messagesReply},
                        {TalvoAIProviderType::gemini, "/v1beta/models/m:generateContent", geminiReply}};
  for (const auto& each : cases) {
    testsupport::LoopbackServer server;
    // Shared with the page, which the toolbox takes over, so the test can still read the applied
    // styles after the run.
    auto state = std::make_shared<aiagenttest::FakePageState>();
    state->currentURL = *foundation::URL::parse("https://news.example/story");
    state->snapshot.text = "Story text";
    auto toolbox = std::make_unique<TalvoBrowserAgentToolbox>(
        TalvoBrowserAgentToolboxInputs{.context = pageContext(),
                                       .privacy = ostrel::TabPrivacy::standard,
                                       .workspace = {},
                                       .sourcePage = std::make_shared<aiagenttest::FakeAgentPage>(state)});
    // The database lets the client check the loopback server's certificate; without it the HTTPS
    // connection would not be accepted.
    TalvoBrowserAgentSession session(
        std::move(toolbox),
        TalvoBrowserAgentSession::clientModelCall({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()}),
        pageContext());
    // The person allows the style when asked.
    session.browserToolbox()->setActionConfirmation(
        [](const TalvoAgentActionRequest&, std::function<void(bool)> answer) { answer(true); });
    // Each turn reads the conversation so far: the hash comes from the inspection's result.
    server.handle(each.path, [&](const testsupport::LoopbackRequest& request) {
      const auto body = Json::parse(request.body);
      // Writing the parsed body out again gives compact text, so the searches below do not depend
      // on how the client spaced its JSON.
      const auto text = body.dump();
      auto respond = [](std::string content) {
        auto response = testsupport::LoopbackResponse::text(std::move(content));
        response.contentType = "application/json";
        return response;
      };
      // The last hash in the conversation is the newest one. The position means something only
      // when `inspected` is true, and it is used only then.
      const auto hashAt = text.rfind("sha256:");
      // Tool results travel as JSON strings: their quotes are escaped.
      const bool inspected = text.find(R"(\"context_hash\":\"sha256:)") != std::string::npos;
      // The latest stage is tested first, because each request repeats the whole conversation.
      // Were `inspected` tested first, it would be true from the second turn on and the model
      // would inject again and again.
      if (text.find(R"(\"verified_patch\":{)") != std::string::npos)
        return respond(each.reply({{"f", "finish", R"({"summary":"The page is dark."})"}}, ""));
      if (text.find("CSS patch applied") != std::string::npos)
        return respond(each.reply({{"i2", "inspect_page", "{}"}}, ""));
      if (inspected) {
        // "sha256:" has 7 characters and the digest 64 hexadecimal digits, so 71 characters are
        // cut out.
        const auto hash = text.substr(hashAt, 7 + 64);
        return respond(
            each.reply({{"j", "inject_css",
                         Json{{"patch_id", "dark"}, {"css", "body{background:#111}"}, {"context_hash", hash}}.dump()}},
                       "Darkening."));
      }
      // The first turn: no tool result has come yet, so there is no hash that a patch could name.
      return respond(each.reply({{"i1", "inspect_page", "{}"}}, ""));
    });
    std::string progress;
    // The outer optional tells whether the run has ended, the inner one whether it ended with an
    // error. A plain optional could not tell "still running" from "ended well".
    std::optional<std::optional<TalvoAIStreamError>> finished;
    ASSERT_TRUE(session.run(
        "Make the page dark", provider(each.type, server.httpsURL("/")), "key", true,
        [&](const TalvoAgentProgress& piece) { progress += piece.text; },
        [&](std::optional<TalvoAIStreamError> error) { finished = error; }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished.has_value(); })) << each.path;
    EXPECT_FALSE(finished->has_value()) << each.path;
    EXPECT_EQ(state->styles["dark"], "body{background:#111}") << each.path;
    EXPECT_TRUE(progress.ends_with("---\n\nThe page is dark.")) << progress;
    ASSERT_TRUE(session.remixPreview().has_value()) << each.path;
    EXPECT_EQ(session.remixPreview()->patchID, "dark");
    // One request for each of the four turns: finish ends the run without asking the model again.
    EXPECT_EQ(server.requestCount(each.path), 4u);
  }
}

TEST(AIAgentSessionOverHTTPS, AProviderFailureEndsTheRunWithItsError) {
  testsupport::LoopbackServer server;
  // The body holds no message, so the error compared below carries the status alone.
  server.handle("/v1/chat/completions", testsupport::LoopbackResponse::withStatus(429, "{}"));
  TalvoBrowserAgentSession session(
      std::make_unique<FakeExecutor>(),
      TalvoBrowserAgentSession::clientModelCall({.tlsDatabase = testsupport::LoopbackServer::tlsDatabase()}),
      pageContext());
  std::optional<std::optional<TalvoAIStreamError>> finished;
  ASSERT_TRUE(session.run("hi", provider(TalvoAIProviderType::openAI, server.httpsURL("/")), "key", std::nullopt, {},
                          [&](std::optional<TalvoAIStreamError> error) { finished = error; }));
  ASSERT_TRUE(testsupport::spinUntil([&] { return finished.has_value(); }));
  ASSERT_TRUE(finished->has_value());
  // The first star opens "has ended", the second the error itself, and std::get then picks the
  // client's kind of error from the variant.
  EXPECT_EQ(std::get<TalvoAIClientError>(**finished), TalvoAIClientError::httpStatus(429));
  // The session has to be idle again after an error, since run() refuses to start while it counts
  // as running.
  EXPECT_FALSE(session.isRunning());
}

} // namespace
