/*
 * Checks the string tables of the languages against the code that uses them, against English and
 * against one another. Several tests merge the tables of each language and compare them key by key
 * with the English one: the same keys, the same placeholders, the needed plural forms, and a
 * different text unless a list allows the same. Others read the source tree found through
 * TALVO_SOURCE_DIR, for the keys written in code and for the raw JSON files. The last test listens
 * to the log while texts are missing.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "language/AppLanguage.h"
#include "language/CountMessage.h"
#include "language/StringTables.h"

#include <nlohmann/json.hpp>

namespace {
namespace fs = std::filesystem;

// An unset variable gives an empty path. A folder name joined to that is relative to the working
// directory.
fs::path sourceRoot() {
  const char* root = g_getenv("TALVO_SOURCE_DIR");
  return root ? fs::path(root) : fs::path();
}

// A file that cannot be opened gives an empty string and no error; the JSON callers then see it as
// text that does not parse.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every key that code marks: l10nKey("k"), AppLanguage::localized("k", ...),
// AppLanguage::localizedIn(tag, "k", ...), localizedCount("k", n), localizedCountIn(tag, "k", n). Returns key → first
// file using it.
std::map<std::string, std::string> keysUsedInCode(const fs::path& folder) {
  std::map<std::string, std::string> keys;
  // Three openings lead to the one captured group: l10nKey, a lookup with the key first, and an
  // "In" lookup whose first argument is skipped. That argument may hold no comma or parenthesis,
  // so a tag passed as a function call is not matched. The key must be a literal without
  // backslashes, and \s* lets it stand on the line after the call.
  GRegex* pattern = g_regex_new(
      R"re((?:\bl10nKey\(\s*|\b(?:AppLanguage::localized|localizedCount)\(\s*|\b(?:AppLanguage::localized|localizedCount)In\([^,()]*,\s*)"([^"\\]+)")re",
      G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    const std::string text = readFile(entry.path());
    GMatchInfo* match = nullptr;
    // The match info refers to `text` without copying it, so the string has to live until the loop
    // is done.
    g_regex_match(pattern, text.c_str(), GRegexMatchFlags(0), &match);
    while (g_match_info_matches(match)) {
      gchar* key = g_match_info_fetch(match, 1);
      // A literal "..." does not count as a key. emplace leaves an entry that is already there, so
      // a key used in several files is reported with the one met first. The map makes its own
      // copy, which is why the fetched string can be freed next.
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
  // With no root the scan would look for a relative folder and throw if there is none, so the test
  // ends here with a clear message.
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
    // Ends the whole test, because the loop below reads the entries and an empty optional has none
    // to read.
    ASSERT_TRUE(file.entries.has_value()) << name << ": not a flat JSON object of strings";
    for (const auto& [key, text] : *file.entries) {
      // When another area of the same language already gave this key, nothing is inserted and `at`
      // points to the earlier entry. The same text twice is accepted. Two different texts are not,
      // since merging the areas keeps just one of them.
      auto [at, inserted] = seen.emplace(std::pair{file.tag, key}, std::pair{file.area, text});
      if (!inserted) {
        EXPECT_EQ(at->second.second, text)
            << "\"" << key << "\" differs between " << file.tag << "/" << at->second.first << ".json and " << name;
      }
      if (file.tag != "en") {
        EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << name << ": \"" << key << "\" has no English text";
      }
    }
  }
  // The other checks compare with English, so it has to be among the languages.
  EXPECT_TRUE(std::find(stringtables::languages().begin(), stringtables::languages().end(), "en") !=
              stringtables::languages().end());
}

// What a translation must keep of its English text: the formatting fields
// (numbered as fmt numbers them, so "{1} {0}" may reorder "{} {}"), literal
// braces, printf-style markers and markup tags. `broken` is set for a lone
// brace or an unterminated field, which fmt would refuse.
struct PlaceholderSignature {
  // Multisets ignore order but keep count, so a translation may move its placeholders but not
  // repeat or drop one: "%s %s" does not equal "%s".
  std::multiset<std::string> fields;   // "0:" "1:.0f" "link"
  std::multiset<std::string> literals; // "{{" "%s" "<b>"
  bool broken = false;

  // `broken` is compared like the sets, so two broken texts could still be equal. Callers
  // therefore also ask that the translation is not broken.
  bool operator==(const PlaceholderSignature&) const = default;
};

// Walks the text once and moves `at` to the end of each piece it takes, so the inside is not read
// again. "{2} : article {0} sur {1}" gives the fields "2:", "0:" and "1:", the same set as
// "Fetching article {} of {}: {}".
PlaceholderSignature placeholderSignature(std::string_view text) {
  PlaceholderSignature signature;
  int nextAutomatic = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '{' || c == '}') {
      // Must come before the search for a field: "{{literal}}" then gives "{{" and "}}" and no
      // field named "literal".
      if (at + 1 < text.size() && text[at + 1] == c) {
        signature.literals.insert(std::string(2, c));
        ++at;
        continue;
      }
      // A "}" that reaches this point closes nothing, so it is given npos and counts as broken. A
      // "{" is broken if no "}" follows or if another "{" comes before it, which also rules out a
      // field nested in a field, such as "{:{}}".
      const auto close = c == '{' ? text.find('}', at) : std::string_view::npos;
      if (close == std::string_view::npos || text.substr(at + 1, close - at - 1).find('{') != std::string_view::npos) {
        signature.broken = true;
        continue;
      }
      const std::string_view field = text.substr(at + 1, close - at - 1);
      const auto colon = field.find(':');
      const std::string_view name = field.substr(0, colon);
      // The colon stays in the format text and another is added when the field is stored, so
      // "{:.0f}" becomes "0::.0f". English and translation are built by the same code, so what
      // matters is that both get the same spelling. Without a colon, the name is the whole field
      // and the format is empty.
      const std::string formatText(colon == std::string_view::npos ? std::string_view() : field.substr(colon));
      if (name.empty()) {
        // Only fields without a name advance the counter: "{} {}" gives 0 and 1, which "{1} {0}"
        // matches.
        signature.fields.insert(std::to_string(nextAutomatic++) + ":" + formatText);
      } else if (std::all_of(name.begin(), name.end(), [](char d) { return g_ascii_isdigit(d); })) {
        signature.fields.insert(std::string(name) + ":" + formatText);
      } else {
        // A named field is kept whole, so a translated name such as "{lien}" does not match
        // "{link}".
        signature.fields.insert(std::string(field));
      }
      // Stops on the closing brace; the step of the loop then moves past it.
      at = close;
    } else if (c == '%' && at + 1 < text.size() &&
               (text[at + 1] == 's' || text[at + 1] == '@' || text[at + 1] == 'd')) {
      signature.literals.insert(std::string(text.substr(at, 2)));
      ++at;
    } else if (c == '<') {
      const auto close = text.find('>', at);
      // A "<" counts as markup only when a letter or slash follows directly and a ">" comes later,
      // so "1 < 2" stays plain text. The tag is stored with its attributes, which a translation
      // therefore has to repeat exactly.
      if (close != std::string_view::npos && close > at + 1 && (g_ascii_isalpha(text[at + 1]) || text[at + 1] == '/')) {
        signature.literals.insert(std::string(text.substr(at, close - at + 1)));
        at = close;
      }
    }
  }
  return signature;
}

struct SignatureCase {
  std::string english;
  std::string translation;
  bool fits;
};

TEST(StringTables, PlaceholderSignatureCatchesBrokenAndChangedPlaceholders) {
  // Rows that do not fit break different rules: "{} pt" loses the format ".0f", "{1} onglets"
  // numbers the only field 1 where English has 0, and "{} {} onglets" adds a second field.
  const std::vector<SignatureCase> cases{
      {"{} of {}", "{} sur {}", true},
      {"Fetching article {} of {}: {}", "{2} : article {0} sur {1}", true},
      {"{:.0f} points", "{:.0f} pt", true},
      {"{:.0f} points", "{} pt", false},
      {"{} tabs", "onglets", false},
      {"{} tabs", "{} {} onglets", false},
      {"{} tabs", "{ onglets", false},
      {"{} tabs", "{} onglets}", false},
      {"{} tabs", "{1} onglets", false},
      {"Replace {link} here", "Remplacez {link} ici", true},
      {"Replace {link} here", "Remplacez {lien} ici", false},
      {"Use %s for terms", "Utilisez %s", true},
      {"Use %s for terms", "Utilisez %d", false},
      {"Press <kbd>Ctrl+V</kbd>", "Appuyez sur <kbd>Ctrl+V</kbd>", true},
      {"Press <kbd>Ctrl+V</kbd>", "Appuyez sur Ctrl+V", false},
      {"A {{literal}} brace", "Une accolade {{literal}}", true},
      {"Rules: 1 < 2", "Règles : 1 < 2", true},
  };
  for (const auto& c : cases) {
    const auto english = placeholderSignature(c.english);
    const auto translated = placeholderSignature(c.translation);
    // The English side has to be whole in each row, so that a row that does not fit does so
    // because of its translation.
    EXPECT_FALSE(english.broken) << c.english;
    EXPECT_EQ(!translated.broken && translated == english, c.fits)
        << "\"" << c.english << "\" → \"" << c.translation << "\"";
  }
}

using MergedTables = std::map<std::string, stringtables::Table>;

// Joins the areas of each language into one table. insert leaves a key that is already there, so
// the first file wins; the test for conflicts reports areas that disagree. Files without entries
// are skipped, as that same test reports them.
MergedTables mergedTables() {
  MergedTables tables;
  for (const auto& file : stringtables::files()) {
    if (!file.entries) continue;
    tables[file.tag].insert(file.entries->begin(), file.entries->end());
  }
  return tables;
}

// Keys whose text may equal the English one: "all" for every language (names,
// bare placeholders, symbols), then one list per language tag.
std::map<std::string, std::set<std::string>> sameAsEnglishLists() {
  const fs::path path = sourceRoot() / "TalvoBrowser/resources/strings/same-as-english.json";
  // The last argument turns exceptions off. Text that does not parse then gives a discarded value,
  // which is not an object and is reported below.
  const auto json = nlohmann::json::parse(readFile(path), nullptr, false);
  std::map<std::string, std::set<std::string>> lists;
  if (!json.is_object()) {
    ADD_FAILURE() << path << " is not a JSON object";
    return lists;
  }
  for (const auto& [tag, keys] : json.items()) {
    if (!keys.is_array()) {
      ADD_FAILURE() << path << ": \"" << tag << "\" is not a list of keys";
      continue;
    }
    for (const auto& key : keys) {
      if (key.is_string()) lists[tag].insert(key.get<std::string>());
    }
  }
  return lists;
}

// Keeps a failure message short: of 20 keys it shows the first 12 and then "… 8 more". An empty
// list gives an empty string.
std::string firstKeys(const std::vector<std::string>& keys) {
  constexpr std::size_t shown = 12;
  std::string list;
  for (std::size_t index = 0; index < keys.size() && index < shown; ++index) list += "\n  \"" + keys[index] + "\"";
  if (keys.size() > shown) list += "\n  … " + std::to_string(keys.size() - shown) + " more";
  return list;
}

// Every language folder present is a complete table: a text added in English
// alone would show in English inside a window in another language.
TEST(StringTables, EveryLanguageHasEveryEnglishKeyAndNoOther) {
  const auto tables = mergedTables();
  ASSERT_TRUE(tables.contains("en"));
  const auto& english = tables.at("en");
  for (const auto& [tag, table] : tables) {
    if (tag == "en") continue;
    // Both directions are collected, because equal table sizes could still hide one missing key
    // and one that English lacks.
    std::vector<std::string> missing;
    std::vector<std::string> unknown;
    for (const auto& [key, text] : english) {
      if (!table.contains(key)) missing.push_back(key);
    }
    for (const auto& [key, text] : table) {
      if (!english.contains(key)) unknown.push_back(key);
    }
    EXPECT_TRUE(missing.empty()) << tag << " lacks " << missing.size() << " keys:" << firstKeys(missing);
    EXPECT_TRUE(unknown.empty()) << tag << " has " << unknown.size() << " keys English lacks:" << firstKeys(unknown);
  }
}

TEST(StringTables, TranslationsKeepThePlaceholdersAndMarkupOfEnglish) {
  const auto tables = mergedTables();
  const auto& english = tables.at("en");
  for (const auto& [key, text] : english) {
    // A plural message has braces inside braces, which the signature would call broken. The next
    // test checks those messages.
    if (countmessage::isCountMessage(text)) continue;
    EXPECT_FALSE(placeholderSignature(text).broken) << "en: \"" << key << "\" has a broken placeholder: " << text;
  }
  for (const auto& [tag, table] : tables) {
    if (tag == "en") continue;
    for (const auto& [key, text] : table) {
      auto source = english.find(key);
      // A key that English lacks has nothing to be compared with here; the completeness test
      // reports it.
      if (source == english.end() || countmessage::isCountMessage(source->second)) continue;
      const auto translated = placeholderSignature(text);
      EXPECT_TRUE(!translated.broken && translated == placeholderSignature(source->second))
          << tag << ": \"" << key << "\" does not keep the placeholders of \"" << source->second << "\": \"" << text
          << "\"";
    }
  }
}

// A count text is a plural message in every language, with a branch for each
// plural category of that language's rules (Russian one/few/many/other), and it
// formats every count.
TEST(StringTables, CountTextsHaveEveryPluralFormOfTheirLanguage) {
  const auto tables = mergedTables();
  const auto& english = tables.at("en");
  // Together the samples reach the six Arabic forms: 0 zero, 1 one, 2 two, 5 few, 11 many and 101
  // other.
  const std::int64_t samples[] = {0, 1, 2, 5, 11, 21, 101, 1000000};
  for (const auto& [tag, table] : tables) {
    const auto needed = countmessage::categories(tag);
    // With an empty list the loop over the needed forms would pass without checking a single one.
    ASSERT_FALSE(needed.empty()) << tag;
    for (const auto& [key, source] : english) {
      if (!countmessage::isCountMessage(source)) continue;
      auto found = table.find(key);
      // A missing key is left to the completeness test, so that it is not reported twice.
      if (found == table.end()) continue;
      const std::string& text = found->second;
      ASSERT_TRUE(countmessage::isCountMessage(text)) << tag << ": \"" << key << "\" is not a count message: " << text;
      const auto selectors = countmessage::selectors(text);
      for (const auto& category : needed) {
        EXPECT_TRUE(std::find(selectors.begin(), selectors.end(), category) != selectors.end())
            << tag << ": \"" << key << "\" has no \"" << category << "\" form: " << text;
      }
      for (const auto& selector : selectors) {
        // Exact selectors such as "=0" are allowed in each language. Any other selector has to be
        // a category the language's rules can give, since a branch outside them would not be
        // chosen for any count.
        EXPECT_TRUE(selector.starts_with("=") || std::find(needed.begin(), needed.end(), selector) != needed.end())
            << tag << ": \"" << key << "\" has a \"" << selector << "\" form its language does not use";
      }
      for (const auto count : samples) {
        EXPECT_TRUE(countmessage::format(text, tag, count).has_value()) << tag << ": \"" << key << "\" with " << count;
      }
    }
  }
}

TEST(StringTables, TranslationsDifferFromEnglishUnlessListedAsTheSame) {
  const auto tables = mergedTables();
  const auto& english = tables.at("en");
  const auto lists = sameAsEnglishLists();
  // Looks in the list for all languages first and then in the one for this tag. A tag without a
  // list has no exceptions of its own.
  const auto listed = [&lists](const std::string& tag, const std::string& key) {
    for (const auto& list : {std::string("all"), tag}) {
      if (auto found = lists.find(list); found != lists.end() && found->second.contains(key)) return true;
    }
    return false;
  };
  // Keeps the lists in step with English: a key renamed or removed there has to be changed here
  // too.
  for (const auto& [list, keys] : lists) {
    for (const auto& key : keys)
      EXPECT_TRUE(english.contains(key)) << "same-as-english.json, " << list << ": \"" << key
                                         << "\" is not an English key";
  }
  for (const auto& [tag, table] : tables) {
    if (tag == "en") continue;
    std::vector<std::string> untranslated;
    for (const auto& [key, text] : table) {
      auto source = english.find(key);
      if (source != english.end() && source->second == text && !listed(tag, key)) untranslated.push_back(key);
    }
    EXPECT_TRUE(untranslated.empty()) << tag << " leaves " << untranslated.size()
                                      << " texts in English (translate them, or list them in same-as-english.json):"
                                      << firstKeys(untranslated);
  }
}

// The source folders themselves: a file that is not valid JSON never reaches
// the compiled tables' checks above.
TEST(StringTables, SourceFilesAreValidJSONObjectsOfStrings) {
  const fs::path folder = sourceRoot() / "TalvoBrowser/resources/strings";
  // The directory iterator throws on a folder that does not exist, so this ends the test first and
  // names the path.
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const auto json = nlohmann::json::parse(readFile(entry.path()), nullptr, false);
    EXPECT_TRUE(json.is_object()) << fs::relative(entry.path(), folder) << " is not a JSON object";
  }
}

// Collects what the "Talvo-Language" log domain writes while the object lives. The handler holds
// this object's address, so the object must stay where it is until it is destroyed. The destructor
// removes the handler in its body, before `messages` goes away.
struct LogCapture {
  std::vector<std::string> messages;
  guint handler = 0;

  LogCapture() {
    // GLib takes a plain function pointer, so the lambda captures nothing and gets the object back
    // through the last argument.
    handler = g_log_set_handler(
        "Talvo-Language", GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
          static_cast<LogCapture*>(self)->messages.emplace_back(message);
        },
        this);
  }
  ~LogCapture() { g_log_remove_handler("Talvo-Language", handler); }
};

TEST(StringTables, AMissingTextShowsEnglishAndIsLoggedOnce) {
  // Must exist before the first lookup. A text is logged only the first time it is missing, so the
  // test relies on nothing in this process having asked for these two Swedish texts earlier.
  LogCapture log;
  EXPECT_EQ(AppLanguage::localizedIn("sv", "common.close"), "Close");
  EXPECT_EQ(AppLanguage::localizedIn("sv", "common.close"), "Close");
  EXPECT_EQ(AppLanguage::localizedIn("sv", "boldFont.value", 700), "Weight 700");
  EXPECT_EQ(AppLanguage::localizedIn("sv", "boldFont.value", 700), "Weight 700");
  // Four lookups leave two messages, one for each key. The assertion also protects the two indexed
  // reads that follow.
  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_NE(log.messages[0].find("common.close"), std::string::npos) << log.messages[0];
  EXPECT_NE(log.messages[1].find("boldFont.value"), std::string::npos) << log.messages[1];
}

} // namespace
