/*
 * Checks how the header comment of a userscript becomes a UserScriptRecord, from one line up to a
 * whole source text. parseMetadataLine splits a line into key and value, metadataBlock gathers
 * such entries within the markers, and fromSource builds a record from them, filling gaps with
 * defaults or with values of a record being replaced. Further cases fix the identifier derived
 * from namespace and name, the host taken from a match rule, and the presence of a text behind
 * localization keys.
 */
#include <gtest/gtest.h>

#include "language/AppLanguage.h"
#include "userscripts/UserScriptDownloadError.h"
#include "userscripts/UserScriptState.h"

namespace {

// Each item gets its own newline, the last one too, so the built text ends in a line break.
std::string lines(std::initializer_list<std::string> items) {
  std::string text;
  for (const auto& item : items) text += item + "\n";
  return text;
}

} // namespace

TEST(UserScriptMetadata, LineSyntax) {
  using Entry = std::optional<std::pair<std::string, std::string>>;
  const std::vector<std::pair<std::string, Entry>> cases = {
      {"// @name  Hello world ", Entry({"name", "Hello world"})},
      {"/* @match https://a.example/* */", Entry({"match", "https://a.example/*"})},
      {"   * @version 2.0", Entry({"version", "2.0"})},
      {"// @name:de Hallo", Entry({"name", "de Hallo"})},
      {"// @name: Colon", Entry({"name", "Colon"})},
      {"//\t@grant\tnone", Entry({"grant", "none"})},
      {"// @noframes", std::nullopt},
      {"// @name   ", std::nullopt},
      {"// name value", std::nullopt},
      {"// @ value", std::nullopt},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(UserScriptRecord::parseMetadataLine(line), expected) << line;
}

TEST(UserScriptMetadata, BlockBoundaries) {
  // Entries before the opening marker are ignored; match values come before include values.
  const auto block = UserScriptRecord::metadataBlock(lines({"// @name Before", "// ==UserScript==", "// @match m1",
                                                            "// @include i1", "// @MATCH m2", "// @match m3",
                                                            "// ==/UserScript==", "// @name After"}));
  // Neither name counts, as one stands before the opening marker and the other after the closing
  // one.
  EXPECT_EQ(UserScriptRecord::metadataValue("name", block), std::nullopt);
  // m2 is absent because metadataValues treats @MATCH as a different key. The lookup by
  // metadataValue further down does find "name" when asked for "NAME".
  EXPECT_EQ(UserScriptRecord::metadataValues({"match", "include"}, block),
            (std::vector<std::string>{"m1", "m3", "i1"}));

  // Without any marker every line is a candidate.
  EXPECT_EQ(UserScriptRecord::metadataValue("NAME", UserScriptRecord::metadataBlock("// @name Bare\ncode();")), "Bare");

  // Only the first 80 lines are read, closed or not.
  std::string late;
  for (int i = 0; i < 80; ++i) late += "// filler\n";
  EXPECT_FALSE(UserScriptRecord::hasMetadataBlock(late + "// ==UserScript==\n// @name Late\n// ==/UserScript==\n"));
  std::string unclosed = "// ==UserScript==\n// @name Open\n";
  for (int i = 0; i < 76; ++i) unclosed += "// filler\n";
  const auto open = UserScriptRecord::metadataBlock(unclosed + "// @version 79\n// @author 80\n// @grant 81\n");
  EXPECT_EQ(UserScriptRecord::metadataValue("version", open), "79");
  EXPECT_EQ(UserScriptRecord::metadataValue("author", open), "80");
  EXPECT_EQ(UserScriptRecord::metadataValue("grant", open), std::nullopt);

  // "\r\n" counts as two breaks, so the limit falls after 40 such lines.
  std::string crlf = "// ==UserScript==\r\n";
  // With the marker this makes 40 lines counted as 80, which pushes the name past the limit. The
  // marker itself is within it, so a marker without entries does not count as a block.
  for (int i = 0; i < 39; ++i) crlf += "// filler\r\n";
  EXPECT_FALSE(UserScriptRecord::hasMetadataBlock(crlf + "// @name Far\r\n"));
}

TEST(UserScriptMetadata, RecordFromText) {
  const std::string text = lines({"", "// ==UserScript==", "// @name  Demo ", "// @namespace example.org",
                                  "// @homepageURL ftp://files.example/", "// @website https://demo.example/",
                                  "// @run-at Document-Idle", "// @exclude-match *://x.example/*",
                                  "// @exclude *://y.example/*", "// ==/UserScript==", "run();", ""});
  const auto record = UserScriptRecord::fromSource(text, "script.source.file").value();
  EXPECT_EQ(record.name, "Demo");
  EXPECT_EQ(record.scriptNamespace, "example.org");
  EXPECT_EQ(record.id, UserScriptRecord::makeID("example.org", "Demo"));
  // The blank line at the start and the breaks at the end are trimmed from the code, but the
  // metadata block stays in it.
  EXPECT_EQ(record.code.front(), '/');
  EXPECT_EQ(record.code.back(), ';');
  // With neither @match nor @include in the text, the record gets a rule for all hosts.
  EXPECT_EQ(record.matchRules, std::vector<std::string>{"*://*/*"});
  // Values of @exclude go before those of @exclude-match, although the text has them the other way
  // round.
  EXPECT_EQ(record.excludeRules, (std::vector<std::string>{"*://y.example/*", "*://x.example/*"}));
  EXPECT_EQ(record.grants, std::vector<std::string>{"none"});
  EXPECT_EQ(record.runAt, UserScriptRunAt::documentEnd);  // run-at text is exact
  // The ftp address under @homepageURL is passed over and the https one under @website is used.
  EXPECT_EQ(record.homepageURL->string(), "https://demo.example/");
  EXPECT_FALSE(record.updateURL);
  EXPECT_FALSE(record.isEnabled);
  EXPECT_EQ(record.source, "script.source.file");

  EXPECT_EQ(UserScriptRecord::fromSource("// @run-at document-idle\nx()", "o")->runAt, UserScriptRunAt::documentIdle);
  // Source made of whitespace alone gives no record.
  EXPECT_FALSE(UserScriptRecord::fromSource(" \n\t ", "o"));

  // A replaced record lends its identity, switch and what the text leaves out.
  auto installed = record;
  // An id that makeID would not produce shows that the update copies the id and does not compute
  // it again.
  installed.id = "kept-id";
  installed.isEnabled = true;
  installed.author = "Someone";
  installed.updateURL = foundation::URL::parse("https://old.example/demo.user.js");
  const auto fetched = foundation::URL::parse("https://new.example/demo.user.js");
  const auto update =
      UserScriptRecord::fromSource("// @name Demo\n// @version 2\ngo();", "new.example", &installed, fetched).value();
  EXPECT_EQ(update.id, "kept-id");
  EXPECT_TRUE(update.isEnabled);
  EXPECT_EQ(update.version, "2");
  EXPECT_EQ(update.author, "Someone");
  EXPECT_EQ(update.scriptNamespace, "example.org");
  // The text names no update address, so the one it was fetched from replaces the older one of the
  // installed record.
  EXPECT_EQ(update.updateURL, fetched);
}

TEST(UserScriptMetadata, IdentifierIsAVersionThreeLayoutOfTheDigest) {
  // A literal value catches a change in the derivation even when the layout of the id still holds.
  EXPECT_EQ(UserScriptRecord::makeID("example.org", "Hello"), "c911b950-4735-3675-be61-420e92d4c23a");
  const auto id = UserScriptRecord::makeID(UserScriptRecord::defaultNamespace, "Other");
  ASSERT_EQ(id.size(), 36u);
  // In the 8-4-4-4-12 form, index 14 opens the third group and holds the version digit. Index 19
  // opens the fourth group, whose two top bits are fixed to 10, which leaves 8, 9, a or b.
  EXPECT_EQ(id[14], '3');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
}

TEST(UserScriptMetadata, SiteRules) {
  // A rule made of scheme, host and path gives its host in lower case, without a leading "*.".
  // Rules for all sites, regular expressions, a bare host, a missing path and a star inside the
  // host give nothing.
  const std::vector<std::pair<std::string, std::optional<std::string>>> hosts = {
      {"  *://*.Example.COM/path  ", "example.com"},
      {"https://sub.example.com/*", "sub.example.com"},
      {"<all_urls>", std::nullopt},
      {"*://*/*", std::nullopt},
      {"/example\\.com/", std::nullopt},
      {"example.com", std::nullopt},
      {"https://example.com", std::nullopt},
      {"https://*.ex*ample.com/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [rule, host] : hosts) EXPECT_EQ(UserScriptRecord::matchPatternHost(rule), host) << rule;

  UserScriptRecord record;
  // Confined means that there is at least one rule and that each rule's host is the domain or lies
  // under it. notexample.com ends in the same letters but is no subdomain, so the comparison has
  // to respect the dot. Blanks, outer dots and case in the domain do not matter, and "..." leaves
  // no domain to be confined to.
  const std::vector<std::tuple<std::vector<std::string>, std::string, bool>> confinement = {
      {{"*://*.example.com/*", "https://a.example.com/x"}, " .Example.com. ", true},
      {{"*://*.example.com/*", "*://*/*"}, "example.com", false},
      {{"*://example.com/*", "<all_urls>"}, "example.com", false},
      {{"*://other.com/*"}, "example.com", false},
      {{"*://notexample.com/*"}, "example.com", false},
      {{"*://example.com/*"}, "...", false},
      {{}, "example.com", false},
  };
  for (const auto& [rules, domain, confined] : confinement) {
    record.matchRules = rules;
    EXPECT_EQ(record.isConfined(domain), confined) << domain << " " << rules.size();
  }
}

TEST(UserScriptMetadata, EveryDownloadErrorAndBuiltInTextHasAnEnglishText) {
  std::vector<std::string> keys = {"script.new", "script.source.builtIn", "script.source.file", "script.source.manual",
                                   "script.parseFailed"};
  // The errors are listed by hand, so a new enumerator is covered only once it is added here.
  for (auto error : {UserScriptDownloadError::cannotParseResponse, UserScriptDownloadError::invalidURL,
                     UserScriptDownloadError::cannotConnect, UserScriptDownloadError::timedOut,
                     UserScriptDownloadError::secureConnectionFailed, UserScriptDownloadError::tooManyRedirects,
                     UserScriptDownloadError::connectionLost, UserScriptDownloadError::cancelled})
    keys.emplace_back(localizationKey(error));
  for (const auto& seed : UserScriptState::seedScripts()) {
    // Seeds carry localization keys in these two fields, not display text.
    keys.push_back(seed.name);
    keys.push_back(seed.description);
  }
  // The check relies on localized giving back the key itself when it finds no text.
  for (const auto& key : keys) EXPECT_NE(AppLanguage::localized(key), key) << key;
}
