// The AI centre's chat against a provider fake on loopback HTTPS, with keys in
// a private keyring (tests/support/with-test-keyring.sh) or, for the
// NoSecretService cases, on a bus without any Secret Service.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ai/AICenterFixture.h"
#include "ai/AIFakeProvider.h"
#include "ai/center/TalvoAICenterModel.h"
#include "language/AppLanguage.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

using aicentertest::AICenterFixture;
using aicentertest::environmentIs;
using foundation::UUID;

namespace {

using Role = TalvoAIMessage::Role;

// Runs a chat model from prompt to history entry against a scripted loopback server. A test sets
// the server's answer, saves a provider through the fixture's store, builds a model over that
// store, sends, and spins the main loop until the model settles. It then compares three views of
// the exchange: the model's messages and error, the request the server received, and the store's
// history. Order matters: the answer must be in place before a send, and stored actions before the
// model, because storing them replaces the store that makeModel passes on.
class AICenterModelTest : public AICenterFixture {};

// Keeps the order and drops the roles, so one comparison checks the count, the order and the text
// of a chat together.
std::vector<std::string> contents(const std::vector<TalvoAIMessage>& messages) {
  std::vector<std::string> texts;
  for (const auto& message : messages) texts.push_back(message.content);
  return texts;
}

// A body that is not JSON makes parse throw, which fails the test at that point.
nlohmann::json sentBody(const testsupport::LoopbackRequest& request) { return nlohmann::json::parse(request.body); }

} // namespace

TEST_F(AICenterModelTest, AnAnswerStreamsIntoItsBubbleAndTheFinishedChatIsRecorded) {
  // Two pieces, so the answer arrives as two events, and "Hel" + "lo" must join to "Hello" both in
  // the bubble and through textAppended.
  answerWith({"Hel", "lo"});
  saveProvider(fakeProvider(), "sk-test-1");
  auto model = makeModel();
  std::string appended;
  model->textAppended.connect([&](const UUID&, const std::string& piece) { appended += piece; });

  // The blanks and the newline around the question are there to be trimmed: the message is
  // expected as "What is this?".
  model->setPrompt("  What is this?\n");
  model->sendOrStop();
  // Wait for the start first: isResponding() may still be false right after sendOrStop(), and the
  // wait for its end below would then pass before anything was sent.
  TALVO_WAIT_UNTIL(model->isResponding());
  EXPECT_EQ(model->prompt(), "") << "the composer empties when the answer starts";
  TALVO_WAIT_UNTIL(!model->isResponding());
  EXPECT_EQ(contents(model->messages()), (std::vector<std::string>{"What is this?", "Hello"}));
  EXPECT_EQ(appended, "Hello");
  EXPECT_FALSE(model->errorMessage());

  // An assertion rather than an expectation, since back() on an empty list is undefined.
  ASSERT_EQ(server.requestCount(chatPath), 1u);
  const auto& request = server.requests().back();
  EXPECT_EQ(request.header("Authorization"), "Bearer sk-test-1");
  const auto body = sentBody(request);
  EXPECT_EQ(body["model"], "model-a");
  // The page's text is searched for in the whole body, so the test does not depend on which
  // message carries it.
  const std::string sent = body.dump();
  EXPECT_NE(sent.find("Visible page text"), std::string::npos) << "the page's text goes with the question";
  EXPECT_EQ(body["messages"].back()["content"], "What is this?") << "the empty placeholder is not sent";

  ASSERT_EQ(store->history().size(), 1u);
  const auto& entry = store->history().front();
  EXPECT_EQ(entry.pageTitle, "A page");
  EXPECT_EQ(entry.pageURL, "https://example.test/article");
  EXPECT_EQ(entry.providerName, "Fake provider");
  EXPECT_EQ(entry.model, "model-a");
  EXPECT_EQ(entry.messages, model->messages());

  // The next exchange carries the whole conversation and is recorded whole.
  model->send("And then?");
  // Both halves are needed. The first exchange left two messages and no response running, so the
  // second half alone tells that the new send has begun; the count reaches four as soon as the
  // question and its placeholder are in, so the first half tells that the answer has ended.
  TALVO_WAIT_UNTIL(!model->isResponding() && model->messages().size() == 4);
  std::vector<std::string> roles;
  // System messages are skipped, which leaves the first question, its answer and the new question;
  // a fourth role here would mean the empty placeholder was sent.
  const auto second = sentBody(server.requests().back());
  for (const auto& sent : second["messages"])
    if (sent["role"] != "system") roles.push_back(sent["role"]);
  EXPECT_EQ(roles, (std::vector<std::string>{"user", "assistant", "user"}));
  // The second exchange adds an entry instead of replacing the first, and the newest is in front:
  // it holds all four messages.
  ASSERT_EQ(store->history().size(), 2u);
  EXPECT_EQ(store->history().front().messages.size(), 4u);
}

