// Filter lines of every kind to the rule list the engine is given: the whole
// JSON of each small list, so that order, conditions and actions are checked
// together.
#include <gtest/gtest.h>

#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"

namespace {

struct ListCase {
  std::string name;
  // Newline-separated filters, given to the compiler as the user's own rules.
  std::string lines;
  std::string json; // the expected rule list
};

class RuleListTranslation : public ::testing::TestWithParam<ListCase> {};

// Both sides are parsed before comparing, so spacing and key order do not count, while the order
// of the rules does. That order carries meaning because ignore-previous-rules lifts only earlier
// entries: an exception written above its block is moved below it, an $important block goes after
// the exception, and hiding exemptions stand behind the hiding they lift but before the blocks,
// which they must leave in force.
TEST_P(RuleListTranslation, GivesTheEngineThisList) {
  AdBlockState state;
  state.isEnabled = true;
  // With the built-in rules off, the output holds just what the case's lines give.
  state.usesBuiltInRules = false;
  state.customRules = GetParam().lines;
  const auto rules = AdBlockRuleCompiler::compileRules(state);
  EXPECT_EQ(nlohmann::json::parse(serializeContentRules(rules)), nlohmann::json::parse(GetParam().json))
      << serializeContentRules(rules);
}

// Pieces of the expected url-filters, as JSON text.
#define SITE R"(^https?://([^/]+\\.)?)"
// What "^" in a filter becomes: one character other than a letter, a digit or one of _ - . %. SITE
// is what "||" becomes, an http or https start with optional subdomains. Backslashes are doubled
// because this is JSON text, and parsing turns each pair back into one. Both are macros so that
// they join the neighbouring raw literals into a single string.
#define SEP R"([^a-zA-Z0-9_\\-.%])"

// The engine's regular expressions know no alternation and no counted repeats, so (gif|png) gives
// two rules and \d{2,3} becomes [0-9][0-9][0-9]?. A "^" at the end of a pattern may also match the
// end of the address, hence the optional part before $. Negated types are written out as the
// remaining ones. "script,subdocument" needs two rules, as a frame is a document load in
// child-frame context and that condition must not bind the script. A line that cannot be carried
// over, such as one with a back-reference, gives no rule.
INSTANTIATE_TEST_SUITE_P(
    Lists, RuleListTranslation,
    ::testing::Values(
        ListCase{"ExceptionAboveTheBlockStillLiftsIt", "@@||cdn.adnet.example/safe/\n||cdn.adnet.example^$script",
                 R"([{"trigger":{"url-filter":")" SITE R"(cdn\\.adnet\\.example)" SEP
                 R"(","resource-type":["script"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE
                 R"(cdn\\.adnet\\.example\\/safe\\/"},"action":{"type":"ignore-previous-rules"}}])"},
        ListCase{"ImportantBlockComesAfterTheException", "||x.example^$important\n@@||x.example^",
                 R"([{"trigger":{"url-filter":")" SITE R"(x\\.example)" SEP
                 R"("},"action":{"type":"ignore-previous-rules"}},
                     {"trigger":{"url-filter":")" SITE R"(x\\.example)" SEP R"("},"action":{"type":"block"}}])"},
        ListCase{"DocumentExceptionIsTheSiteOfThePage", "||ads.example^\n##.ad\n@@||site.example^$document",
                 R"([{"trigger":{"url-filter":".*"},"action":{"type":"css-display-none","selector":".ad"}},
                     {"trigger":{"url-filter":")" SITE R"(ads\\.example)" SEP R"("},"action":{"type":"block"}},
                     {"trigger":{"url-filter":".*","if-domain":["*site.example"]},"action":{"type":"ignore-previous-rules"}}])"},
        ListCase{"DocumentExceptionWithAPathIsTheTopAddress", "@@||site.example/app/$doc",
                 R"([{"trigger":{"url-filter":".*","if-top-url":[")" SITE
                 R"(site\\.example\\/app\\/"]},"action":{"type":"ignore-previous-rules"}}])"},
        ListCase{"HidingExemptionsFollowTheHidingTheyLiftAndPrecedeEveryBlock",
                 "||ads.example^\nsite.example##.own\n@@||site.example^$ehide\n##.ad\n@@||news.example^$generichide",
                 R"([{"trigger":{"url-filter":".*"},"action":{"type":"css-display-none","selector":".ad"}},
                     {"trigger":{"url-filter":".*","if-domain":["*news.example"]},"action":{"type":"ignore-previous-rules"}},
                     {"trigger":{"url-filter":".*","if-domain":["*site.example"]},"action":{"type":"css-display-none","selector":".own"}},
                     {"trigger":{"url-filter":".*","if-domain":["*site.example"]},"action":{"type":"ignore-previous-rules"}},
                     {"trigger":{"url-filter":")" SITE R"(ads\\.example)" SEP R"("},"action":{"type":"block"}}])"},
        ListCase{
            "CosmeticExceptionTakesTheSiteOutOfTheHiding",
            "##.ad\nsite.example,other.example##.box\nsite.example#@#.ad\nsite.example#@#.box\n#@#.gone\n##.gone",
            R"([{"trigger":{"url-filter":".*","unless-domain":["*site.example"]},"action":{"type":"css-display-none","selector":".ad"}},
                     {"trigger":{"url-filter":".*","if-domain":["*other.example"]},"action":{"type":"css-display-none","selector":".box"}}])"},
        ListCase{
            "RegularExpressionWithAlternativesIsOneRuleEach", R"(/\/ad[sv]?[0-9]+\.(gif|png)/$image)",
            R"~([{"trigger":{"url-filter":"\\/ad[sv]?[0-9]+\\.(gif)","resource-type":["image"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":"\\/ad[sv]?[0-9]+\\.(png)","resource-type":["image"]},"action":{"type":"block"}}])~"},
        ListCase{"RegularExpressionKeepsItsEndAndClasses",
                 R"(/banner\d{2,3}\.js$/)"
                 "\n"
                 R"(@@/^https:\/\/(?:www\.)?safe\.example\//)",
                 R"([{"trigger":{"url-filter":"banner[0-9][0-9][0-9]?\\.js$"},"action":{"type":"block"}},
                     {"trigger":{"url-filter":"^https:\\/\\/(www\\.)?safe\\.example\\/"},"action":{"type":"ignore-previous-rules"}}])"},
        ListCase{
            "OptionAliases",
            "||t.example^$3p,xhr\n||f.example^$1p,css\n||w.example^$first-party,frame\n||q.example^$~third-party,img",
            R"([{"trigger":{"url-filter":")" SITE R"(t\\.example)" SEP
            R"(","resource-type":["fetch"],"load-type":["third-party"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE R"(f\\.example)" SEP
            R"(","resource-type":["style-sheet"],"load-type":["first-party"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE R"(w\\.example)" SEP
            R"(","resource-type":["document"],"load-type":["first-party"],"load-context":["child-frame"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE R"(q\\.example)" SEP
            R"(","resource-type":["image"],"load-type":["first-party"]},"action":{"type":"block"}}])"},
        ListCase{
            "NegatedAndSeveralTypes", "||n.example^$~image,~frame\n||s.example^$script,subdocument,domain=a.example",
            R"([{"trigger":{"url-filter":")" SITE R"(n\\.example)" SEP
            R"(","resource-type":["script","style-sheet","font","media","fetch","websocket","ping","other"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE R"(s\\.example)" SEP
            R"(","if-domain":["*a.example"],"resource-type":["script"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE R"(s\\.example)" SEP
            R"(","if-domain":["*a.example"],"resource-type":["document"],"load-context":["child-frame"]},"action":{"type":"block"}}])"},
        ListCase{
            "MatchCaseAndTheEndSeparator", "/Ad.js$match-case\n||x.example/ad^\n|https://y.example/p^|",
            R"([{"trigger":{"url-filter":"\\/Ad\\.js","url-filter-is-case-sensitive":true},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE R"(x\\.example\\/ad()" SEP R"(.*)?$"},"action":{"type":"block"}},
                     {"trigger":{"url-filter":"^https:\\/\\/y\\.example\\/p)" SEP
            R"(?$"},"action":{"type":"block"}}])"},
        ListCase{
            "EmptyPatternWithOptionsAndPageBlocks", "$script,domain=x.example\n*$image,3p\n||bad.example^$document",
            R"([{"trigger":{"url-filter":".*","if-domain":["*x.example"],"resource-type":["script"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":".*","resource-type":["image"],"load-type":["third-party"]},"action":{"type":"block"}},
                     {"trigger":{"url-filter":")" SITE R"(bad\\.example)" SEP
            R"(","resource-type":["document"],"load-context":["top-frame"]},"action":{"type":"block"}}])"},
        ListCase{"LinesThatGiveNothing",
                 "! "
                 "c\n$third-party\n@@$image\n||a.example^$popup\n/(a)\\1/\n/a|/\n/x{40}/"
                 "\n##+js(x)\n##a:has-text(ad)\n@@||a.example^$document,script",
                 "[]"}),
    [](const auto& info) { return info.param.name; });

