// Every list the translator writes must compile in the real engine, whatever
// the filter lines look like.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "ContentBlockingFixtures.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"
#include "nembra/ContentRuleEngineCheck.h"
#include "support/TempTalvoHome.h"

namespace {

using Outcome = nembra::ContentRuleEngineResult::Outcome;

// Reads in binary mode so the line endings reach the translator as they are stored. A file that
// cannot be opened gives an empty string, not an error.
std::string fixture(const char* name) {
  std::ifstream file(std::filesystem::path(TALVO_CONTENTBLOCKING_FIXTURES) / name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Lines built from pieces that have broken translators: anchors, separators,
// regex syntax, options, non-ASCII text and hosts, cosmetic markers.
std::vector<std::string> generatedLines(std::size_t count) {
  const std::vector<std::string> pieces = {
      "||", "|", "@@", "^", "*", "/", ".", "$", ",", "~", "#", "##", "#@#", "[", "]", "(", ")", "{", "}", "?", "+",
      "\\", "\"", "'", " ", "\t", "=", "&", "%", ":", "example.com", "Example.COM", "ads", "banner", "0-9", "广告",
      "例子.中国", "bücher.de", "\xF0\x9F\x98\x80", "third-party", "~third-party", "script", "image", "stylesheet",
      "font", "media", "xmlhttprequest", "subdocument", "popup", "domain=", "domain=a.com|~b.com", "domain=例子.中国",
      "div", ".ad", "#ad", "a[href^=\"x\"]", ":has(", "!", "\u00A0", "\u3000"};
  // The fixed seed repeats the same lines on every run with the same standard library, so a
  // failing line can be found again.
  std::mt19937 random(20261213);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 9);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line;
    for (int n = length(random); n > 0; --n) line += pieces[piece(random)];
    lines.push_back(std::move(line));
  }
  return lines;
}

class EngineCompile : public ::testing::Test {
protected:
  // Must stay declared before store, whose initialiser reads its path.
  testsupport::TempTalvoHome home;
  std::filesystem::path store = home.path() / "filter-store";

