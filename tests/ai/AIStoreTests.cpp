#include <gtest/gtest.h>

#include "ai/TalvoAIStore.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

using foundation::UUID;

namespace {

class AIStoreTest : public ::testing::Test {
protected:
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};

  TalvoAIProvider provider(std::string name) {
    return {UUID::random(), TalvoAIProviderType::deepSeek, std::move(name), "https://d.example", {"m1", "m2"}, "m1"};
  }

  void storeJSON(std::string_view key, const std::string& text) { defaults.setData(key, text); }

  // Saves without a key: no keychain call.
  void save(TalvoAIStore& store, const TalvoAIProvider& p) {
    bool done = false;
    store.saveProvider(p, std::nullopt, [&](auto result) {
      EXPECT_TRUE(result);
      done = true;
    });
    TALVO_WAIT_UNTIL(done);
  }

  std::vector<TalvoAIProvider> storedProviders() {
    return foundation::decodeFromJsonText<std::vector<TalvoAIProvider>>(*defaults.dataValue(TalvoAIStore::providersKey))
        .value();
  }
};

TalvoAIMessage message(std::string text) { return {UUID::random(), TalvoAIMessage::Role::user, std::move(text)}; }

} // namespace

TEST_F(AIStoreTest, FirstLaunchHoldsTheDefaultActionAndWritesNothing) {
  TalvoAIStore store(defaults);
  EXPECT_TRUE(store.providers().empty());
  EXPECT_FALSE(store.selectedProviderID());
  EXPECT_TRUE(store.history().empty());
  ASSERT_EQ(store.actions().size(), 1u);
  const auto& action = store.actions().front();
  EXPECT_EQ(action.name, "ChatGPT");
  EXPECT_EQ(action.systemPrompt, "You are a good interpreter.");
  EXPECT_EQ(action.userPrompt, "Translate following content to English:");
  EXPECT_FALSE(action.providerID);
  EXPECT_EQ(action.display, TalvoAIActionDisplay::popup);
  EXPECT_EQ(action.scope, TalvoAIActionScope::textSelection);
  EXPECT_NE(TalvoAIStore(defaults).actions().front().id, action.id) << "made anew at each load";
  EXPECT_FALSE(std::filesystem::exists(defaults.path()));
}

TEST_F(AIStoreTest, StoredActionsAndTheirFallbacks) {
  const auto id = UUID::random().uuidString();
  const std::string good =
      R"({"id":")" + id +
      R"(","name":"A","systemPrompt":"","userPrompt":"u","modelOverride":"","display":"newTab","scope":"wholePage"})";
  struct Case {
    std::string stored;
    std::optional<std::string> onlyName; // none: empty list
  };
  for (const auto& c : std::vector<Case>{
           {"[]", std::nullopt},
           {"[" + good + "]", "A"},
           {"[" + good + R"(,{"id":"x"}])", "ChatGPT"},
           {R"({"not":"a list"})", "ChatGPT"},
           {"not json", "ChatGPT"},
       }) {
    SCOPED_TRACE(c.stored);
    storeJSON(TalvoAIStore::actionsKey, c.stored);
    TalvoAIStore store(defaults);
    if (!c.onlyName) {
      EXPECT_TRUE(store.actions().empty());
    } else {
      ASSERT_EQ(store.actions().size(), 1u);
      EXPECT_EQ(store.actions().front().name, *c.onlyName);
    }
  }
  // Text instead of data is unreadable too.
  defaults.setString(TalvoAIStore::actionsKey, "[]");
  EXPECT_EQ(TalvoAIStore(defaults).actions().size(), 1u);
}

TEST_F(AIStoreTest, AStaleSelectionIsRepairedInMemoryOnly) {
  const auto first = provider("First");
  const auto second = provider("Second");
  storeJSON(TalvoAIStore::providersKey, foundation::jsonText(*foundation::encodeToJson(std::vector{first, second})));
  const std::string stale = UUID::random().uuidString();
  defaults.setString(TalvoAIStore::selectedProviderKey, stale);

  TalvoAIStore store(defaults);
  EXPECT_EQ(store.selectedProviderID(), first.id);
  EXPECT_EQ(store.selectedProvider(), first);
  EXPECT_EQ(defaults.stringValue(TalvoAIStore::selectedProviderKey), stale);

  // A malformed provider list is no list at all.
  storeJSON(TalvoAIStore::providersKey, R"([{"id":"x"}])");
  TalvoAIStore broken(defaults);
  EXPECT_TRUE(broken.providers().empty());
  EXPECT_FALSE(broken.selectedProviderID());
}

