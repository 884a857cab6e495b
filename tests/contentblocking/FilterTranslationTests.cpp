/*
 * Checks the translation of ad block filter lines into content rules, from one parsed line to the
 * JSON text. A table drives parseFilterLine over lines that translate or are skipped, and further
 * tests look at options and domain lists. The appendRules tests cover where a source is on or off,
 * line splitting and the rule limit. Domains are written throughout as lower-case patterns with a
 * leading star, which cover the name and its subdomains.
 */
#include <gtest/gtest.h>

#include "contentblocking/AdBlockRuleCompiler.h"

namespace {

using Kind = AdBlockFilterLine::Kind;

// The last field holds the selector for the two element hiding kinds and the URL filter for the
// others. It is not looked at when kind is empty.
struct LineCase {
  std::string line;
  std::optional<Kind> kind; // nothing: the line yields no rule
  std::string urlFilterOrSelector;
};

class FilterLineTranslation : public ::testing::TestWithParam<LineCase> {};

TEST_P(FilterLineTranslation, TranslatesOrSkips) {
  const auto& [line, kind, expected] = GetParam();
  const auto parsed = AdBlockRuleCompiler::parseFilterLine(line);
  // A skipped line has nothing more to compare; the message shows what it produced by mistake.
  if (!kind) {
    EXPECT_FALSE(parsed.has_value()) << line << " gave " << (parsed ? parsed->urlFilter + parsed->selector : "");
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << line;
  EXPECT_EQ(parsed->kind, *kind) << line;
  // A parsed line keeps its selector and its URL filter in separate fields, so the kind decides
  // which one to compare.
  const bool cosmetic = *kind == Kind::elementHiding || *kind == Kind::elementHidingException;
  EXPECT_EQ(cosmetic ? parsed->selector : parsed->urlFilter, expected) << line;
}

// A leading "||" becomes a scheme and optional subdomains, so "||example.com" also matches
// ads.example.com. Without a separator after the host, [/:] is added, which keeps
// example.community out. A "^" right after the host needs one character outside letters, digits
// and "_-.%"; at the end of a path it may also match the end of the address. A single "|" anchors
// the start or the end, and "*" becomes ".*". In the regular expression "/广+告/" the encoded
// character is grouped, so that "+" repeats all three of its bytes and not just the last.
INSTANTIATE_TEST_SUITE_P(
    Lines, FilterLineTranslation,
    ::testing::Values(
        LineCase{"||example.com^", Kind::block, R"(^https?://([^/]+\.)?example\.com[^a-zA-Z0-9_\-.%])"},
        LineCase{"||example.com", Kind::block, R"(^https?://([^/]+\.)?example\.com[/:])"},
        LineCase{"||ads.example.com/banner/*.gif", Kind::block, R"(^https?://([^/]+\.)?ads\.example\.com\/banner\/.*\.gif)"},
        LineCase{"||example.com^*.js|", Kind::block, R"(^https?://([^/]+\.)?example\.com[^a-zA-Z0-9_\-.%].*\.js$)"},
        LineCase{"|https://example.com/ad|", Kind::block, R"(^https:\/\/example\.com\/ad$)"},
        LineCase{"/banner/ad*", Kind::block, R"(\/banner\/ad.*)"},
        LineCase{"&ad_type=", Kind::block, "&ad_type="},
        // Between slashes: a regular expression, in the engine's subset.
        LineCase{"/ads/[0-9]+/", Kind::block, R"(ads/[0-9]+)"},
        LineCase{R"(/ad_banner\d?$/)", Kind::block, R"(ad_banner[0-9]?$)"},
        LineCase{" \t||example.com^\t ", Kind::block, R"(^https?://([^/]+\.)?example\.com[^a-zA-Z0-9_\-.%])"},
        LineCase{"@@||example.com^", Kind::exception, R"(^https?://([^/]+\.)?example\.com[^a-zA-Z0-9_\-.%])"},
        // A separator ending the pattern also matches the end of the address.
        LineCase{"||example.com/ads^$script,third-party", Kind::block,
                 R"(^https?://([^/]+\.)?example\.com\/ads([^a-zA-Z0-9_\-.%].*)?$)"},
        LineCase{"example.com##.ad-banner", Kind::elementHiding, ".ad-banner"},
        LineCase{"##.sponsored", Kind::elementHiding, ".sponsored"},
        LineCase{"~example.com##.ad", Kind::elementHiding, ".ad"},
        // Non-ASCII goes in as punycode hosts and percent-encoded UTF-8.
        LineCase{"||例子.com^", Kind::block, R"(^https?://([^/]+\.)?xn--fsqu00a\.com[^a-zA-Z0-9_\-.%])"},
        LineCase{"/广告/", Kind::block, "%E5%B9%BF%E5%91%8A"},
        LineCase{"/广+告/", Kind::block, "(%E5%B9%BF)+%E5%91%8A"},
        LineCase{"/banner/广告", Kind::block, R"(\/banner\/%E5%B9%BF%E5%91%8A)"},
        // Nothing: comments, headers, unsupported cosmetics, empty hosts and selectors.
        LineCase{"! comment", std::nullopt, ""},
        LineCase{"[Adblock Plus 2.0]", std::nullopt, ""},
        LineCase{"example.com#@#.ad", Kind::elementHidingException, ".ad"},
        LineCase{"example.com#?#div:has(> a)", std::nullopt, ""},
        LineCase{"$third-party", std::nullopt, ""},
        LineCase{"example.com##", std::nullopt, ""},
        LineCase{"||^", std::nullopt, ""},
        LineCase{"||/ads/", std::nullopt, ""},
        LineCase{"@@", std::nullopt, ""},
        LineCase{"@@$image", std::nullopt, ""},
        LineCase{"|", std::nullopt, ""},
        LineCase{"*", std::nullopt, ""},
        LineCase{"   ", std::nullopt, ""},
        // Options the rule format cannot state exactly skip the line.
        LineCase{"@@||example.com^$document", Kind::exception, ".*"},
        LineCase{"||example.com^$popup", std::nullopt, ""},
        LineCase{"||example.com^$third-party,~third-party", std::nullopt, ""},
        LineCase{"||example.com^$script,subdocument", Kind::block, R"(^https?://([^/]+\.)?example\.com[^a-zA-Z0-9_\-.%])"},
        LineCase{"||example.com^$elemhide", std::nullopt, ""},
        LineCase{"/(a|b)+/", std::nullopt, ""},
        LineCase{"||example.com^$domain=a.com|~b.a.com", std::nullopt, ""},
        LineCase{"a.com,~b.a.com##.ad", std::nullopt, ""},
        LineCase{"||bad host.com^$domain=a b.com", std::nullopt, ""},
        // White space outside a cosmetic rule: prose and markup lines, never wildcards.
        LineCase{"# note", std::nullopt, ""},
        LineCase{"Sign in to continue", std::nullopt, ""},
        LineCase{"<div class=\"login\">", std::nullopt, ""},
        LineCase{"/ad banner/*", std::nullopt, ""},
        LineCase{"||a.com^\t$script", std::nullopt, ""},
        LineCase{"example.com##div .ad > span", Kind::elementHiding, "div .ad > span"}));

TEST(FilterOptions, BecomeTriggerConditions) {
  const auto thirdParty = AdBlockRuleCompiler::parseFilterLine("||ads.net^$third-party,script,image,stylesheet,font,media,xmlhttprequest");
  ASSERT_TRUE(thirdParty);
  EXPECT_EQ(thirdParty->loadTypes, std::vector<std::string>{"third-party"});
  // The engine has its own names for some types: stylesheet becomes style-sheet and xmlhttprequest
  // becomes fetch. The party option is kept apart, in loadTypes.
  EXPECT_EQ(thirdParty->resourceTypes,
            (std::vector<std::string>{"script", "image", "style-sheet", "font", "media", "fetch"}));

  const auto firstParty = AdBlockRuleCompiler::parseFilterLine("/track.js$~third-party");
  ASSERT_TRUE(firstParty);
  // The tilde is no exclusion here: the engine has a load type for the opposite case, so it can be
  // stated directly.
  EXPECT_EQ(firstParty->loadTypes, std::vector<std::string>{"first-party"});

  const auto frames = AdBlockRuleCompiler::parseFilterLine("||ads.net/frame$subdocument");
  ASSERT_TRUE(frames);
  // The engine calls both pages and frames "document". The child-frame context below narrows the
  // rule to frames, and without it a visit to the page itself would be blocked too.
  EXPECT_EQ(frames->resourceTypes, std::vector<std::string>{"document"});
  EXPECT_EQ(frames->loadContexts, std::vector<std::string>{"child-frame"});

  const auto domains = AdBlockRuleCompiler::parseFilterLine("/ad.js$domain=News.Example.COM|例子.com");
  ASSERT_TRUE(domains);
  // Host names are lower-cased, and non-ASCII labels turn into punycode, since the engine compares
  // them in that form.
  EXPECT_EQ(domains->domains.included, (std::vector<std::string>{"*news.example.com", "*xn--fsqu00a.com"}));
  EXPECT_TRUE(domains->domains.excluded.empty());

  const auto excluded = AdBlockRuleCompiler::parseFilterLine("/ad.js$domain=~a.com|~b.org");
  ASSERT_TRUE(excluded);
  // A list made only of exclusions is valid and means everywhere but there, so included stays
  // empty.
  EXPECT_EQ(excluded->domains.excluded, (std::vector<std::string>{"*a.com", "*b.org"}));

  // A whole-URL pattern is fine once an option narrows it.
  EXPECT_TRUE(AdBlockRuleCompiler::parseFilterLine("*$script,domain=example.com"));
}

TEST(ElementHidingDomains, AreLowerCasedPatterns) {
  // Spaces around the names are trimmed, and a star that is already present is not doubled.
  const auto line = AdBlockRuleCompiler::parseFilterLine("Example.COM, *Other.org ##div.ad");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->selector, "div.ad");
  EXPECT_EQ(line->domains.included, (std::vector<std::string>{"*example.com", "*other.org"}));
  // An exclusion outside every included domain is redundant and dropped.
  const auto mixed = AdBlockRuleCompiler::parseFilterLine("a.com,~b.org##.x");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->domains.included, std::vector<std::string>{"*a.com"});
  EXPECT_TRUE(mixed->domains.excluded.empty());
}

