#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "language/AppLanguage.h"
#include "language/StringTables.h"

namespace {
namespace fs = std::filesystem;

fs::path sourceRoot() {
  const char* root = g_getenv("TALVO_SOURCE_DIR");
  return root ? fs::path(root) : fs::path();
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every key that code marks: l10nKey("k"), AppLanguage::localized("k", ...),
// AppLanguage::localizedIn(tag, "k", ...). Returns key → first file using it.
std::map<std::string, std::string> keysUsedInCode(const fs::path& folder) {
  std::map<std::string, std::string> keys;
  GRegex* pattern = g_regex_new(
      R"re((?:\bl10nKey\(\s*|\bAppLanguage::localized\(\s*|\bAppLanguage::localizedIn\([^,()]*,\s*)"([^"\\]+)")re",
      G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    const std::string text = readFile(entry.path());
    GMatchInfo* match = nullptr;
    g_regex_match(pattern, text.c_str(), GRegexMatchFlags(0), &match);
    while (g_match_info_matches(match)) {
      gchar* key = g_match_info_fetch(match, 1);
      if (std::string_view(key) != "...") keys.emplace(key, fs::relative(entry.path(), folder).string());
      g_free(key);
      g_match_info_next(match, nullptr);
    }
    g_match_info_free(match);
  }
  g_regex_unref(pattern);
  return keys;
}

TEST(StringTables, EveryKeyUsedInCodeHasAnEnglishText) {
  const fs::path root = sourceRoot();
  ASSERT_FALSE(root.empty()) << "TALVO_SOURCE_DIR is not set";
  const auto keys = keysUsedInCode(root / "TalvoBrowser");
  for (const auto& [key, file] : keys) {
    EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << "\"" << key << "\" (used in " << file << ") has no English text";
  }
}

TEST(StringTables, FilesAreFlatTablesOfKnownLanguagesWithoutConflicts) {
  std::set<std::string> tags;
  for (const auto& choice : AppLanguage::choices()) tags.insert(choice.tag);

  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> seen; // (tag,key) → (area,text)
  for (const auto& file : stringtables::files()) {
    const std::string name = file.tag + "/" + file.area + ".json";
    EXPECT_TRUE(tags.contains(file.tag)) << name << ": folder is not one of the app languages";
    ASSERT_TRUE(file.entries.has_value()) << name << ": not a flat JSON object of strings";
    for (const auto& [key, text] : *file.entries) {
      auto [at, inserted] = seen.emplace(std::pair{file.tag, key}, std::pair{file.area, text});
      if (!inserted) {
        EXPECT_EQ(at->second.second, text) << "\"" << key << "\" differs between " << file.tag << "/"
                                           << at->second.first << ".json and " << name;
      }
      if (file.tag != "en") {
        EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << name << ": \"" << key << "\" has no English text";
      }
    }
  }
  EXPECT_TRUE(std::find(stringtables::languages().begin(), stringtables::languages().end(), "en") !=
              stringtables::languages().end());
}

// Simplified Chinese is the second complete language: a text added in English
// alone would show in English inside a Chinese window.
TEST(StringTables, EveryEnglishTextHasASimplifiedChineseText) {
  std::set<std::string> english;
  std::set<std::string> chinese;
  for (const auto& file : stringtables::files()) {
    if (!file.entries) continue;
    auto& keys = file.tag == "en" ? english : chinese;
    if (file.tag != "en" && file.tag != "zh-Hans") continue;
    for (const auto& [key, text] : *file.entries) keys.insert(key);
  }
  for (const auto& key : english) EXPECT_TRUE(chinese.contains(key)) << "\"" << key << "\" has no Chinese text";
}

} // namespace
