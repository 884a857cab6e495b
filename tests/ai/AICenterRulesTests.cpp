// The AI centre's rules apart from its widgets: the provider editor's type
// change and save check, the history search and the tab names.
#include <gtest/gtest.h>

#include "ai/center/TalvoAICenterTab.h"
#include "ai/center/TalvoAIHistorySearch.h"
#include "ai/center/TalvoAIProviderForm.h"

using foundation::UUID;

namespace {

// The id, the type and the model list stay as newProvider() made them, so the list is still
// {"gpt-4.1"} even when another model is passed. A test that looks at the list sets it itself.
TalvoAIProvider providerWith(std::string name, std::string baseURL, std::string model) {
  auto provider = TalvoAIProviderForm::newProvider();
  provider.name = std::move(name);
  provider.baseURL = std::move(baseURL);
  provider.selectedModel = std::move(model);
  return provider;
}

// Roles alternate beginning with the user, so {"Rain?", "Expect showers"} becomes a question and
// its answer. Provider name and model are the same in each entry, which lets the search test show
// that these two fields are not searched.
TalvoAIHistoryEntry entry(std::string title, std::string url, std::vector<std::string> messages) {
  TalvoAIHistoryEntry made{UUID::random(), foundation::Date::now(), std::move(title), std::move(url), "Provider X",
                           "model-y", {}};
  bool user = true;
  for (auto& text : messages) {
    made.messages.push_back({UUID::random(), user ? TalvoAIMessage::Role::user : TalvoAIMessage::Role::assistant,
                             std::move(text)});
    user = !user;
  }
  return made;
}

// Keeps the order of the entries, so comparing with a list of titles checks the order of the
// results as well as their number.
std::vector<std::string> titles(const std::vector<TalvoAIHistoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& each : entries) out.push_back(each.pageTitle);
  return out;
}

} // namespace

TEST(AIProviderForm, ANewProviderHasTheCompatibleDefaults) {
  const auto first = TalvoAIProviderForm::newProvider();
  EXPECT_EQ(first.type, TalvoAIProviderType::compatible);
  EXPECT_EQ(first.name, TalvoAIProviderTypes::defaultProviderName(TalvoAIProviderType::compatible));
  // Name and address come from different types: the name is that of the compatible type, the
  // address is the one of openAI.
  EXPECT_EQ(first.baseURL, TalvoAIProviderTypes::defaultBaseURL(TalvoAIProviderType::openAI));
  EXPECT_EQ(first.models, std::vector<std::string>{"gpt-4.1"});
  EXPECT_EQ(first.selectedModel, "gpt-4.1");
  EXPECT_NE(TalvoAIProviderForm::newProvider().id, first.id);
}

TEST(AIProviderForm, UntouchedDefaultsFollowTheTypeAndTheUsersValuesStay) {
  using T = TalvoAIProviderType;
  auto untouched = TalvoAIProviderForm::newProvider();
  TalvoAIProviderForm::selectType(untouched, T::claude);
  EXPECT_EQ(untouched.name, TalvoAIProviderTypes::defaultProviderName(T::claude));
  EXPECT_EQ(untouched.baseURL, TalvoAIProviderTypes::defaultBaseURL(T::claude));
  EXPECT_EQ(untouched.models, TalvoAIProviderTypes::suggestedModels(T::claude));
  EXPECT_EQ(untouched.selectedModel, TalvoAIProviderTypes::suggestedModels(T::claude).front());

  auto named = TalvoAIProviderForm::newProvider();
  named.name = "My gateway";
  named.selectedModel = "typed-model"; // the list is still the suggestions
  // Each field is judged by itself. The typed name differs from the default and stays, the
  // untouched address moves on, and the model goes with its list: the list still holds the
  // suggestions, so even a typed model is replaced.
  TalvoAIProviderForm::selectType(named, T::gemini);
  EXPECT_EQ(named.name, "My gateway");
  EXPECT_EQ(named.baseURL, TalvoAIProviderTypes::defaultBaseURL(T::gemini));
  EXPECT_EQ(named.selectedModel, TalvoAIProviderTypes::suggestedModels(T::gemini).front());

  auto custom = TalvoAIProviderForm::newProvider();
  custom.baseURL = "https://gateway.example/v1";
  // A list that is not the type's suggestions counts as the user's own, and it holds the selected
  // model in place with it.
  custom.models = {"saved-model"};
  custom.selectedModel = "saved-model";
  TalvoAIProviderForm::selectType(custom, T::deepSeek);
  TalvoAIProviderForm::selectType(custom, T::deepSeek); // the same chip again changes nothing more
  EXPECT_EQ(custom.baseURL, "https://gateway.example/v1");
  EXPECT_EQ(custom.models, std::vector<std::string>{"saved-model"});
  EXPECT_EQ(custom.selectedModel, "saved-model");
  EXPECT_EQ(custom.type, T::deepSeek);
}

