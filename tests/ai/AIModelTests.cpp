/*
 * Pins down the provider table, the JSON form of the stored types and the identity of page
 * contexts. The coding tests take an object to JSON or write the text by hand, change single
 * fields and decode again, which shows the deviations that are accepted and those that fail. No
 * test shares state with another, and the ids are random.
 */
#include <gtest/gtest.h>

#include "ai/TalvoAIModels.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"

using foundation::UUID;

TEST(AIProviderTypes, TablesAndOrder) {
  // The order is part of the check, since vectors compare element by element; a new type has to be
  // added here at its place.
  const std::vector<TalvoAIProviderType> expected{TalvoAIProviderType::openAI,    TalvoAIProviderType::claude,
                                                  TalvoAIProviderType::kimi,      TalvoAIProviderType::glm4V,
                                                  TalvoAIProviderType::gemini,    TalvoAIProviderType::deepSeek,
                                                  TalvoAIProviderType::compatible};
  EXPECT_EQ(TalvoAIProviderTypes::all(), expected);
  for (const auto type : TalvoAIProviderTypes::all()) {
    SCOPED_TRACE(std::string(toRaw(type)));
    EXPECT_EQ(talvoAIProviderTypeFromRaw(toRaw(type)), type);
    const auto base = TalvoAIProviderTypes::defaultBaseURL(type);
    EXPECT_TRUE(base.starts_with("https://"));
    // Without a slash at the end, a path that starts with one can be added without doubling it.
    EXPECT_NE(base.back(), '/');
    EXPECT_EQ(TalvoAIProviderTypes::suggestedModels(type).size(), 1u);
  }
  EXPECT_EQ(TalvoAIProviderTypes::defaultBaseURL(TalvoAIProviderType::glm4V), "https://open.bigmodel.cn/api/paas");
  EXPECT_EQ(TalvoAIProviderTypes::displayName(TalvoAIProviderType::glm4V), "GLM-4V");
  EXPECT_EQ(TalvoAIProviderTypes::dialect(TalvoAIProviderType::claude), TalvoAIWireDialect::messages);
  EXPECT_EQ(TalvoAIProviderTypes::dialect(TalvoAIProviderType::gemini), TalvoAIWireDialect::generateContent);
  EXPECT_EQ(TalvoAIProviderTypes::dialect(TalvoAIProviderType::deepSeek), TalvoAIWireDialect::chatCompletions);

  // The compatible type starts like OpenAI, under localised names.
  const auto compatible = TalvoAIProviderType::compatible;
  EXPECT_EQ(TalvoAIProviderTypes::defaultBaseURL(compatible),
            TalvoAIProviderTypes::defaultBaseURL(TalvoAIProviderType::openAI));
  EXPECT_EQ(TalvoAIProviderTypes::suggestedModels(compatible), std::vector<std::string>{"gpt-4.1"});
  EXPECT_EQ(TalvoAIProviderTypes::defaultProviderName(compatible), AppLanguage::localized("ai.provider.customName"));
  EXPECT_TRUE(AppLanguage::hasEnglishText("ai.provider.customName"));
  EXPECT_TRUE(AppLanguage::hasEnglishText("ai.provider.compatible"));

  // Raw names match by exact letter case, and unknown or empty ones give no value instead of a
  // default type.
  for (const char* raw : {"OpenAI", "openai", "Claude", "", "gpt"}) {
    EXPECT_FALSE(talvoAIProviderTypeFromRaw(raw)) << raw;
  }
}

