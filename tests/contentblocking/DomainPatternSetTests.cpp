/*
 * Compares AdBlockDomainPatternSet with a slow but obvious definition of domain coverage, then
 * checks the domain lists that the rule compiler produces from filter lines and site lists. The
 * first test uses random sets, the second traces small intersections, and the last uses lists of
 * 20000 domains.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <random>

#include "contentblocking/AdBlockContentRule.h"
#include "contentblocking/AdBlockDomainPatternSet.h"
#include "contentblocking/AdBlockRuleCompiler.h"

namespace {

// The plain definition: "*a.com" covers "*a.com" and "*x.a.com".
bool covers(std::string_view outer, std::string_view inner) {
  // Both patterns must begin with a star, which is dropped here. The dot check works on whole
  // labels: "*a.com" does not cover "*xa.com", because the character before the shared ending is
  // "x".
  outer.remove_prefix(1);
  inner.remove_prefix(1);
  return inner == outer || (inner.size() > outer.size() && inner.ends_with(outer) &&
                            inner[inner.size() - outer.size() - 1] == '.');
}

TEST(DomainPatternSet, AnswersAsThePlainDefinitionDoes) {
  const std::vector<std::string> names = {"*a.com", "*x.a.com", "*y.x.a.com", "*b.com", "*com", "*xa.com",
                                          "*a.co",  "*x.b.com", "*a.com.cn", "*cn"};
  std::mt19937 random(39);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> patterns;
    // Gives 0 to 7 patterns drawn with repetition, so empty sets and duplicates are tested too.
    const int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) patterns.push_back(names[random() % names.size()]);
    const AdBlockDomainPatternSet set(patterns);
    for (const auto& asked : names) {
      std::optional<std::size_t> first;
      std::vector<std::size_t> inside;
      for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (!first && covers(patterns[i], asked)) first = i;
        if (covers(asked, patterns[i])) inside.push_back(i);
      }
      // Answers are positions in the input: the lowest covering one here, and all covered ones in
      // rising order below.
      EXPECT_EQ(set.firstCovering(asked), first) << asked;
      EXPECT_EQ(set.covered(asked), inside) << asked;
      EXPECT_EQ(set.overlapsAny(asked), first || !inside.empty()) << asked;
    }
  }
}

std::vector<std::vector<std::string>> ifDomainsOf(std::string_view list, const std::vector<std::string>& active) {
  std::vector<AdBlockContentRule> rules;
  AdBlockRuleCompiler::appendRules(list, rules, false, active, {});
  std::vector<std::vector<std::string>> found;
  for (const auto& rule : rules) found.push_back(rule.ifDomains);
  return found;
}

TEST(DomainPatternSet, SiteIntersectionKeepsTheNarrowerOfEachPairInOrder) {
  using Lists = std::vector<std::vector<std::string>>;
  // a.com meets "*a.com" and the narrower "*y.a.com"; "*com" would give "*a.com" again, but it is
  // listed once. q.com survives through "*com", and b.com gives "*x.b.com" before itself.
  EXPECT_EQ(ifDomainsOf("||ad.net^$domain=a.com|q.com|b.com", {"*x.b.com", "*a.com", "*y.a.com", "*com"}),
            (Lists{{"*a.com", "*y.a.com", "*q.com", "*x.b.com", "*b.com"}}));
  // The first line yields no rule, as its exclusion lies inside its only domain. In the third,
  // "*a.com" drops out because it contains the excluded x.a.com, which leaves "*b.com".
  EXPECT_EQ(ifDomainsOf("a.com,~x.a.com##.ad\nb.com,~x.a.com##.ad\n~x.a.com##.ad", {"*a.com", "*b.com"}),
            (Lists{{"*b.com"}, {"*b.com"}}));
}

TEST(DomainPatternSet, LongDomainListsTranslate) {
  std::string included, excluded;
  for (int i = 0; i < 20000; ++i) {
    included += fmt::format("{}site{}.example", i ? "|" : "", i);
    excluded += fmt::format("{}~other{}.example", i ? "|" : "", i);
  }
  const std::string list = "||ad.net^$domain=" + included + "\n||ad.net^$domain=" + excluded + "\n||ad.net^$domain=" +
                           included + "|~sub.site7.example\n";
  std::vector<AdBlockContentRule> rules;
  AdBlockRuleCompiler::appendRules(list, rules, true, {}, {"*site3.example"});
  ASSERT_EQ(rules.size(), 2u);  // the third line excludes inside an included domain
  // Of the 20000 included domains, site3.example is lost to the inactive site; site33.example
  // stays, being another name. The second rule gains that site as an extra exclusion, hence 20001.
  EXPECT_EQ(rules[0].ifDomains.size(), 19999u);
  EXPECT_EQ(rules[1].unlessDomains.size(), 20001u);
}

} // namespace