TEST_F(AICenterModelTest, ChecksBeforeSendingShowTheSettingsAndKeepThePrompt) {
  // An answer is ready, so a request that slipped through would succeed and show up in the
  // messages and in the count at the end.
  answerWith({"never"});
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string_view errorKey;
  };
  const auto provider = fakeProvider();
  // The order of the cases matters, as they share one store: the first needs it without a
  // provider, and the second then saves one that has no key.
  for (const auto& c : std::vector<Case>{
           {"no provider", [] {}, "ai.error.noProvider"},
           {"no key", [&] { saveProvider(provider, std::nullopt); }, "ai.error.missingKey"},
       }) {
    SCOPED_TRACE(c.name);
    c.arrange();
    auto model = makeModel();
    model->setPrompt("Keep me");
    model->sendOrStop();
    TALVO_WAIT_UNTIL(model->errorMessage().has_value());
    EXPECT_EQ(*model->errorMessage(), AppLanguage::localized(c.errorKey));
    EXPECT_EQ(model->selectedTab(), TalvoAICenterTab::settings);
    EXPECT_EQ(model->prompt(), "Keep me");
    // The checks come before the question joins the chat, so a refused send leaves no message
    // behind.
    EXPECT_TRUE(model->messages().empty());
  }
  EXPECT_EQ(server.requestCount(chatPath), 0u);
}

TEST_F(AICenterModelTest, StopThenAnImmediateSendNeverLetsTheStoppedAnswerIn) {
  // First answer: one piece, then held open; later answers finish.
  int answered = 0;
  server.handle(chatPath, [&](const testsupport::LoopbackRequest&) {
    // The counter tells the two requests apart: the first gets "old" and an open stream, later
    // ones get "new" and a proper end.
    if (answered++ == 0) {
      return heldAnswer({"old"});
    }
    return aitest::eventStream({aitest::openAIEvent("new"), "data: [DONE]\n\n"});
  });
  saveProvider(fakeProvider(), "sk-test-1");
  auto model = makeModel();
  model->send("one");
  // Stop once "old" has arrived, so that the stop meets a stream that has already delivered text.
  TALVO_WAIT_UNTIL(model->messages().size() == 2 && model->messages().back().content == "old");

  model->sendOrStop(); // Stop
  EXPECT_FALSE(model->isResponding());
  EXPECT_FALSE(model->errorMessage()) << "a stop is no error";
  EXPECT_EQ(contents(model->messages()), (std::vector<std::string>{"one", "old"})) << "received text stays";
  // Sent without a turn of the main loop after the stop, so whatever the first stream still has
  // queued would arrive while the second answer is running.
  model->send("two");
  TALVO_WAIT_UNTIL(!model->isResponding() && model->messages().size() == 4);
  EXPECT_EQ(contents(model->messages()), (std::vector<std::string>{"one", "old", "two", "new"}));
  ASSERT_EQ(store->history().size(), 1u) << "only the answer that finished is recorded";
  EXPECT_EQ(store->history().front().messages.back().content, "new");
  // The stop must also close the connection. The server notices through its keep-alive writes, one
  // every 20 ms, so the count is waited for; 1500 of them last about 30 seconds.
  TALVO_WAIT_UNTIL(server.abortedCount(chatPath) == 1u);
}

TEST_F(AICenterModelTest, AStopBeforeAnyTextRemovesTheBlankBubble) {
  server.handle(chatPath, [](const testsupport::LoopbackRequest&) { return testsupport::LoopbackResponse::never(); });
  saveProvider(fakeProvider(), "sk-test-1");
  auto model = makeModel();
  model->send("one");
  TALVO_WAIT_UNTIL(model->isResponding());
  // Once the server has the request, the stop falls between the question and the first piece of
  // the answer.
  TALVO_WAIT_UNTIL(server.requestCount(chatPath) == 1u);
  model->stopResponse();
  // The blank answer goes but the question stays in the chat, unlike a failed answer without text,
  // which takes its question out again.
  EXPECT_EQ(contents(model->messages()), (std::vector<std::string>{"one"}));
  EXPECT_FALSE(model->errorMessage());
  EXPECT_TRUE(store->history().empty());
}

