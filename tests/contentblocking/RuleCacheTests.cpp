/*
 * Exercises the folder of list files: how an id becomes a file name, and what storing, reading and
 * removing do. Two questions are held apart: hasCachedRules looks at what kind of file is there,
 * while cachedRules also needs valid UTF-8. The tests that touch the disk first create a
 * TempTalvoHome, because the cache folder lies below it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "contentblocking/AdBlockRuleCache.h"
#include "support/TempTalvoHome.h"

namespace {

// A character that is neither letter nor digit becomes one hyphen, with no merging: the six of
// "../../" give "------", and a stray byte that is not UTF-8 gives one as well. No path separator
// survives, so an id cannot lead out of the folder.
TEST(RuleCacheFileName, KeepsLettersAndDigitsOfAnyScriptOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"easylist-china", "easylist-china.txt"},
      {"My List 2", "My-List-2.txt"},
      {"a.b_c", "a-b-c.txt"},
      {"", ".txt"},
      {"news, ads", "news--ads.txt"},
      {"中文列表", "中文列表.txt"},
      {"é٣", "é٣.txt"},
      {"../../etc/passwd", "------etc-passwd.txt"},
      {std::string("a\xff/b"), "a--b.txt"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(AdBlockRuleCache::fileName(id), name) << id;
  EXPECT_EQ(AdBlockRuleCache::fileURL("../x").parent_path(), AdBlockRuleCache::folder());
}

TEST(RuleCache, StoresReadsReplacesAndRemoves) {
  testsupport::TempTalvoHome home;
  EXPECT_FALSE(AdBlockRuleCache::hasCachedRules("easylist"));
  EXPECT_FALSE(AdBlockRuleCache::cachedRules("easylist"));
  AdBlockRuleCache::removeRules("easylist"); // no folder yet: nothing happens

  ASSERT_TRUE(AdBlockRuleCache::storeRules("||a.net^\n", "easylist"));
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "data" / "AdBlockRules"));
  EXPECT_TRUE(AdBlockRuleCache::hasCachedRules("easylist"));
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||广告.net^\n", "easylist"));
  EXPECT_EQ(AdBlockRuleCache::cachedRules("easylist"), "||广告.net^\n");

  AdBlockRuleCache::removeRules("easylist");
  EXPECT_FALSE(AdBlockRuleCache::hasCachedRules("easylist"));
}

TEST(RuleCache, InvalidUtf8ReadsAsAbsent) {
  testsupport::TempTalvoHome home;
  ASSERT_TRUE(AdBlockRuleCache::storeRules("ok", "latin1"));
  // storeRules has already made the folder, so the stream can replace the file directly. 0xE9
  // opens a three-byte sequence, and the space after it breaks that sequence.
  std::ofstream(AdBlockRuleCache::fileURL("latin1"), std::ios::binary) << "caf\xe9 ||a.net^";
  EXPECT_TRUE(AdBlockRuleCache::hasCachedRules("latin1"));
  EXPECT_FALSE(AdBlockRuleCache::cachedRules("latin1"));
}

TEST(RuleCache, ListsWithNulCharactersReadBackByteExact) {
  testsupport::TempTalvoHome home;
  using namespace std::string_literals;
  // The s suffix keeps the bytes after a NUL, which a plain literal would lose on conversion to a
  // string.
  for (const auto& text : {"||a.net^\n\0\n##.ad\n"s, "\0"s, "\0\0||中.net^\0"s, "a\0\xe4\xb8\xad\0\n"s}) {
    ASSERT_TRUE(AdBlockRuleCache::storeRules(text, "nul"));
    EXPECT_EQ(AdBlockRuleCache::cachedRules("nul"), text);
  }
  // NUL does not hide a broken sequence after it.
  for (const auto& broken : {"a\0caf\xe9"s, "\0\xe4\xb8"s, "\xe4\0\xb8\xad"s}) {
    ASSERT_TRUE(AdBlockRuleCache::storeRules(broken, "nul"));
    // Storing accepts the bytes as they are; reading is where the broken text is refused.
    EXPECT_FALSE(AdBlockRuleCache::cachedRules("nul"));
  }
}

TEST(RuleCache, StoreReportsAFolderInTheWay) {
  testsupport::TempTalvoHome home;
  std::filesystem::create_directories(home.path() / "data");
  std::ofstream(home.path() / "data" / "AdBlockRules") << "not a folder";
  EXPECT_FALSE(AdBlockRuleCache::storeRules("||a.net^", "easylist"));
}

TEST(RuleCache, OnlyARegularFileIsACachedList) {
  testsupport::TempTalvoHome home;
  std::filesystem::create_directories(AdBlockRuleCache::folder());
  // Opening a pipe for reading normally blocks until a writer comes, so a cache that opened the
  // file before checking its type would hang here.
  ASSERT_EQ(mkfifo(AdBlockRuleCache::fileURL("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(AdBlockRuleCache::hasCachedRules("fifo"));
  EXPECT_FALSE(AdBlockRuleCache::cachedRules("fifo"));
  std::filesystem::create_directory(AdBlockRuleCache::fileURL("folder"));
  EXPECT_FALSE(AdBlockRuleCache::hasCachedRules("folder"));
  std::filesystem::create_symlink(home.path() / "nowhere", AdBlockRuleCache::fileURL("dangling"));
  EXPECT_FALSE(AdBlockRuleCache::hasCachedRules("dangling"));
  // A link to a list is the list.
  std::ofstream(home.path() / "list.txt") << "||a.net^\n";
  std::filesystem::create_symlink(home.path() / "list.txt", AdBlockRuleCache::fileURL("linked"));
  EXPECT_TRUE(AdBlockRuleCache::hasCachedRules("linked"));
}

} // namespace
