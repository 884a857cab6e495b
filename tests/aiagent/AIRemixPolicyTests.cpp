// The page remix policy: which patches are safe, page keys, recipe ids and
// the replay user script.
#include <gtest/gtest.h>

#include "ai/agent/TalvoAIRemixPolicy.h"

namespace {

// Dereferences the parse result, so it is for text that is known to parse.
foundation::URL url(const char* text) { return *foundation::URL::parse(text); }

TEST(AIRemixPolicy, PatchIDsMatchTheWholeRule) {
  // 1 + 62 + 1 gives 64 characters, the longest id allowed; the same id with one more is refused
  // below. The rows ending in a line break check that the rule covers the whole text, since in
  // some regex dialects a closing $ also matches before a final newline.
  const std::string longest = "a" + std::string(62, '.') + "Z";
  const struct {
    std::string id;
    bool ok;
  } cases[] = {
      {"a", true},         {longest, true},   {"dark-mode_v1.2", true}, {"", false},
      {longest + "x", false}, {"-a", false},   {".a", false},           {"_a", false},
      {"a b", false},      {"é", false},      {"dark\n", false},       {"dark\r", false},
  };
  for (const auto& each : cases) {
    const auto result = TalvoAIRemixPolicy::validate(each.id, "body{color:red}");
    EXPECT_EQ(result.ok, each.ok) << "[" << each.id << "]";
    if (!each.ok) {
      EXPECT_EQ(result.code, "INVALID_PATCH_ID");
    }
  }
  // The id is checked before the CSS.
  EXPECT_EQ(TalvoAIRemixPolicy::validate("-", "   ").code, "INVALID_PATCH_ID");
}

TEST(AIRemixPolicy, CSSChecksInTheirOrder) {
  std::string twoByte;
  // Ten thousand letters of two bytes each make 20000 bytes, exactly the limit, so this passes
  // whether bytes or characters are counted.
  for (int index = 0; index < 10000; ++index) twoByte += "\xC3\xA9";
  // Tab, CR and LF are allowed but form feed is not, and a byte that is not UTF-8 is reported like
  // a control character. Unsafe content is matched without regard to case, and inside comments
  // too. @importance passes because @import has to be a whole word. The backslash row spells url
  // in CSS, where \72 stands for r.
  const struct {
    std::string css;
    const char* code;
  } cases[] = {
      {" \n\t \n", "EMPTY_CSS"},
      {std::string(20000, 'a'), "OK"},
      {std::string(20001, 'a'), "CSS_TOO_LARGE"},
      {twoByte, "OK"},
      {"a{}\t\r\n", "OK"},
      {std::string("a{}\f"), "CSS_CONTROL_CHARACTER"},
      {std::string("a{}\x01", 4), "CSS_CONTROL_CHARACTER"},
      {"a{}\xff", "CSS_CONTROL_CHARACTER"},
      {"body{BACKGROUND: URL  (x.png)}", "UNSAFE_CSS"},
      {"@IMPORT 'x.css';", "UNSAFE_CSS"},
      {"a{}</StYlE>", "UNSAFE_CSS"},
      {"@importance{}", "OK"},
      {"a{} /* data: */", "UNSAFE_CSS"},
      {"a{-moz-binding :x}", "UNSAFE_CSS"},
      {"a{width:expression (1)}", "UNSAFE_CSS"},
      {"@charset 'utf-8';", "UNSAFE_CSS"},
      {"a{background:u\\72l(x)}", "UNSAFE_CSS"},
      {"a{background-image:image-set('x.png' 1x)}", "UNSAFE_CSS"},
      {"body{background:#111;color:#eee}", "OK"},
  };
  for (const auto& each : cases) EXPECT_EQ(TalvoAIRemixPolicy::validate("p", each.css).code, each.code) << each.css.substr(0, 60);
}

TEST(AIRemixPolicy, PageKeysIgnoreCaseDefaultPortsQueryAndFragment) {
  EXPECT_EQ(TalvoAIRemixPolicy::pageKey(url("HTTPS://News.Example.COM:443/a/b?q=1#top")), "https://news.example.com/a/b");
  EXPECT_EQ(TalvoAIRemixPolicy::pageKey(url("http://example.com:80")), "http://example.com/");
  EXPECT_EQ(TalvoAIRemixPolicy::pageKey(url("http://example.com:8080/x")), "http://example.com:8080/x");
  // The path is percent-decoded, so a key is for comparing pages and not for loading them.
  EXPECT_EQ(TalvoAIRemixPolicy::pageKey(url("https://example.com/a%20b")), "https://example.com/a b");
  EXPECT_FALSE(TalvoAIRemixPolicy::pageKey(url("file:///tmp/a.html")));
  EXPECT_FALSE(TalvoAIRemixPolicy::pageKey(url("about:blank")));
}

TEST(AIRemixPolicy, RecipeIDsFollowThePageNotTheQuery) {
  const auto first = TalvoAIRemixPolicy::recipeID(url("https://example.com/a?x=1"), "dark");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 4u + 24u);
  EXPECT_TRUE(first->starts_with("air-"));
  EXPECT_EQ(first, TalvoAIRemixPolicy::recipeID(url("https://example.com/a?x=2"), "dark"));
  EXPECT_NE(first, TalvoAIRemixPolicy::recipeID(url("https://example.com/b"), "dark"));
  EXPECT_EQ(TalvoAIRemixPolicy::contentHash(""),
            "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(AIRemixPolicy, ReplayScriptIsAnEnabledUserScriptForTheSite) {
  const auto record =
      TalvoAIRemixPolicy::userScriptRecord(url("http://Example.com:8080/read?x=1"), "dark", "body{color:\"red\"}");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->id, TalvoAIRemixPolicy::recipeID(url("http://example.com:8080/read"), "dark"));
  // The recipe id belongs to one page, but the match rule covers the whole host and port with a
  // wildcard scheme, so the script matches more pages than the one it was made on.
  EXPECT_EQ(record->matchRules, std::vector<std::string>{"*://example.com:8080/*"});
  EXPECT_TRUE(record->isEnabled);
  EXPECT_EQ(record->source, "talvo-ai-remix");
  EXPECT_EQ(record->runAt, UserScriptRunAt::documentEnd);
  EXPECT_TRUE(record->scriptNamespace->ends_with("/ai-remix/" + record->id));
  // Metadata keys padded so every value starts in column 18.
  EXPECT_TRUE(record->code.starts_with("// ==UserScript==\n// @name         "));
  EXPECT_NE(record->code.find("\n// @match        *://example.com:8080/*\n"), std::string::npos);
  EXPECT_NE(record->code.find("\n// ==/UserScript==\n\n(() => {\n  'use strict';\n"), std::string::npos);
  // The CSS sits in the code as a string literal with its quotes escaped; a bare quote would end
  // the string early.
  EXPECT_NE(record->code.find(R"(const css = "body{color:\"red\"}";)"), std::string::npos);
  EXPECT_TRUE(record->code.ends_with("})();"));
  // Refused CSS makes no script.
  EXPECT_FALSE(TalvoAIRemixPolicy::userScriptRecord(url("https://example.com/"), "dark", "@import 'x';"));
  EXPECT_FALSE(TalvoAIRemixPolicy::userScriptRecord(url("file:///x"), "dark", "a{}"));
}

TEST(AIRemixPolicy, MetadataValuesAreOneCleanLine) {
  // Line breaks and the zero-width space become plain spaces, and the ends are trimmed. A raw
  // newline would let the rest of the value start a line of its own in the metadata block.
  EXPECT_EQ(TalvoAIRemixPolicy::metadataValue("  Remix\nfor\u200Bsite\t "), "Remix for site");
  EXPECT_EQ(TalvoAIRemixPolicy::metadataValue(std::string(300, 'x')).size(), 200u);
}

} // namespace
