#include <gtest/gtest.h>

#include "ai/TalvoAIClient.h"
#include "language/AppLanguage.h"

namespace {

TalvoAIRequest request(TalvoAIProviderType type, std::string base, std::string model = "m") {
  TalvoAIRequest r;
  r.providerType = type;
  r.baseURL = std::move(base);
  r.credential = "key";
  r.model = std::move(model);
  return r;
}

} // namespace

TEST(AIEndpoint, DialectPathsJoinTheBase) {
  struct Case {
    TalvoAIProviderType type;
    const char* base;
    const char* model;
    const char* url;
  };
  const auto openAI = TalvoAIProviderType::openAI;
  const auto claude = TalvoAIProviderType::claude;
  const auto gemini = TalvoAIProviderType::gemini;
  for (const Case& c : {
           Case{openAI, "https://api.example", "m", "https://api.example/v1/chat/completions"},
           Case{openAI, "https://api.example/", "m", "https://api.example/v1/chat/completions"},
           Case{openAI, "https://api.example/v1/", "m", "https://api.example/v1/chat/completions"},
           Case{openAI, "https://api.example/api/v1/", "m", "https://api.example/api/v1/chat/completions"},
           Case{openAI, "https://api.example/x/chat/completions", "m", "https://api.example/x/chat/completions"},
           Case{TalvoAIProviderType::glm4V, "https://open.example/api/paas", "m",
                "https://open.example/api/paas/v1/chat/completions"},
           Case{openAI, "https://api.example:8443/v1?tenant=a#frag", "m",
                "https://api.example:8443/v1/chat/completions?tenant=a"},
           Case{openAI, "  https://api.example \n", "m", "https://api.example/v1/chat/completions"},
           Case{claude, "https://api.example", "m", "https://api.example/v1/messages"},
           Case{claude, "https://api.example/v1", "m", "https://api.example/v1/messages"},
           Case{claude, "https://api.example/p/messages//", "m", "https://api.example/p/messages"},
           Case{claude, "https://api.example/?q=1", "m", "https://api.example/v1/messages?q=1"},
           Case{gemini, "https://g.example", "gemini-2.5-flash",
                "https://g.example/v1beta/models/gemini-2.5-flash:streamGenerateContent?alt=sse"},
           Case{gemini, "https://g.example/v1beta/?key=old", " models/gemini-x ",
                "https://g.example/v1beta/models/gemini-x:streamGenerateContent?alt=sse"},
           Case{gemini, "https://g.example/base", "a b",
                "https://g.example/base/v1beta/models/a%20b:streamGenerateContent?alt=sse"},
       }) {
    SCOPED_TRACE(std::string(c.base) + " " + c.model);
    const auto url = TalvoAIClient::endpointURL(request(c.type, c.base, c.model));
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, c.url);
  }
}

TEST(AIEndpoint, UnsafeOrUnusableBasesAndModelsAreRefused) {
  for (const char* base :
       {"http://api.example", "HTTPS://api.example", "https://user@api.example", "https://user:pw@api.example",
        "https:///v1", "api.example", "", "   ", "https://a b.example", "ftp://api.example",
        // Plain http only to this machine: never the local network or a name that merely looks local.
        "http://192.168.1.5:11434/v1", "http://10.0.0.2/v1", "http://localhost.example/v1", "http://127.0.0.1.example",
        "http://user@127.0.0.1:8080"}) {
    SCOPED_TRACE(base);
    const auto url = TalvoAIClient::endpointURL(request(TalvoAIProviderType::openAI, base));
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error(), TalvoAIClientError::invalidBaseURL());
  }
  for (const char* model : {"", "  ", "models/", "a/b", "models/a/b"}) {
    SCOPED_TRACE(model);
    EXPECT_FALSE(TalvoAIClient::endpointURL(request(TalvoAIProviderType::gemini, "https://g.example", model)));
  }
}

// A model server on this machine counts as secure transport, as secure contexts treat loopback.
TEST(AIEndpoint, LoopbackBasesMayUsePlainHttp) {
  for (const char* base : {"http://127.0.0.1:11434/v1", "http://localhost:8080", "http://[::1]:1234/v1",
                           "http://127.8.0.1/v1", "http://app.localhost:3000/v1"}) {
    SCOPED_TRACE(base);
    const auto url = TalvoAIClient::endpointURL(request(TalvoAIProviderType::compatible, base));
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->starts_with("http://"));
    EXPECT_TRUE(url->ends_with("/v1/chat/completions"));
  }
}