#undef SITE
#undef SEP

TEST(SkippedLines, AreNumberedAsTheEditorShowsThem) {
  const std::string text = "||a.example^\r\n\n! note\n||b.example^$popup\r/(a)\\1/\nsign in here\u2028##.ok\n"
                           "example.com#?#div:has(> a)";
  // The limit caps the lines returned, not the count: four lines are skipped, and the first two
  // are listed.
  const auto skipped = AdBlockRuleCompiler::skippedLines(text, 2);
  EXPECT_EQ(skipped.count, 4u);
  using enum AdBlockSkipReason;
  EXPECT_EQ(skipped.lines, (std::vector<AdBlockSkippedLine>{{4, "||b.example^$popup", unsupportedOption},
                                                            {5, "/(a)\\1/", unsupportedRegex}}));
  const auto all = AdBlockRuleCompiler::skippedLines(text, 10);
  ASSERT_EQ(all.lines.size(), 4u);
  // Text that reads as no filter is malformed, while a line in cosmetic syntax that cannot be
  // translated has a reason of its own. The usable "##.ok" between the two is not reported.
  EXPECT_EQ(all.lines[2], (AdBlockSkippedLine{6, "sign in here", malformed}));
  EXPECT_EQ(all.lines[3], (AdBlockSkippedLine{7, "example.com#?#div:has(> a)", unsupportedCosmetic}));
  // A long line is shown cut, on a character boundary.
  EXPECT_EQ(AdBlockRuleCompiler::skippedLines("/" + std::string(198, 'a') + "广/$popup", 1).lines[0].text.size(), 199u);
  // The blank line and the note are left out, the four skipped lines still count, and the two
  // filters around U+2028 count separately, which makes six.
  EXPECT_EQ(AdBlockRuleCompiler::filterLineCount(text), 6);
}

} // namespace
