/*
 * Fixes the JSON form of the redirect rules and of the state that holds them. Encoding is compared
 * as exact text, so key order and number format count, and decoding is tried on missing, null,
 * unknown and wrongly typed values. An optional flag that is unset is kept apart from one that is
 * false, both in the text and in equality.
 */
#include <gtest/gtest.h>

#include "browser-model/ExternalRedirectRule.h"

using namespace ostrel;
using foundation::Date;
using foundation::decodeFromJsonText;
using foundation::encodeToJson;
using foundation::jsonText;

TEST(ExternalRedirectRuleTest, InitializerRulesEncodeAllFiveKeysInOrder) {
  const ExternalRedirectRule rule("Shop.example", 4, true, false, Date::sinceReferenceDate(60));
  // The domain serves as the id with its case kept.
  EXPECT_EQ(rule.id(), "Shop.example");
  EXPECT_EQ(jsonText(*encodeToJson(rule)),
            R"({"domain":"Shop.example","attemptCount":4,"isBlocked":true,"allowsWhileGlobalBlocking":false,"updatedAt":60.0})");
  const ExternalRedirectRuleState state({rule}, true);
  const auto json = encodeToJson(state);
  EXPECT_EQ(decodeFromJsonText<ExternalRedirectRuleState>(jsonText(*json)), state);
}

TEST(ExternalRedirectRuleTest, OptionalKeysMayBeMissingOrNullAndStayOutWhenNone) {
  // The unknown key is skipped, and the whole number 0 is accepted as a date, which is written
  // back as 0.0.
  const auto rule = decodeFromJsonText<ExternalRedirectRule>(
      R"({"domain":"a.b","attemptCount":1,"isBlocked":false,"updatedAt":0,"unknown":[1]})");
  ASSERT_TRUE(rule) << rule.error().description();
  EXPECT_FALSE(rule->allowsWhileGlobalBlocking);
  EXPECT_EQ(jsonText(*encodeToJson(*rule)), R"({"domain":"a.b","attemptCount":1,"isBlocked":false,"updatedAt":0.0})");
  EXPECT_NE(*rule, ExternalRedirectRule("a.b", 1, false, false, Date::sinceReferenceDate(0)));

  const auto state = decodeFromJsonText<ExternalRedirectRuleState>(R"({"rules":[],"blocksAllSites":null})");
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->blocksAllSites);
  EXPECT_EQ(jsonText(*encodeToJson(*state)), R"({"rules":[]})");
}

TEST(ExternalRedirectRuleTest, ABadRuleFailsTheWholeState) {
  const auto rule = decodeFromJsonText<ExternalRedirectRule>(R"({"domain":"a.b","isBlocked":false,"updatedAt":0})");
  ASSERT_FALSE(rule);
  EXPECT_EQ(rule.error().kind, foundation::DecodingError::Kind::keyNotFound);
  // The first rule is sound, so the index in the error path, counted from 0, points at the second;
  // the text "1" is not converted to a number.
  const auto state = decodeFromJsonText<ExternalRedirectRuleState>(
      R"({"rules":[{"domain":"a","attemptCount":1,"isBlocked":false,"updatedAt":0},
                   {"domain":"b","attemptCount":"1","isBlocked":false,"updatedAt":0}]})");
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().path, "rules[1].attemptCount");
  // The list of rules is required, unlike the flag.
  EXPECT_FALSE(decodeFromJsonText<ExternalRedirectRuleState>(R"({"blocksAllSites":true})"));
  EXPECT_FALSE(decodeFromJsonText<ExternalRedirectRuleState>(
      R"({"rules":[{"domain":"a","attemptCount":1,"isBlocked":"yes","updatedAt":0}]})"));
  // The number 1 is not taken for true.
  EXPECT_FALSE(decodeFromJsonText<ExternalRedirectRuleState>(R"({"rules":[],"blocksAllSites":1})"));
}

TEST(ExternalRedirectRuleTest, StatesCompareRulesInOrder) {
  const ExternalRedirectRule a("a", 1, false, false, Date(1));
  const ExternalRedirectRule b("b", 1, false, false, Date(1));
  EXPECT_EQ(ExternalRedirectRuleState({a, b}, false), ExternalRedirectRuleState({a, b}, false));
  EXPECT_NE(ExternalRedirectRuleState({a, b}, false), ExternalRedirectRuleState({b, a}, false));
  auto unset = ExternalRedirectRuleState({a, b}, false);
  // Unset is a third value beside true and false.
  unset.blocksAllSites.reset();
  EXPECT_NE(unset, ExternalRedirectRuleState({a, b}, false));
}