TEST(AIModelCoding, RoundTripsAndTheOptionalProvider) {
  TalvoAIAction action{UUID::random(),
                       "Sum",
                       "sys",
                       "user",
                       std::nullopt,
                       "",
                       TalvoAIActionDisplay::splitScreen,
                       TalvoAIActionScope::wholePage};
  auto json = foundation::encodeToJson(action);
  ASSERT_TRUE(json);
  // A missing provider is left out of the JSON rather than written as null; reading takes both
  // forms as no provider.
  EXPECT_FALSE(json->contains("providerID"));
  EXPECT_EQ((*json)["display"], "splitScreen");
  EXPECT_EQ(foundation::decodeFromJson<TalvoAIAction>(*json), action);
  (*json)["providerID"] = nullptr;
  EXPECT_EQ(foundation::decodeFromJson<TalvoAIAction>(*json), action);
  (*json)["providerID"] = "not-a-uuid";
  // A malformed id is not taken for a missing one: it fails the whole action.
  EXPECT_FALSE(foundation::decodeFromJson<TalvoAIAction>(*json));

  // Ids read back in any letter case.
  action.providerID = UUID::random();
  // Encoded afresh, because the JSON still holds the bad id and the action now has a provider.
  json = foundation::encodeToJson(action);
  (*json)["providerID"] = foundation::asciiLowercased(action.providerID->uuidString());
  EXPECT_EQ(foundation::decodeFromJson<TalvoAIAction>(*json), action);

  TalvoAIHistoryEntry entry{UUID::random(),
                            foundation::Date::sinceReferenceDate(12.5),
                            "Title",
                            "https://a.example/",
                            "Mine",
                            "m",
                            {{UUID::random(), TalvoAIMessage::Role::assistant, "hi"}}};
  auto entryJSON = foundation::encodeToJson(entry);
  ASSERT_TRUE(entryJSON);
  EXPECT_EQ((*entryJSON)["createdAt"], 12.5);
  EXPECT_EQ((*entryJSON)["messages"][0]["role"], "assistant");
  EXPECT_EQ(foundation::decodeFromJson<TalvoAIHistoryEntry>(*entryJSON), entry);
}

TEST(AIModelCoding, StrictDecodingFailsTheWholeList) {
  const std::string id = UUID::random().uuidString();
  // The unknown field extra shows that fields beyond the known ones are ignored, while the broken
  // list shows that known ones are strict.
  const std::string good =
      R"({"id":")" + id +
      R"(","type":"gemini","name":"G","baseURL":"https://g","models":["a"],"selectedModel":"a","extra":1})";
  ASSERT_TRUE(foundation::decodeFromJsonText<std::vector<TalvoAIProvider>>("[" + good + "]"));
  // Each text has one fault: a type in the wrong letter case, no name, models as a string, an id
  // that is no UUID.
  const std::vector<std::string> broken{
      R"({"id":")" + id + R"(","type":"Gemini","name":"G","baseURL":"https://g","models":["a"],"selectedModel":"a"})",
      R"({"id":")" + id + R"(","type":"gemini","baseURL":"https://g","models":["a"],"selectedModel":"a"})",
      R"({"id":")" + id + R"(","type":"gemini","name":"G","baseURL":"https://g","models":"a","selectedModel":"a"})",
      R"({"id":"x","type":"gemini","name":"G","baseURL":"https://g","models":["a"],"selectedModel":"a"})",
  };
  for (const auto& bad : broken) {
    SCOPED_TRACE(bad);
    // The good entry comes first, so a decoder that kept what it could would return one provider
    // and fail this check.
    EXPECT_FALSE(foundation::decodeFromJsonText<std::vector<TalvoAIProvider>>("[" + good + "," + bad + "]"));
  }
}

TEST(AIPageContext, EachContextIsNewAndLinksCount) {
  const auto url = *foundation::URL::parse("https://news.example/");
  TalvoAIPageContext a("News", url);
  TalvoAIPageContext b("News", url);
  EXPECT_NE(a.id(), b.id());
  TalvoAIPageContext copy = a;
  EXPECT_EQ(copy, a);
  // Links take part in the comparison, so one added link is enough to make the copy differ from
  // its source.
  copy.links.push_back({"One", "https://news.example/1"});
  EXPECT_NE(copy, a);
}
