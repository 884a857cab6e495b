/*
 * Checks the JavaScript text that userscripts contribute to a page. Match rules become regular
 * expression strings, metadata blocks are cut from the code, and pageScriptSources wraps each
 * script in a function and sorts it into a start list or an end list. The wrapper carries the
 * switch and the per-site choices, so a script that is off still gets a source.
 */
#include <gtest/gtest.h>

#include "userscripts/UserScriptState.h"

TEST(UserScriptPageSource, RulesBecomeRegularExpressions) {
  // A star as the scheme means http or https, a star as the whole host means one or more
  // characters other than a slash, and a leading "*." makes the subdomain optional. Any other star
  // becomes ".*", and a rule between slashes is taken as a regular expression as it stands.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"*://*/*", "^https?://[^/]+\\/.*$"},
      {"<all_urls>", "^(?:https?|file)://"},
      {" https://*.example.com/a?b* ", "^https://(?:[^/]+\\.)?example\\.com\\/a\\?b.*$"},
      {"http://host*/", "^http://host.*\\/$"},
      {"/^https:\\/\\/x/", "^https:\\/\\/x"},
      {"*example.com*", "^.*example\\.com.*$"},
      {"**", "^.*.*$"},
      {"  ", std::nullopt},
  };
  for (const auto& [rule, pattern] : cases) EXPECT_EQ(UserScriptRecord::matchRegex(rule), pattern) << rule;
  // The closing square bracket stays bare, since it is an ordinary character once the opening one
  // is escaped.
  EXPECT_EQ(UserScriptRecord::globPattern("a+b(c)|{d}^$[e]\\f"), "a\\+b\\(c\\)\\|\\{d\\}\\^\\$\\[e]\\\\f");
}

TEST(UserScriptPageSource, MetadataBlocksAreRemovedFromTheBody) {
  // The break after the closing marker survives, hence the blank line before b(). The second block
  // is never closed and so takes c() with it.
  EXPECT_EQ(UserScriptRecord::codeWithoutMetadataBlock(
                "a();\r\n// ==UserScript==\n// @name x\n// ==/UserScript==\nb();\n/* ==UserScript== */\nc();"),
            "a();\n\nb();");
  EXPECT_EQ(UserScriptRecord::codeWithoutMetadataBlock("// ==UserScript==\n// @name x\n// ==/UserScript=="), "");
  EXPECT_EQ(UserScriptRecord::jsonLiteral("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
}

TEST(UserScriptPageSource, ListsByRunTimeWithScopesLongestFirst) {
  auto make = [](const std::string& name, UserScriptRunAt runAt, bool enabled) {
    auto record = UserScriptRecord::fromSource(
                      "// ==UserScript==\n// @name " + name + "\n// ==/UserScript==\nwork('" + name + "');", "o").value();
    // Set on the record directly, so these cases do not depend on how a header spells the run
    // time.
    record.runAt = runAt;
    record.isEnabled = enabled;
    return record;
  };
  UserScriptState state;
  state.scripts = {make("early", UserScriptRunAt::documentStart, false), make("idle", UserScriptRunAt::documentIdle, true),
                   make("end", UserScriptRunAt::documentEnd, true)};
  auto sources = UserScriptState::pageScriptSources(state);
  ASSERT_EQ(sources.documentStart.size(), 1u);
  ASSERT_EQ(sources.documentEnd.size(), 2u);
  EXPECT_NE(sources.documentStart[0].find("const __tqScopes = [];"), std::string::npos);
  EXPECT_NE(sources.documentStart[0].find("let __tqEnabled = false;"), std::string::npos);
  // Idle scripts share the end list and keep the order of the state, so the idle one comes first
  // here; a zero timeout defers it.
  EXPECT_TRUE(sources.documentEnd[0].starts_with("setTimeout(() => {\n(() => {"));
  EXPECT_TRUE(sources.documentEnd[0].ends_with("})();\n}, 0);"));
  EXPECT_TRUE(sources.documentEnd[1].starts_with("(() => {\n"));
  EXPECT_TRUE(sources.documentEnd[1].ends_with("\n})();"));
  EXPECT_NE(sources.documentEnd[1].find("    (() => {\nwork('end');\n    })();"), std::string::npos);
  // The script's id is part of the storage key, which keeps equal keys of two scripts apart.
  EXPECT_NE(sources.documentEnd[1].find("\"talvo:user-script:" + state.scripts[2].id + ":\" + key"), std::string::npos);

  // The empty set is a choice of its own: it turns the script off on deep.a.example although
  // a.example has it on. With the longer domain first, a search that stops at the first fitting
  // entry finds the closest site.
  state.domainEnabledScriptIDs = {{"a.example", {state.scripts[0].id}}, {"deep.a.example", {}}};
  sources = UserScriptState::pageScriptSources(state);
  EXPECT_NE(sources.documentStart[0].find(
                R"([{"domain":"deep.a.example","enabled":false},{"domain":"a.example","enabled":true}])"),
            std::string::npos);
}