TEST_F(AICenterModelTest, FailedAnswersKeepTheirTextShowTheErrorAndAreNotRecorded) {
  saveProvider(fakeProvider(), "sk-test-1");
  struct Case {
    std::string name;
    testsupport::LoopbackResponse response;
    std::vector<std::string> messages;
    std::string error;
    // Only the stalled answer waits for the idle limit (growing while it runs out before the answer's head); the
    // others must fail on their own, however slow the machine.
    std::chrono::milliseconds idleTimeout = testsupport::defaultWait;
  };
  // One piece, then silence without an end or keep-alives, so the idle limit is what ends this
  // answer.
  auto stalled = aitest::eventStream({aitest::openAIEvent("Partial")});
  stalled.neverFinish = true;
  for (auto& c : std::vector<Case>{
           // Nothing answered: the question goes back to the composer for another try.
           {"empty stream",
            aitest::eventStream({"data: [DONE]\n\n"}),
            {},
            TalvoAIClientError::emptyResponse().localizedDescription()},
           // Part of an answer stays, and the error says it was cut off.
           {"error after text",
            stalled,
            {"Q", "Partial"},
            TalvoAIClientError::interrupted().localizedDescription(),
            std::chrono::milliseconds(300)},
           {"status",
            testsupport::LoopbackResponse::withStatus(500, "no"),
            {},
            TalvoAIClientError::httpStatus(500, "no").localizedDescription()},
       }) {
    SCOPED_TRACE(c.name);
    // Replaces the answer of the previous case on the same path.
    server.handle(chatPath, c.response);
    std::unique_ptr<TalvoAICenterModel> model;
    aitest::withIdleLimitsFrom(c.idleTimeout, [&](std::chrono::milliseconds limit) {
      // A new model for each attempt, so messages and errors of an earlier one cannot count for
      // this one.
      model = makeModel({.idleTimeout = limit});
      model->send("Q");
      // True asks for another attempt with a longer limit: the error came, but the text this case
      // expects had not arrived. For "error after text" that means 300 ms ran out before
      // "Partial". Cases that expect no messages give false and run once.
      return testsupport::spinUntil([&] { return model->errorMessage().has_value(); }) && !c.messages.empty() &&
             model->messages().empty();
    });
    ASSERT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->isResponding());
    EXPECT_EQ(contents(model->messages()), c.messages);
    EXPECT_EQ(*model->errorMessage(), c.error);
    // The question is back in the composer in each case, even where it also stays in the chat
    // above a partial answer.
    EXPECT_EQ(model->prompt(), "Q");
    EXPECT_EQ(model->selectedTab(), TalvoAICenterTab::chat);
  }
  EXPECT_TRUE(store->history().empty());
}

TEST_F(AICenterModelTest, AChatAboutAPrivatePageIsNeverRecorded) {
  answerWith({"Private answer"});
  saveProvider(fakeProvider(), "sk-test-1");
  // Privacy changes the recording alone: the answer still streams into the chat as usual.
  auto model = makeModel({}, {.isPrivate = true});
  model->send("Q");
  TALVO_WAIT_UNTIL(!model->isResponding() && model->messages().size() == 2);
  EXPECT_EQ(model->messages().back().content, "Private answer");
  EXPECT_TRUE(store->history().empty());
}

TEST_F(AICenterModelTest, StoredActionsChipsAndTheUnavailableRemix) {
  answerWith({"Done"});
  const auto provider = fakeProvider();
  // An ID that no saved provider has, for the action whose provider was deleted.
  const auto gone = UUID::random();
  // Its user prompt is blank and it names its own model, so the test can see the name sent as the
  // question and "special-model" used in place of the provider's "model-a".
  const TalvoAIAction named{UUID::random(),
                            "Explain",
                            "Be brief.",
                            "  ",
                            std::nullopt,
                            "special-model",
                            TalvoAIActionDisplay::popup,
                            TalvoAIActionScope::wholePage};
  const TalvoAIAction orphan{
      UUID::random(), "Orphan", "", "Go", gone, "", TalvoAIActionDisplay::popup, TalvoAIActionScope::wholePage};
  const TalvoAIAction inTab{UUID::random(),
                            "In a tab",
                            "",
                            "Go",
                            std::nullopt,
                            "",
                            TalvoAIActionDisplay::newTab,
                            TalvoAIActionScope::wholePage};
  const TalvoAIAction selection{UUID::random(),
                                "Selection",
                                "",
                                "Go",
                                std::nullopt,
                                "",
                                TalvoAIActionDisplay::popup,
                                TalvoAIActionScope::textSelection};
  storeActions({named, orphan, inTab, selection});
  saveProvider(provider, "sk-test-1");

  std::vector<TalvoAIAction> handedOver;
  auto model = makeModel({}, {.openActionInNewTab = [&](const TalvoAIAction& a) { handedOver.push_back(a); }});
  // The fixture offers popup and split screen. Of the four actions, "In a tab" drops out by its
  // display and "Selection" by its scope; "Orphan" stays, as a missing provider is not checked
  // until the action runs.
  const auto chips = model->quickActions();
  ASSERT_EQ(chips.size(), 2u) << "whole-page actions whose display this presentation offers";
  EXPECT_EQ(chips[0].name, "Explain");
  EXPECT_EQ(chips[1].name, "Orphan");

  model->runQuickPrompt(AppLanguage::localized("ai.remix.startPrompt"), true);
  EXPECT_EQ(model->errorMessage(), AppLanguage::localized("ai.remix.unavailable"));
  EXPECT_TRUE(model->messages().empty());

  // Handed to the callback instead of being run here, so this chat gets no message.
  model->runAction(inTab);
  EXPECT_EQ(handedOver, std::vector<TalvoAIAction>{inTab});
  EXPECT_TRUE(model->messages().empty());

  model->setPrompt("unsent text");
  model->runAction(named);
  TALVO_WAIT_UNTIL(!model->isResponding() && model->messages().size() == 2);
  EXPECT_EQ(model->messages().front().content, "Explain") << "a blank user prompt sends the action's name";
  EXPECT_EQ(model->prompt(), "") << "an action's send discards the composer's text";
  const auto body = sentBody(server.requests().back());
  EXPECT_EQ(body["model"], "special-model");
  EXPECT_NE(body.dump().find("Be brief."), std::string::npos);
  // One entry: neither the refused remix nor the action handed over was recorded.
  ASSERT_EQ(store->history().size(), 1u);
  EXPECT_EQ(store->history().front().model, "special-model");

  model->runAction(orphan);
  EXPECT_EQ(model->errorMessage(), AppLanguage::localized("ai.error.noProvider"))
      << "an action naming a deleted provider never falls back to the selected one";
  EXPECT_EQ(model->selectedTab(), TalvoAICenterTab::settings);
  EXPECT_EQ(server.requestCount(chatPath), 1u);
}