// Spaces around a value do not decide the check, but only the model is stored trimmed: " m1 "
// becomes "m1", while " Mine " and the spaced address come back as typed.
TEST(AIProviderForm, SavingChecksNameModelAndTheServiceAddressAsTheClientDoes) {
  struct Case {
    std::string name, baseURL, model;
    bool valid;
  };
  for (const auto& c : std::vector<Case>{
           {" Mine ", "https://api.example", " m1 ", true},
           {"Mine", " https://api.example/v1 ", "m1", true},
           {"   ", "https://api.example", "m1", false},
           {"Mine", "https://api.example", " \n", false},
           {"Mine", "http://api.example", "m1", false},
           {"Mine", "HTTPS://api.example", "m1", false},
           {"Mine", "https:foo", "m1", false},
           {"Mine", "https://", "m1", false},
           {"Mine", "https://user:pw@api.example", "m1", false},
           {"Mine", "", "m1", false},
       }) {
    SCOPED_TRACE(c.name + " | " + c.baseURL + " | " + c.model);
    auto provider = providerWith(c.name, c.baseURL, c.model);
    // Neither entry is the selected model, so a list left alone or merely added to would show
    // below.
    provider.models = {"a", "b"};
    const auto saved = TalvoAIProviderForm::validated(provider);
    // ASSERT ends the whole test at the first wrong verdict, because the lines below read the
    // value.
    ASSERT_EQ(saved.has_value(), c.valid);
    if (!saved) continue;
    EXPECT_EQ(saved->name, c.name) << "the name is stored as typed";
    EXPECT_EQ(saved->baseURL, c.baseURL);
    EXPECT_EQ(saved->selectedModel, "m1");
    EXPECT_EQ(saved->models, std::vector<std::string>{"m1"}) << "the model list becomes the one model";
  }
  EXPECT_EQ(TalvoAIProviderForm::keyToSave(""), std::nullopt) << "an empty field keeps the stored key";
  // Only the empty string means "keep the stored key". Two spaces are a key like another and are
  // not trimmed, unlike the model name.
  EXPECT_EQ(TalvoAIProviderForm::keyToSave("  "), "  ");
}

TEST(AIHistorySearch, FindsTitlesAddressesAndMessagesIgnoringCaseButNotAccents) {
  const std::vector<TalvoAIHistoryEntry> history{
      entry("Café culture", "https://news.example/cafe", {"Tell me", "About coffee"}),
      entry("weather report", "https://weather.example/today", {"Rain?", "Expect showers"}),
      entry("Straße", "https://map.example/s", {"Where", "Here"}),
  };
  TalvoAIHistorySearch search;
  struct Case {
    std::string text;
    std::vector<std::string> found;
  };
  // "STRASSE" finds "Straße" only if case is folded, which turns ß into ss; lower-casing alone
  // would leave "strasse" and "straße" different. An empty or blank query returns the whole
  // history in its order.
  for (const auto& c : std::vector<Case>{
           {"", {"Café culture", "weather report", "Straße"}},
           {"   ", {"Café culture", "weather report", "Straße"}},
           {"WEATHER", {"weather report"}},
           {"  café ", {"Café culture"}},
           {"cafe", {"Café culture"}},   // found through the address, not the accented title
           {"culture", {"Café culture"}},
           {"CAFÉ CULT", {"Café culture"}},
           {"showers", {"weather report"}}, // only in an answer
           {"provider x", {}},              // the row shows it, the search does not look at it
           {"model-y", {}},
           {"STRASSE", {"Straße"}},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(titles(search.filtered(history, c.text)), c.found);
  }
  // The query is looked up as one run of text within one field. Searched word by word, "cafe"
  // would match the address and "culture" the title, and the entry would be found.
  EXPECT_TRUE(search.filtered(history, "cafe culture").empty()) << "an e does not find an é";
}

TEST(AICenterTab, RawValuesAndOrder) {
  // The order of the list does not decide where the centre opens: settings stands first here, yet
  // the view starts on the chat.
  EXPECT_EQ(allTalvoAICenterTabs.front(), TalvoAICenterTab::settings);
  for (const auto tab : allTalvoAICenterTabs) EXPECT_EQ(talvoAICenterTabFromRaw(toRaw(tab)), tab);
  // Raw names are matched with their case, and an unknown one gives no tab rather than a default.
  EXPECT_EQ(talvoAICenterTabFromRaw("Chat"), std::nullopt);
}