// Runs appendRules on an empty list. everywhere says whether the source is on by default; active
// lists the sites it is limited to otherwise, and inactive the sites where it is off.
std::vector<AdBlockContentRule> rulesOf(std::string_view text, bool everywhere, std::vector<std::string> active = {},
                                        std::vector<std::string> inactive = {}) {
  std::vector<AdBlockContentRule> rules;
  AdBlockRuleCompiler::appendRules(text, rules, everywhere, active, inactive);
  return rules;
}

TEST(AppendRules, PlacesRulesWhereTheirSourceApplies) {
  // Holds five filter lines parted by a line feed, a carriage return with line feed, the Unicode
  // line separator and a lone carriage return. Each of these must end a line.
  const std::string text = "||a.net^\n@@||b.net^\r\n##.ad\u2028example.com##.own\rexample.com/x$domain=~skip.com";

  // A source that is off by default and has no active sites adds nothing.
  EXPECT_TRUE(rulesOf(text, false).empty());

  const auto everywhere = rulesOf(text, true, {}, {"*a.com", "*b.org"});
  ASSERT_EQ(everywhere.size(), 5u);
  EXPECT_EQ(everywhere[0].action, AdBlockRuleAction::block);
  // This action cancels only rules that come earlier in the list, so the order of the output
  // matters.
  EXPECT_EQ(everywhere[1].action, AdBlockRuleAction::ignorePreviousRules);
  EXPECT_EQ(everywhere[2].action, AdBlockRuleAction::cssDisplayNone);
  // Hiding rules have no address pattern of their own, so the filter matches every address and the
  // domain lists do the narrowing.
  EXPECT_EQ(everywhere[2].urlFilter, ".*");
  for (int i : {0, 1, 2}) {
    // These lines name no domains, so the sites where the source is off become their only
    // exclusions.
    EXPECT_EQ(everywhere[i].unlessDomains, (std::vector<std::string>{"*a.com", "*b.org"}));
    EXPECT_TRUE(everywhere[i].ifDomains.empty());
  }
  EXPECT_EQ(everywhere[3].ifDomains, std::vector<std::string>{"*example.com"});
  // An engine trigger takes either an if-domain or an unless-domain list, not both. Neither
  // inactive site touches example.com, so nothing has to be removed.
  EXPECT_TRUE(everywhere[3].unlessDomains.empty());
  // The line's own exclusion comes first, followed by the inactive sites.
  EXPECT_EQ(everywhere[4].unlessDomains, (std::vector<std::string>{"*skip.com", "*a.com", "*b.org"}));

  const auto onlyOn = rulesOf(text, false, {"*a.com"});
  ASSERT_EQ(onlyOn.size(), 4u); // example.com##.own does not apply on a.com
  // The line that excludes skip.com also ends up with just "*a.com": the exclusion lies outside
  // that site and is dropped.
  for (const auto& rule : onlyOn) {
    EXPECT_EQ(rule.ifDomains, std::vector<std::string>{"*a.com"});
    EXPECT_TRUE(rule.unlessDomains.empty());
  }

  // A line's own domain inside a site where the source is off is left out.
  EXPECT_TRUE(rulesOf("news.example.com##.ad", true, {}, {"*example.com"}).empty());
  // Intersection keeps the narrower domain.
  const auto narrower = rulesOf("news.example.com##.ad", false, {"*example.com"});
  ASSERT_EQ(narrower.size(), 1u);
  EXPECT_EQ(narrower[0].ifDomains, std::vector<std::string>{"*news.example.com"});
}