TEST_F(AICenterModelTest, TheInitialActionOrPromptRunsOnceAndNotAfterTheCentreClosed) {
  answerWith({"Hi"});
  const TalvoAIAction action{UUID::random(),
                             "Start",
                             "",
                             "From the action",
                             std::nullopt,
                             "",
                             TalvoAIActionDisplay::newTab,
                             TalvoAIActionScope::wholePage};
  storeActions({action});
  saveProvider(fakeProvider(), "sk-test-1");

  {
    // start() leaves the run to a later turn of the main loop, and the model is destroyed before
    // that turn comes.
    auto closed = makeModel({}, {.initialActionID = action.id});
    closed->start();
  } // closed before its turn of the loop
  {
    auto blank = makeModel({}, {.initialPrompt = " \n "});
    blank->start();
    // Nothing is expected to happen, so there is no condition to wait for. These 200 ms also give
    // the closed model's pending start its turn, so the count below covers both blocks.
    testsupport::spinFor(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(server.requestCount(chatPath), 0u);

  // With both given, the action wins over the prompt.
  auto both = makeModel({}, {.initialActionID = action.id, .initialPrompt = "From the prompt"});
  both->start();
  // The second start must do nothing: the final count of two is one request for this model and one
  // for the next.
  both->start();
  TALVO_WAIT_UNTIL(!both->isResponding() && both->messages().size() == 2);
  EXPECT_EQ(both->messages().front().content, "From the action") << "an action runs whatever its display";
  EXPECT_EQ(both->selectedTab(), TalvoAICenterTab::chat);

  auto prompted = makeModel({}, {.initialPrompt = "From the prompt"});
  prompted->start();
  TALVO_WAIT_UNTIL(!prompted->isResponding() && prompted->messages().size() == 2);
  EXPECT_EQ(prompted->messages().front().content, "From the prompt");
  EXPECT_EQ(server.requestCount(chatPath), 2u);
}

TEST_F(AICenterModelTest, NoSecretServiceAFailingKeyReadKeepsTheTabAndThePrompt) {
  // SetUp also lets runs with a keyring through, and there the key read would not fail.
  if (!environmentIs("none")) GTEST_SKIP() << "needs a bus without services";
  answerWith({"never"});
  saveProvider(fakeProvider(), std::nullopt);
  auto model = makeModel();
  model->setPrompt("Keep me");
  model->sendOrStop();
  TALVO_WAIT_UNTIL(model->errorMessage().has_value());
  // A failed read is told apart from a missing key: where the keyring answers, the same keyless
  // provider gives "ai.error.missingKey" and opens the settings, while here the chat tab stays.
  EXPECT_EQ(*model->errorMessage(), AppLanguage::localized("ai.error.keychain"));
  EXPECT_EQ(model->selectedTab(), TalvoAICenterTab::chat);
  EXPECT_EQ(model->prompt(), "Keep me");
  EXPECT_EQ(server.requestCount(chatPath), 0u);
}
