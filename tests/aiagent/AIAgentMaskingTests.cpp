// What the model receives of the person's page, with secrets of each shape in
// each form it is handed (text, markup, links, the first message): the
// secret goes, the rest stays as it was, JSON stays JSON and markup keeps its
// tags.
#include <gtest/gtest.h>

#include "ai/agent/TalvoAgentMasking.h"
#include "ai/agent/TalvoBrowserAgentSession.h"
#include "aiagent/FakeAgentPage.h"
#include "language/AppLanguage.h"
#include "support/MainLoopWait.h"

namespace {

using Json = nlohmann::json;

constexpr const char* pageAddress = "https://bank.example/account";

struct Shape {
  const char* carrier;
  std::vector<const char*> secrets;
  std::vector<const char*> kept;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> list = {
      {"Passwort: Zq7geheim", {"Zq7geheim"}, {"Passwort"}},
      {"Mot de passe : tr0ub4dor", {"tr0ub4dor"}, {"Mot de passe"}},
      {"Your password is hunter2x", {"hunter2x"}, {"Your password"}},
      {"Security answer: Fluffy Rex", {"Fluffy", "Rex"}, {"Security answer"}},
      {"Recovery phrase: apple banana cherry delta echo foxtrot", {"apple", "banana", "foxtrot"}, {"Recovery phrase"}},
      {"CVV: 739, Expiry: 09/29", {"739", "09/29"}, {"CVV", "Expiry"}},
      {"Card 4111 1111 1111 1111 09/29 739 on file", {"4111", "09/29", "739"}, {"Card", "on file"}},
      {"IBAN GB82 WEST 1234 5698 7654 32 held", {"GB82", "WEST", "5698"}, {"IBAN", "held"}},
      {"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7\nq+/ab12Zx\n"
       "-----END PRIVATE KEY-----\nafter the key",
       {"MIIEvQ", "q+/ab12Zx", "PRIVATE KEY"},
       {"after the key"}},
      {"Your sign-in code is 482913", {"482913"}, {"sign-in code"}},
      {"https://bank.example/cb#access_token=tok9Secret&state=xyz", {"tok9Secret", "xyz"}, {"bank.example/cb"}},
      {"https://bank.example/?access_token=abcSecret1&otp=551199&page=2", {"abcSecret1", "551199"}, {"page=2"}},
      {"https://mallory:pa55word@bank.example/x", {"pa55word"}, {"mallory", "bank.example/x"}},
      {"password: \"hunter2x\", next: 3", {"hunter2x"}, {"password: \"", "\", next: 3"}},
  };
  return list;
}

bool isAddress(const Shape& shape) { return std::string_view(shape.carrier).starts_with("https://"); }

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// The markup without its texts and attribute values: what must survive masking.
std::string skeleton(std::string_view html) {
  std::string out;
  bool inTag = false;
  char quote = 0;
  for (const char c : html) {
    if (quote) {
      if (c == quote) {
        quote = 0;
        out += c;
      }
      continue;
    }
    if (inTag && (c == '"' || c == '\'')) quote = c;
    if (c == '<') inTag = true;
    if (inTag) out += c;
    if (c == '>') inTag = false;
  }
  return out;
}

struct NoTools final : TalvoAIAgentToolExecuting {
  void execute(const TalvoAIAgentToolCall&, bool, Completion completion) override { completion({"ok", {}, {}}); }
  void cancelRunning() override {}
};

class AIAgentMaskingTest : public ::testing::Test {
protected:
  // What a tool hands the model of a page with this context.
  static std::string read(const TalvoAIPageContext& context, const std::string& tool) {
    auto source = std::make_shared<aiagenttest::FakePageState>();
    source->currentURL = context.url();
    TalvoBrowserAgentToolbox toolbox(
        TalvoBrowserAgentToolboxInputs{.context = context,
                                       .privacy = ostrel::TabPrivacy::standard,
                                       .workspace = {},
                                       .sourcePage = std::make_shared<aiagenttest::FakeAgentPage>(source)});
    std::optional<std::string> result;
    toolbox.execute({"1", tool, "{}"}, false, [&](TalvoAIAgentToolOutcome outcome) { result = outcome.text; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    return result.value_or("");
  }
  static std::string pageData(const std::string& block) {
    const auto start = block.find('\n', block.find('\n') + 1);
    const auto end = block.rfind("\n</untrusted_page_data>");
    if (start == std::string::npos || end == std::string::npos || end < start) return "(no block) " + block;
    return block.substr(start + 1, end - start - 1);
  }
  static std::string firstMessage(const TalvoAIPageContext& context) {
    TalvoBrowserAgentSession session(std::make_unique<NoTools>(), {}, context);
    return session.history().front().content.value_or("");
  }
  static void expectMasked(const Shape& shape, const std::string& form, const std::string& sent) {
    for (const char* secret : shape.secrets)
      EXPECT_EQ(sent.find(secret), std::string::npos) << form << ": " << secret << " in " << sent;
    if (form == "html") return; // markup keeps the text escaped
    for (const char* kept : shape.kept)
      EXPECT_NE(sent.find(kept), std::string::npos) << form << ": " << kept << " lost from " << sent;
  }
};

TEST_F(AIAgentMaskingTest, EveryShapeIsMaskedInEveryFormTheModelReceives) {
  for (const auto& shape : shapes()) {
    SCOPED_TRACE(shape.carrier);
    const std::string address = isAddress(shape) ? shape.carrier : pageAddress;
    TalvoAIPageContext context(shape.carrier, *foundation::URL::parse(address));
    context.visibleText = shape.carrier;
    const auto text = escaped(shape.carrier);
    context.sanitizedHTML = "<p>" + text + "</p><p>Card:</p><p title=\"" + text + "\">t</p><img alt=\"" + text +
                            "\"><span aria-label='" + text + "'>s</span><a href=\"" + escaped(address) + "\">a</a>";
    context.links = {{shape.carrier, address}, {"Next", "https://bank.example/next"}};

    expectMasked(shape, "text", read(context, "read_initial_page"));

    const auto html = pageData(read(context, "read_initial_html"));
    expectMasked(shape, "html", html);
    EXPECT_EQ(skeleton(html), skeleton(context.sanitizedHTML)) << html;
    EXPECT_NE(html.find("</p><p>Card:</p>"), std::string::npos) << html;

    const auto links = pageData(read(context, "get_initial_page_links"));
    const auto parsed = Json::parse(links, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << links;
    ASSERT_EQ(parsed.size(), 2u);
    expectMasked(shape, "link text", parsed[0]["text"].get<std::string>());
    if (isAddress(shape)) expectMasked(shape, "link", parsed[0]["href"].get<std::string>());
    EXPECT_EQ(parsed[1], (Json{{"text", "Next"}, {"href", "https://bank.example/next"}}));

    expectMasked(shape, "first message", firstMessage(context));
  }
}

// A password labelled in any of the program's languages, however the page spaces it.
TEST_F(AIAgentMaskingTest, PasswordsAreMaskedByTheirLabelInEveryAppLanguage) {
  for (const auto& language : AppLanguage::choices()) {
    const auto label = AppLanguage::localizedIn(language.tag, "authentication.password");
    for (const auto& written : {label + ": Zq7geheim", label + " : Zq7geheim", label + "：Zq7geheim"}) {
      const auto sent = talvoagent::maskedText(written);
      EXPECT_EQ(sent.find("Zq7geheim"), std::string::npos) << language.tag << ": " << sent;
      EXPECT_NE(sent.find(label), std::string::npos) << language.tag << ": " << sent;
    }
  }
}

// Where the page puts the label in one element and the secret in the next,
// or breaks a key's lines with markup, the secret still goes; what is left
// (entities, quotes, addresses that hold nothing secret) stays as written.
TEST_F(AIAgentMaskingTest, MarkupIsMaskedAcrossElementsAndOtherwiseLeftAsItWas) {
  const struct {
    const char* html;
    const char* expected;
  } cases[] = {
      {"<p><b>Password:</b> hunter2x</p>", "<p><b>Password:</b> [REDACTED_SECRET]</p>"},
      {"<tr><th>Passwort</th><td>Zq7geheim</td></tr>", "<tr><th>Passwort</th><td>[REDACTED_SECRET]</td></tr>"},
      {"<dt>CVV</dt><dd>739</dd>", "<dt>CVV</dt><dd>[REDACTED_CARD]</dd>"},
      {"<pre>-----BEGIN RSA PRIVATE KEY-----<br>MIIEowIB<br>AKCAQEA7<br>-----END RSA PRIVATE KEY-----</pre><p>x</p>",
       "<pre>[REDACTED_KEY]<br>[REDACTED_KEY]<br>[REDACTED_KEY]<br>[REDACTED_KEY]</pre><p>x</p>"},
      {"<p>password: hunter2x</p><p>Card: 4111111111111111</p>",
       "<p>password: [REDACTED_SECRET]</p><p>Card: [REDACTED_CARD]</p>"},
      {"<a href=\"/s?q=shoes&amp;page=2#reviews\" title=\"Tom &amp; Jerry\">Fish &lt;&gt; chips&nbsp;!</a>",
       "<a href=\"/s?q=shoes&amp;page=2#reviews\" title=\"Tom &amp; Jerry\">Fish &lt;&gt; chips&nbsp;!</a>"},
      {"<a href=\"/cb?code=ab12cd&amp;page=2\">Tom &amp; Jerry: password: x&amp;y</a>",
       "<a href=\"/cb?code=[REDACTED_VALUE]&amp;page=2\">Tom &amp; Jerry: password: [REDACTED_SECRET]</a>"},
      {"<img alt=password:hunter2x src=a.png>", "<img alt=\"password:[REDACTED_SECRET]\" src=a.png>"},
      {"<input value=\"hunter2\"><textarea>my note</textarea><p>ok</p>",
       "<input value=\"[REDACTED_VALUE]\"><textarea>[REDACTED_VALUE]</textarea><p>ok</p>"},
      // A page cut off inside a tag keeps what it had.
      {"<p>ok</p><a title=\"password: hunter2x", "<p>ok</p><a title=\"password: [REDACTED_SECRET]"},
  };
  for (const auto& c : cases) EXPECT_EQ(talvoagent::maskedHTML(c.html), c.expected) << c.html;
}

} // namespace