TEST(AISystemPrompt, ExactBytesAndOptionalSections) {
  static_assert(TalvoAIClient::systemPreamble.size() == 301);
  TalvoAIRequest empty = request(TalvoAIProviderType::openAI, "https://a");
  const std::string lead = AppLanguage::localized("ai.prompt.replyLanguage") + "\n\n";
  EXPECT_EQ(TalvoAIClient::systemPrompt(empty),
            lead + std::string(TalvoAIClient::systemPreamble) + "\nURL: \n\nVisible webpage text:\n");

  TalvoAIRequest full = empty;
  full.pageTitle = "T";
  full.pageURL = "https://p.example/";
  full.pageText = "Body";
  full.pageLinks = {{"One", "https://p.example/1"}, {"Two", "https://p.example/2"}};
  full.pageHTML = "<p>x</p>";
  full.customSystemPrompt = "  Be brief.\n";
  EXPECT_EQ(TalvoAIClient::systemPrompt(full),
            lead + std::string(TalvoAIClient::systemPreamble) +
                "T\nURL: https://p.example/\n\nVisible webpage text:\nBody"
                "\n\nPage links:\n1. One \u2014 https://p.example/1\n2. Two \u2014 https://p.example/2"
                "\n\nSanitized page HTML:\n<p>x</p>"
                "\n\nUser-defined system prompt:\nBe brief.");

  full.customSystemPrompt = " \n\t ";
  EXPECT_FALSE(TalvoAIClient::systemPrompt(full).contains("User-defined"));
}

TEST(AIRequestWire, HeadersAndBodiesPerDialect) {
  auto base = request(TalvoAIProviderType::deepSeek, "https://a.example", " model ");
  base.messages = {{foundation::UUID::random(), TalvoAIMessage::Role::user, "Q"},
                   {foundation::UUID::random(), TalvoAIMessage::Role::assistant, "A"}};
  const std::string system = TalvoAIClient::systemPrompt(base);

  auto chat = TalvoAIClient::makeURLRequest(base);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->contentType, "application/json");
  EXPECT_EQ(chat->headers, (runtime::HttpHeaders{{"Accept", "text/event-stream"}, {"Authorization", "Bearer key"}}));
  EXPECT_EQ(nlohmann::json::parse(chat->body), nlohmann::json::parse(R"({"model":" model ","stream":true,"messages":[
      {"role":"system","content":)" + nlohmann::json(system).dump() + R"(},
      {"role":"user","content":"Q"},{"role":"assistant","content":"A"}]})"));
  EXPECT_FALSE(chat->body.contains('\n')) << "compact body";

  base.providerType = TalvoAIProviderType::claude;
  auto messages = TalvoAIClient::makeURLRequest(base);
  ASSERT_TRUE(messages);
  EXPECT_EQ(messages->headers,
            (runtime::HttpHeaders{
                {"Accept", "text/event-stream"}, {"x-api-key", "key"}, {"anthropic-version", "2023-06-01"}}));
  EXPECT_EQ(nlohmann::json::parse(messages->body),
            nlohmann::json::parse(R"({"model":" model ","system":)" + nlohmann::json(system).dump() + R"(,
      "messages":[{"role":"user","content":"Q"},{"role":"assistant","content":"A"}],"max_tokens":4096,"stream":true})"));

  base.providerType = TalvoAIProviderType::gemini;
  auto generate = TalvoAIClient::makeURLRequest(base);
  ASSERT_TRUE(generate);
  EXPECT_EQ(generate->headers, (runtime::HttpHeaders{{"Accept", "text/event-stream"}, {"x-goog-api-key", "key"}}));
  EXPECT_EQ(nlohmann::json::parse(generate->body),
            nlohmann::json::parse(R"({"systemInstruction":{"parts":[{"text":)" + nlohmann::json(system).dump() + R"(}]},
      "contents":[{"role":"user","parts":[{"text":"Q"}]},{"role":"model","parts":[{"text":"A"}]}]})"));

  // Page text that is not UTF-8 still makes a body.
  base.pageText = std::string("bad \xff byte");
  EXPECT_TRUE(TalvoAIClient::makeURLRequest(base));
}
