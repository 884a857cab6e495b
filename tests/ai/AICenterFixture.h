#pragma once
// A window's AI store over temporary defaults, a provider fake on loopback
// HTTPS and AI centre models about one page, for the AI centre suites.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/AIFakeProvider.h"
#include "ai/TalvoAIStore.h"
#include "ai/center/TalvoAICenterModel.h"
#include "foundation/JsonCoding.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "support/TestResolver.h"

namespace aicentertest {

inline bool environmentIs(const char* kind) {
  const char* value = std::getenv("TALVO_TEST_SECRET_SERVICE");
  return value && std::string_view(value) == kind;
}

struct ModelOptions {
  bool isPrivate = false;
  std::optional<foundation::UUID> initialActionID = std::nullopt;
  std::optional<std::string> initialPrompt = std::nullopt;
  std::function<void(const TalvoAIAction&)> openActionInNewTab = {};
};

class AICenterFixture : public ::testing::Test {
protected:
  static constexpr const char* chatPath = "/v1/chat/completions";
  static constexpr std::size_t keepAliveCount = 1500;

  void SetUp() override {
    if (!environmentIs("keyring") && !environmentIs("none"))
      GTEST_SKIP() << "needs tests/support/with-test-keyring.sh or a bus without services";
    store = std::make_unique<TalvoAIStore>(defaults);
  }

  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  testsupport::LoopbackServer server;
  std::unique_ptr<TalvoAIStore> store;

  // A named service that reaches the loopback server: not this computer by its address, so it needs a key.
  static constexpr const char* providerHost = "ai.example.com";
  testsupport::TestResolver names{{providerHost}};

  TalvoAIProvider fakeProvider() const {
    return {foundation::UUID::random(),
            TalvoAIProviderType::compatible,
            "Fake provider",
            server.httpsURL("/", providerHost),
            {"model-a"},
            "model-a"};
  }

  // Every request is answered with these pieces, then the end of the stream.
  void answerWith(const std::vector<std::string>& pieces) {
    std::vector<std::string> chunks;
    for (const auto& piece : pieces) chunks.push_back(aitest::openAIEvent(piece));
    chunks.push_back("data: [DONE]\n\n");
    server.handle(chatPath, aitest::eventStream(chunks));
  }

  // These pieces, then the stream stays open, writing keep-alive comments so
  // the server notices when the client goes.
  static testsupport::LoopbackResponse heldAnswer(const std::vector<std::string>& pieces) {
    std::vector<std::string> chunks;
    for (const auto& piece : pieces) chunks.push_back(aitest::openAIEvent(piece));
    chunks.insert(chunks.end(), keepAliveCount, ": keep-alive\n\n");
    auto response = aitest::eventStream(chunks);
    response.chunkInterval = std::chrono::milliseconds(20);
    response.neverFinish = true;
    return response;
  }

  void saveProvider(const TalvoAIProvider& provider, std::optional<std::string> key) {
    bool done = false;
    store->saveProvider(provider, std::move(key), [&](auto result) {
      EXPECT_TRUE(result.has_value());
      done = true;
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
  }

  // Stored actions are read when a store is made: the store is made again.
  void storeActions(const std::vector<TalvoAIAction>& actions) {
    defaults.setData(TalvoAIStore::actionsKey, foundation::jsonText(*foundation::encodeToJson(actions)));
    store = std::make_unique<TalvoAIStore>(defaults);
  }

  static TalvoAIPageContext pageContext() {
    TalvoAIPageContext context("A page", *foundation::URL::parse("https://example.test/article"));
    context.visibleText = "Visible page text";
    context.links = {{"Next", "https://example.test/next"}};
    context.sanitizedHTML = "<p>Visible page text</p>";
    return context;
  }

  std::unique_ptr<TalvoAICenterModel> makeModel(TalvoAIClientOptions client = {}, ModelOptions options = {}) {
    client.tlsDatabase = testsupport::LoopbackServer::tlsDatabase();
    return std::make_unique<TalvoAICenterModel>(TalvoAICenterModelInputs{
        .store = *store,
        .context = pageContext(),
        .isPrivate = options.isPrivate,
        .initialActionID = options.initialActionID,
        .initialPrompt = options.initialPrompt,
        .supportedActionDisplays = {TalvoAIActionDisplay::popup, TalvoAIActionDisplay::splitScreen},
        .openActionInNewTab = options.openActionInNewTab,
        .openActionInSplitScreen = {},
        .clientOptions = client,
    });
  }
};

} // namespace aicentertest