TEST(AppendRules, StopsAtTheLimit) {
  // Leaves room for a single rule. The comment line uses none of it, "||a.net^" takes it, and the
  // last two lines are dropped.
  std::vector<AdBlockContentRule> rules(AdBlockRuleCompiler::ruleLimit - 1);
  AdBlockRuleCompiler::appendRules("! c\n||a.net^\n||b.net^\n||c.net^", rules, true, {}, {});
  ASSERT_EQ(rules.size(), AdBlockRuleCompiler::ruleLimit);
  EXPECT_EQ(rules.back().urlFilter, *AdBlockRuleCompiler::regex("||a.net^"));
}

TEST(RuleCount, CountsTranslatableLines) {
  EXPECT_EQ(AdBlockRuleCompiler::ruleCount("! title\n[Adblock Plus 2.0]\n! more"), 0);
  // The four are a.net, ".ad", the "#@#" exception and "/ad/". Blank lines and the popup line do
  // not count.
  EXPECT_EQ(AdBlockRuleCompiler::ruleCount("||a.net^\n\n\n##.ad\n||b.net^$popup\nx.com#@#.y\r\n/ad/"), 4);
  EXPECT_EQ(AdBlockRuleCompiler::ruleCount(std::string(10000, 'a') + "\n" + std::string(10000, '|')), 1);
}

