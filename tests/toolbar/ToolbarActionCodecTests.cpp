/*
 * Checks how lists of toolbar actions become stored comma-separated text and back, and that the
 * catalogue of actions is consistent. Reading and writing follow the same rules: unknown names and
 * savePage are dropped, a repeated action keeps its first place, more is appended when it is
 * missing, and a list with nothing left becomes the four defaults. Results are compared as joined
 * raw names, so order matters as well as membership.
 */
#include <gtest/gtest.h>

#include "chrome/addresstoolbar/TalvoToolbarAction.h"

namespace {

using A = TalvoToolbarAction;

std::string joined(const TalvoToolbarActionList& actions) {
  std::string text;
  for (const auto action : actions) text += (text.empty() ? "" : ",") + std::string(toRaw(action));
  return text;
}

} // namespace

TEST(ToolbarActionCodec, StoredTextsDecodeByTheRules) {
  const std::string defaults = "address,downloads,tabs,more";
  const std::string manyCommas(10000, ',');
  const struct {
    std::string stored;
    std::string decoded;
  } cases[] = {
      {"", defaults},
      {",,,", defaults},
      {manyCommas, defaults},
      {"savePage", defaults},
      {"Back", defaults},
      {"42", defaults},
      {"back, home", "back,more"},
      {"back,,home,", "back,home,more"},
      {"more,back", "more,back"},
      {"tabs,back,tabs", "tabs,back,more"},
      {" back", defaults},
      {"savePage,home,savePage", "home,more"},
  };
  // Names must match exactly: in "back, home" the second piece is " home" with its space, so it is
  // dropped and more is appended. The message is cut to 20 characters to keep the
  // ten-thousand-comma case readable.
  for (const auto& c : cases) EXPECT_EQ(joined(decodeStoredToolbarActions(c.stored)), c.decoded) << c.stored.substr(0, 20);
}

TEST(ToolbarActionCodec, EncodingNormalisesAsReadingWould) {
  EXPECT_EQ(encodeStoredToolbarActions({}), "address,downloads,tabs,more");
  EXPECT_EQ(encodeStoredToolbarActions({A::savePage}), "address,downloads,tabs,more");
  EXPECT_EQ(encodeStoredToolbarActions({A::back, A::back}), "back,more");
  EXPECT_EQ(encodeStoredToolbarActions({A::more, A::home}), "more,home");

  TalvoToolbarActionList everything;
  for (const auto action : allTalvoToolbarActions())
    if (action != A::savePage) everything.push_back(action);
  // 51 actions less savePage, which would not survive the round trip below.
  ASSERT_EQ(everything.size(), 50u);
  EXPECT_EQ(decodeStoredToolbarActions(encodeStoredToolbarActions(everything)), everything);
}

TEST(ToolbarActionCatalogue, EveryRawValueNamesItsOwnCaseWithKeyAndIcon) {
  ASSERT_EQ(allTalvoToolbarActions().size(), 51u);
  for (const auto action : allTalvoToolbarActions()) {
    EXPECT_EQ(talvoToolbarActionFromRaw(toRaw(action)), action);
    EXPECT_EQ(toolbarActionTitleKey(action), "toolbar.action." + std::string(toRaw(action)));
    const bool drawnByItsOwnView = action == A::tabs || action == A::time || action == A::spacer1 || action == A::spacer2;
    EXPECT_EQ(toolbarActionIcon(action).has_value(), !drawnByItsOwnView) << toRaw(action);
  }
  EXPECT_EQ(allTalvoToolbarActions().front(), A::address);
  EXPECT_EQ(allTalvoToolbarActions().back(), A::more);
  EXPECT_EQ(toolbarActionIcon(A::tts), TalvoIconAsset::readAloudAddress);
  EXPECT_EQ(toolbarActionIcon(A::touchDirectionLeftRight), TalvoIconAsset::touchDirectionRight);
  EXPECT_FALSE(talvoToolbarActionFromRaw("More"));
}