  // Compiles the lines under three source placements; on a failure, finds the line.
  void expectCompiles(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    struct Placement {
      bool everywhere;
      std::vector<std::string> active, inactive;
    };
    // The sources are on everywhere, on everywhere except two sites, and on at one site only. The
    // xn-- name is the punycode form of 例子.中国, so both excluded sites also occur as hosts in the
    // generated lines.
    const std::vector<Placement> placements = {
        {true, {}, {}}, {true, {}, {"*example.com", "*xn--fsqu00a.xn--fiqs8s"}}, {false, {"*example.com"}, {}}};
    for (const auto& placement : placements) {
      std::vector<AdBlockContentRule> rules;
      AdBlockRuleCompiler::appendRules(text, rules, placement.everywhere, placement.active, placement.inactive);
      // A placement may leave nothing to compile, for example when each line's own domain lies
      // outside the active site.
      if (rules.empty()) continue;
      const auto result = nembra::compileInEngineStore(store, serializeContentRules(rules));
      // Only a failed outcome counts as an error here; a list that the engine finds empty passes.
      if (result.outcome != Outcome::failed) continue;
      for (const auto& line : lines) {
        std::vector<AdBlockContentRule> one;
        AdBlockRuleCompiler::appendRules(line, one, placement.everywhere, placement.active, placement.inactive);
        if (one.empty()) continue;
        const auto single = nembra::compileInEngineStore(store, serializeContentRules(one));
        EXPECT_NE(single.outcome, Outcome::failed) << "line: " << line << "\nerror: " << single.error;
      }
      // Reports the engine's error for the whole list even if each line compiles alone, which
      // happens when only the combination is rejected. FAIL also returns, so later placements are
      // not tried.
      FAIL() << result.error;
    }
  }
};

TEST_F(EngineCompile, BadInputLinesCompileOrGiveNoRules) {
  // The literal with \x01 is split in two because "b" is a hex digit and would otherwise become
  // part of the escape.
  expectCompiles({"|", "||^", "@@$image", "# note", "##!!!", "##div:has(> a", "example.com##[",
                  std::string(10000, 'a'), fmt::format("||{}.com^", std::string(10000, 'b')), "||例子.中国^",
                  "例子.中国,~广告.例子.中国##.x", "/ads/[0-9]+/", "|https://a.b/c|", "||a.com^$domain=例子.中国",
                  "||a.com^|$third-party", "a\x01" "b", "x$domain=%%%", "*$script,domain=a.com"});
}

TEST_F(EngineCompile, EveryKindOfLineCompiles) {
  // Covers exceptions, page-wide options, regular expressions and short option names. A line that
  // gives no rule is passed over, so this shows that the written rules compile, not that each line
  // is translated.
  expectCompiles({"@@||a.example^$document", "@@||a.example/p/$document", "@@||a.example^$elemhide",
                  "@@||a.example^$generichide", "a.example#@#.ad", R"(/\/ad[sv]?[0-9]+\.(gif|png)/)", "/(a+)+$/",
                  R"(/banner\d{2,3}\.js$/)", R"(/^https:\/\/(?:www\.)?a\.example\//)", "/[^/]{8}\\.gif/",
                  "||a.example^$3p,xhr,css,frame,important,match-case", "||a.example^$~image",
                  "||a.example^$websocket,ping,other,beacon", "$script,domain=a.example", "||a.example/ad^",
                  "|https://a.example/p^|", "||a.example^$doc", "@@||a.example^$important"});
}

// Lines made to hurt: each is translated or skipped, and what the list holds still compiles.
TEST_F(EngineCompile, HostileLinesGiveAListThatCompiles) {
  // Starts with two lines that are kept, followed by deeply nested groups and a single line of
  // 1048576 characters, which are both skipped.
  std::string text = "||ads.example^\n/(a+)+$/\n/((((((((((((((((((a))))))))))))))))))/\n" + std::string(1 << 20, 'a') +
                     "\n||a.example^$";
  // Repeats one option 10000 times and leaves a trailing comma; the resulting rule must list
  // "script" just once.
  for (int i = 0; i < 10000; ++i) text += "script,";
  text += "\n/" + std::string(50000, '(') + "a/\n";
  for (int i = 0; i < 40000; ++i) text += fmt::format("@@||site{}.example^$document\n", i);
  AdBlockState state;
  state.isEnabled = true;
  state.customRules = text;
  const auto rules = AdBlockRuleCompiler::compileRules(state);
  // The 40000 exceptions plus three others: the ads.example block, the "(a+)+$" expression and the
  // script rule. The nested groups, the huge line and the unclosed parentheses add none.
  ASSERT_EQ(rules.size(), 40003u);
  EXPECT_EQ(rules.front().urlFilter, *AdBlockRuleCompiler::regex("||ads.example^"));
  EXPECT_EQ(rules[1].urlFilter, "(a+)+$");
  EXPECT_EQ(rules[2].resourceTypes, std::vector<std::string>{"script"});
  const auto result = nembra::compileInEngineStore(store, serializeContentRules(rules));
  EXPECT_EQ(result.outcome, Outcome::compiled) << result.error;
}

TEST_F(EngineCompile, ChineseListCompiles) {
  // An empty or mostly untranslatable fixture would let the compile check pass with little to do,
  // so the rule count below sets a floor.
  const auto text = fixture("chinese-list.txt");
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  EXPECT_GE(AdBlockRuleCompiler::ruleCount(text), 25);
  expectCompiles(lines);
}

TEST_F(EngineCompile, GeneratedLinesCompile) {
  const auto lines = generatedLines(6000);
  // Blocks of 1000 limit how many lines must be compiled one by one after a failure. The end
  // iterator needs the total to be a multiple of 1000, as 6000 is.
  for (std::size_t start = 0; start < lines.size(); start += 1000)
    expectCompiles(std::vector<std::string>(lines.begin() + start, lines.begin() + start + 1000));
}

TEST_F(EngineCompile, OnlyInvalidSelectorsMeanNoRules) {
  std::vector<AdBlockContentRule> rules;
  AdBlockRuleCompiler::appendRules("###\n##.", rules, true, {}, {});
  // The translator does not judge selectors: these lines give "#" and "." as they stand. The
  // engine drops both and reports an empty list instead of a failure.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(nembra::compileInEngineStore(store, serializeContentRules(rules)).outcome, Outcome::noRules);
}

} // namespace