TEST(ContentRuleJson, HasOnlyTheConditionsInUse) {
  AdBlockContentRule rule;
  // Contains a quote and a backslash, which both need escaping in JSON.
  rule.urlFilter = R"(a"\b)";
  rule.unlessDomains = {"*a.com"};
  AdBlockContentRule hide;
  hide.action = AdBlockRuleAction::cssDisplayNone;
  hide.urlFilter = ".*";
  hide.selector = "div[title=\"广告\"]";
  hide.loadTypes = {"third-party"};
  const auto parsed = nlohmann::json::parse(serializeContentRules({rule, hide}));
  // The written text must parse back to the same JSON as a direct conversion of the rules, so the
  // serializer cannot drift from it.
  EXPECT_EQ(parsed, nlohmann::json({rule, hide}));
  // Spells out the whole object, so a key written for an empty list, such as if-domain or
  // load-type, would fail the comparison.
  EXPECT_EQ(parsed[0], nlohmann::json::parse(R"({"trigger":{"url-filter":"a\"\\b","unless-domain":["*a.com"]},"action":{"type":"block"}})"));
  EXPECT_EQ(parsed[1]["action"]["selector"], "div[title=\"广告\"]");
  // The empty second list must leave no unless-domain key behind.
  EXPECT_EQ(AdBlockRuleCompiler::trigger("x", {"*a.com"}, {}), nlohmann::json::parse(R"({"url-filter":"x","if-domain":["*a.com"]})"));
}

} // namespace
