/*
 * Runs a table of three-way merges through mergeByIdentity. Every case starts from the same base
 * list and gives our list, their list and the expected result, order included.
 */
#include <gtest/gtest.h>

#include "ledrum/ListMerge.h"

using ledrum::detail::mergeByIdentity;

namespace {

// Equality covers both fields, so two items with the same id but different text count as one item
// that was changed.
struct Item {
  int id;
  std::string text;
  bool operator==(const Item&) const = default;
};

// The id alone decides which items of the three lists belong together.
std::vector<Item> merge(const std::vector<Item>& base, const std::vector<Item>& ours, const std::vector<Item>& theirs) {
  return mergeByIdentity(base, ours, theirs, [](const Item& item) { return item.id; });
}

} // namespace

TEST(ListMerge, ThreeWayCases) {
  const std::vector<Item> base{{1, "a"}, {2, "b"}, {3, "c"}};
  struct Case {
    const char* name;
    std::vector<Item> ours;
    std::vector<Item> theirs;
    std::vector<Item> expected;
  };
  // An item missing from one side is judged by the base. In the last case 1, 2 and 3 equal their
  // base versions and are absent from theirs, so they go; 7 is not in the base, so it is new here
  // and stays. An edit on our side outweighs both a removal and a different edit on theirs.
  const std::vector<Case> cases{
      {"nothing changed elsewhere", {{1, "a"}, {2, "B"}, {4, "d"}}, base, {{1, "a"}, {2, "B"}, {4, "d"}}},
      {"added elsewhere keeps its place", base, {{1, "a"}, {5, "e"}, {2, "b"}, {3, "c"}},
       {{1, "a"}, {5, "e"}, {2, "b"}, {3, "c"}}},
      {"added elsewhere at the front", base, {{6, "f"}, {1, "a"}, {2, "b"}, {3, "c"}},
       {{6, "f"}, {1, "a"}, {2, "b"}, {3, "c"}}},
      {"removed here stays removed", {{1, "a"}, {3, "c"}}, base, {{1, "a"}, {3, "c"}}},
      {"removed elsewhere and untouched here goes", base, {{1, "a"}, {3, "c"}}, {{1, "a"}, {3, "c"}}},
      {"removed elsewhere but changed here stays", {{1, "a"}, {2, "B"}, {3, "c"}}, {{1, "a"}, {3, "c"}},
       {{1, "a"}, {2, "B"}, {3, "c"}}},
      {"changed elsewhere only takes theirs", base, {{1, "a"}, {2, "x"}, {3, "c"}}, {{1, "a"}, {2, "x"}, {3, "c"}}},
      {"changed on both sides keeps ours", {{1, "a"}, {2, "mine"}, {3, "c"}}, {{1, "a"}, {2, "theirs"}, {3, "c"}},
       {{1, "a"}, {2, "mine"}, {3, "c"}}},
      {"file emptied by a clear elsewhere, new item here", {{1, "a"}, {2, "b"}, {3, "c"}, {7, "g"}}, {},
       {{7, "g"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merge(base, c.ours, c.theirs), c.expected);
  }
}