TEST_F(AIStoreTest, SavingSelectsAndKeepsPositions) {
  TalvoAIStore store(defaults);
  int providerSignals = 0;
  store.signalProvidersChanged().connect([&] { ++providerSignals; });
  auto a = provider("A");
  auto b = provider("B");
  save(store, a);
  save(store, b);
  EXPECT_EQ(store.selectedProviderID(), b.id);
  a.name = "A renamed";
  save(store, a);
  ASSERT_EQ(store.providers().size(), 2u);
  EXPECT_EQ(store.providers()[0], a);
  EXPECT_EQ(store.selectedProviderID(), a.id);
  EXPECT_EQ(storedProviders(), store.providers());
  EXPECT_EQ(defaults.stringValue(TalvoAIStore::selectedProviderKey), a.id.uuidString());
  EXPECT_EQ(providerSignals, 3);

  store.selectProvider(UUID::random());
  EXPECT_EQ(store.selectedProviderID(), a.id);
  store.selectProvider(b.id);
  EXPECT_EQ(defaults.stringValue(TalvoAIStore::selectedProviderKey), b.id.uuidString());

  store.selectModel("not-listed", b.id);
  EXPECT_EQ(store.providers()[1].selectedModel, "not-listed");
  EXPECT_EQ(storedProviders()[1].selectedModel, "not-listed");
  store.selectModel("x", UUID::random());
  EXPECT_EQ(storedProviders(), store.providers());

  // The stored form holds no key of any kind.
  EXPECT_FALSE(defaults.jsonValue(TalvoAIStore::providersKey)->dump().contains("apiKey"));
}

TEST_F(AIStoreTest, ActionsFindTheirProvider) {
  TalvoAIStore store(defaults);
  auto a = provider("A");
  auto b = provider("B");
  save(store, a);
  save(store, b);
  TalvoAIAction own = TalvoAIStore::defaultAction();
  own.providerID = a.id;
  TalvoAIAction selected = TalvoAIStore::defaultAction();
  TalvoAIAction gone = TalvoAIStore::defaultAction();
  gone.providerID = UUID::random();
  EXPECT_EQ(store.provider(own), a);
  EXPECT_EQ(store.provider(selected), b);
  EXPECT_FALSE(store.provider(gone)) << "no fallback to the selection";
}

TEST_F(AIStoreTest, HistoryIsNewestFirstAndCutAtTwoHundred) {
  TalvoAIStore store(defaults);
  const auto p = provider("Prov");
  const TalvoAIPageContext context("Page", *foundation::URL::parse("https://page.example/a?b#c"));
  store.recordHistory(context, p, std::nullopt, {});
  EXPECT_TRUE(store.history().empty());
  EXPECT_FALSE(defaults.contains(TalvoAIStore::historyKey));

  for (int i = 0; i < 201; ++i) {
    store.recordHistory(context, p, i == 200 ? std::optional<std::string>("override") : std::nullopt,
                        {message("q" + std::to_string(i))});
  }
  ASSERT_EQ(store.history().size(), TalvoAIStore::maxHistoryEntries);
  const auto& newest = store.history().front();
  EXPECT_EQ(newest.messages.front().content, "q200");
  EXPECT_EQ(newest.model, "override");
  EXPECT_EQ(store.history()[1].model, "m1");
  EXPECT_EQ(store.history().back().messages.front().content, "q1");
  EXPECT_EQ(newest.pageTitle, "Page");
  EXPECT_EQ(newest.pageURL, "https://page.example/a?b#c");
  EXPECT_EQ(newest.providerName, "Prov");

  // The history is written off the main thread; what lands reads back in a new window.
  const auto storedHistory = [&] {
    const auto bytes = defaults.dataValue(TalvoAIStore::historyKey);
    return bytes ? foundation::decodeFromJsonText<std::vector<TalvoAIHistoryEntry>>(*bytes).value_or(
                       std::vector<TalvoAIHistoryEntry>{})
                 : std::vector<TalvoAIHistoryEntry>{};
  };
  TALVO_WAIT_UNTIL(storedHistory() == store.history());
  TalvoAIStore reloaded(defaults);
  EXPECT_EQ(reloaded.history(), store.history());
  const auto stored = foundation::parseJsonText(*defaults.dataValue(TalvoAIStore::historyKey));
  ASSERT_TRUE(stored);
  EXPECT_TRUE((*stored)[0]["createdAt"].is_number_float());
  EXPECT_LT((*stored)[0]["createdAt"].get<double>(), foundation::Date::now().timeIntervalSince1970())
      << "seconds since 2001";

  store.deleteHistoryEntry(newest.id);
  EXPECT_EQ(store.history().size(), 199u);
  store.deleteHistoryEntry(UUID::random());
  store.clearHistory();
  EXPECT_TRUE(store.history().empty());
  TALVO_WAIT_UNTIL(defaults.dataValue(TalvoAIStore::historyKey) == "[]");
}

TEST_F(AIStoreTest, LateHistoryWritesNeverOvertakeNewerOnes) {
  const auto p = provider("Prov");
  const TalvoAIPageContext context("Page", *foundation::URL::parse("https://page.example/"));
  {
    TalvoAIStore store(defaults);
    store.recordHistory(context, p, std::nullopt, {message(std::string(200000, 'x'))});
    store.clearHistory();
    TALVO_WAIT_UNTIL(defaults.dataValue(TalvoAIStore::historyKey) == "[]");
    // The first write's result, if it comes back now, is dropped.
    testsupport::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(defaults.dataValue(TalvoAIStore::historyKey), "[]");

    // A chat recorded just before the window goes is kept.
    store.recordHistory(context, p, std::nullopt, {message("last words")});
  }
  EXPECT_EQ(TalvoAIStore(defaults).history().size(), 1u);
  defaults.flush();
  runtime::UserDefaults reread(defaults.path());
  EXPECT_EQ(TalvoAIStore(reread).history().size(), 1u) << "on disk too";
}
