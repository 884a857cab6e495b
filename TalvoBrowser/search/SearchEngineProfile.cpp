/*
 * Keeps the table of built-in search engines, builds the user's own ones, and stores the custom
 * list as JSON and the chosen engine as an id in UserDefaults. Templates are judged in one place,
 * normalizedTemplate, which creating an engine, deriving its icon and loading saved engines all
 * rely on. The locale decides which built-ins are offered and which one is the default. The list
 * and the selection are saved by separate calls, and loading the selection needs the custom
 * engines to be loaded first.
 */
#include "search/SearchEngineProfile.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"
#include "foundation/UUID.h"
#include "language/LocaleIdentifier.h"
#include "runtime/UserDefaults.h"

namespace {

// Stands in for "%s" while the template is checked: the strict parser would
// take "%s" for a broken percent escape.
constexpr std::string_view queryToken = "TALVOSEARCHTERMS";

// Replaces every "%s" and leaves other escapes for the parser to judge: "q=%s&l=%20" becomes
// "q=TALVOSEARCHTERMS&l=%20". Near the end substr returns fewer than two characters, so a trailing
// "%" is simply copied.
std::string withToken(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "%s") {
      result += queryToken;
      i += 2;
    } else {
      result += text[i++];
    }
  }
  return result;
}

// Counts characters as a reader sees them, not bytes or code points, so a letter with a combining
// accent is not cut apart. A text with fewer than count characters comes back whole, as does one
// for which ICU offers no iterator.
std::string firstGraphemes(std::string_view text, int count) {
  const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return std::string(text);
  it->setText(unicode);
  int32_t end = it->first();
  for (int i = 0; i < count; ++i) {
    const int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    // end is the last boundary reached, so running out of text early keeps everything up to that
    // point.
    end = next;
  }
  std::string result;
  unicode.tempSubString(0, end).toUTF8String(result);
  return result;
}

SearchEngineProfile builtIn(const char* id, const char* name, const char* templateText, const char* mark,
                            std::uint32_t background, std::uint32_t foreground, bool round) {
  SearchEngineProfile profile;
  profile.id = id;
  profile.name = name;
  profile.searchURLTemplate = templateText;
  profile.iconURL = SearchEngineProfile::iconURLForTemplate(templateText);
  profile.mark = mark;
  profile.backgroundRGB = background;
  profile.foregroundRGB = foreground;
  profile.isRound = round;
  profile.source = SearchEngineProfile::Source::builtIn;
  return profile;
}

// The keys and value types here are the stored format and have to agree with decodeProfile, or
// saved engines no longer load.
nlohmann::json encodeProfile(const SearchEngineProfile& p) {
  nlohmann::json j = nlohmann::json::object();
  j["id"] = p.id;
  j["name"] = p.name;
  j["searchURLTemplate"] = p.searchURLTemplate;
  // Left out when there is no icon; the decoder takes a missing key or null to mean the same.
  if (p.iconURL) j["iconURL"] = p.iconURL->string();
  j["mark"] = p.mark;
  j["backgroundRGB"] = p.backgroundRGB;
  j["foregroundRGB"] = p.foregroundRGB;
  j["isRound"] = p.isRound;
  // Stored as a word and not as the enum's number, so reordering the enum does not change the
  // meaning of saved data.
  j["source"] = std::string(toRaw(p.source));
  return j;
}

// Accepts whole numbers that fit in 32 bits: 4294967295 passes, while 4294967296, -1 and 1.5 give
// nullopt. The range is checked before the cast, which would otherwise silently wrap a large
// value.
std::optional<std::uint32_t> colour(const nlohmann::json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  // The JSON library keeps negative numbers read from text as signed, so they arrive here and are
  // refused.
  const auto v = value.get<std::int64_t>();
  if (v < 0 || v > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// Strict about the fields it knows: one that is missing, of the wrong type or out of range rejects
// the whole profile, with iconURL alone being optional. Unknown keys are ignored.
std::optional<SearchEngineProfile> decodeProfile(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  // Presence is tested before the lookup because operator[] on a const JSON object must not be
  // used with a missing key.
  for (const char* key : {"id", "name", "searchURLTemplate", "mark", "source"})
    if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  if (!j.contains("isRound") || !j["isRound"].is_boolean()) return std::nullopt;
  if (!j.contains("backgroundRGB") || !j.contains("foregroundRGB")) return std::nullopt;
  SearchEngineProfile p;
  p.id = j["id"].get<std::string>();
  p.name = j["name"].get<std::string>();
  p.searchURLTemplate = j["searchURLTemplate"].get<std::string>();
  p.mark = j["mark"].get<std::string>();
  const auto background = colour(j["backgroundRGB"]);
  const auto foreground = colour(j["foregroundRGB"]);
  const auto source = searchEngineSourceFromRaw(j["source"].get<std::string>());
  if (!background || !foreground || !source) return std::nullopt;
  p.backgroundRGB = *background;
  p.foregroundRGB = *foreground;
  p.isRound = j["isRound"].get<bool>();
  p.source = *source;
  // No icon is fine, but an icon that is present and is not a string or does not parse rejects the
  // profile.
  if (j.contains("iconURL") && !j["iconURL"].is_null()) {
    if (!j["iconURL"].is_string()) return std::nullopt;
    p.iconURL = foundation::URL::parse(j["iconURL"].get<std::string>());
    if (!p.iconURL) return std::nullopt;
  }
  return p;
}

} // namespace

std::string_view toRaw(SearchEngineProfile::Source source) {
  return source == SearchEngineProfile::Source::builtIn ? "builtIn" : "custom";
}

// The match is exact, including case; another word gives nullopt, and decodeProfile then refuses
// the entry.
std::optional<SearchEngineProfile::Source> searchEngineSourceFromRaw(std::string_view raw) {
  if (raw == "builtIn") return SearchEngineProfile::Source::builtIn;
  if (raw == "custom") return SearchEngineProfile::Source::custom;
  return std::nullopt;
}

std::string currentSearchLocaleIdentifier() {
  const auto identifier = currentLocaleIdentifier(LocaleEnvironment::current());
  // Falls back to English so that callers get a non-empty identifier.
  return identifier.empty() ? "en" : identifier;
}

// Returns the trimmed template with "%s" still in it; the token version exists just for the check.
// A template must contain "%s", have no white space inside, use http or https and name a host. The
// scheme is lowercased for the comparison only, so "HTTPS" is accepted and returned as typed.
std::optional<std::string> SearchEngineProfile::normalizedTemplate(std::string_view text) {
  const auto trimmed = ostrel::text::trimmingWhiteSpace(text);
  if (trimmed.find("%s") == std::string_view::npos) return std::nullopt;
  if (ostrel::text::containsWhiteSpace(trimmed)) return std::nullopt;
  const auto components = foundation::URLComponents::parse(withToken(trimmed));
  if (!components || !components->scheme) return std::nullopt;
  const auto scheme = foundation::asciiLowercased(*components->scheme);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!components->percentEncodedHost || components->percentEncodedHost->empty()) return std::nullopt;
  return std::string(trimmed);
}

// Keeps the scheme, host and port of the template and replaces the rest with "/favicon.ico", so
// path and query do not reach the icon address. Passing normalizedTemplate first is what allows
// the scheme and host to be dereferenced below.
std::optional<foundation::URL> SearchEngineProfile::iconURLForTemplate(std::string_view templateText) {
  const auto normalized = normalizedTemplate(templateText);
  if (!normalized) return std::nullopt;
  const auto components = foundation::URLComponents::parse(withToken(*normalized));
  if (!components) return std::nullopt;
  // The port stays: a site served on its own port has its icon there too.
  const std::string port = components->port ? ":" + std::to_string(*components->port) : "";
  return foundation::URL::parse(*components->scheme + "://" + *components->percentEncodedHost + port + "/favicon.ico");
}

// Gives nullopt for a refused template or for a name that is blank after trimming, so a returned
// profile has both.
std::optional<SearchEngineProfile> SearchEngineProfile::makeCustom(std::string_view name, std::string_view templateText) {
  const auto normalized = normalizedTemplate(templateText);
  if (!normalized) return std::nullopt;
  const auto trimmedName = ostrel::text::trimmingWhiteSpace(name);
  if (trimmedName.empty()) return std::nullopt;
  SearchEngineProfile p;
  // The prefix keeps custom ids apart from the built-in ones, none of which contains a colon. That
  // matters because loadSelectedEngine finds engines by id alone.
  p.id = "custom:" + foundation::UUID().uuidString();
  p.name = std::string(trimmedName);
  p.searchURLTemplate = *normalized;
  p.iconURL = iconURLForTemplate(*normalized);
  // The badge text is the start of the name: "Example" gives "Ex".
  p.mark = firstGraphemes(trimmedName, 2);
  p.backgroundRGB = 0x111318;
  p.foregroundRGB = 0xFFFFFF;
  p.isRound = false;
  p.source = Source::custom;
  return p;
}

// Built on first use and kept for the life of the program, so references into it stay valid. The
// ids are what saveSelectedID stores; changing one makes an earlier choice of that engine fall
// back to the default.
const std::vector<SearchEngineProfile>& SearchEngineProfile::allBuiltIns() {
  static const std::vector<SearchEngineProfile> list = {
      builtIn("aol", "Aol", "https://search.aol.com/aol/search?q=%s", "Aol.", 0x2589F5, 0xFFFFFF, false),
      builtIn("bing", "Bing", "https://www.bing.com/search?q=%s", "b", 0xEFFBFF, 0x1688E8, false),
      builtIn("chatgpt", "ChatGPT Search", "https://chatgpt.com/?q=%s", "\u25CC", 0xFFFFFF, 0x111318, true),
      builtIn("duckduckgo", "DuckDuckGo", "https://duckduckgo.com/?q=%s", "D", 0xDE4B28, 0xFFFFFF, true),
      builtIn("ecosia", "Ecosia", "https://www.ecosia.org/search?q=%s", "E", 0xFFF3E2, 0x5E9B2D, true),
      builtIn("google", "Google", "https://www.google.com/search?q=%s", "G", 0xFFFFFF, 0x4285F4, false),
      builtIn("grok", "Grok", "https://grok.com/?q=%s", "G", 0x000000, 0xFFFFFF, false),
      builtIn("kagi", "Kagi", "https://kagi.com/search?q=%s", "K", 0xFFB52B, 0x152238, false),
      builtIn("perplexity", "Perplexity", "https://www.perplexity.ai/search?q=%s", "P", 0x000000, 0xFFFFFF, false),
      builtIn("qwant", "Qwant", "https://www.qwant.com/?q=%s", "Q", 0x5B3DF5, 0xFFFFFF, false),
      builtIn("searx", "Searx", "https://searx.be/?q=%s", "S", 0x4B5563, 0xFFFFFF, false),
      builtIn("startpage", "Startpage", "https://www.startpage.com/do/search?query=%s", "Q", 0xFFFFFF, 0x3343A4, false),
      builtIn("startpage-de", "Startpage Deutsch",
              "https://www.startpage.com/do/search?lui=deu&language=deutsch&query=%s", "Q", 0xFFFFFF, 0x3343A4, false),
      builtIn("yahoo", "Yahoo", "https://search.yahoo.com/search?p=%s", "y!", 0x6B35F5, 0xFFFFFF, false),
      builtIn("yandex", "Yandex", "https://yandex.com/search/?text=%s", "Y", 0xFFD400, 0x111111, false),
      builtIn("baidu", "\u767E\u5EA6", "https://www.baidu.com/s?wd=%s", "\u767E", 0x2F73FF, 0xFFFFFF, false),
      builtIn("so360", "360\u641C\u7D22", "https://www.so.com/s?q=%s", "360", 0x20B35A, 0xFFFFFF, true),
      builtIn("sogou", "\u641C\u72D7", "https://www.sogou.com/web?query=%s", "\u641C", 0xFF6F2A, 0xFFFFFF, false),
      builtIn("shenma", "\u795E\u9A6C", "https://m.sm.cn/s?q=%s", "\u795E", 0x26B4FF, 0xFFFFFF, false),
  };
  return list;
}

// These must equal ids in the table above; one without a match would just be missing from
// builtIns.
const std::vector<std::string>& SearchEngineProfile::chinaEngineIDs() {
  static const std::vector<std::string> ids = {"baidu", "so360", "sogou", "shenma"};
  return ids;
}

// Underscores become hyphens before parsing, so "zh_CN" and "zh-CN" count alike. Language and
// region must both match, so "zh-TW" gives false.
bool SearchEngineProfile::isChineseForChina(std::string_view localeIdentifier) {
  std::string text(ostrel::text::trimmingWhiteSpace(localeIdentifier));
  for (auto& c : text)
    if (c == '_') c = '-';
  const auto parts = parseLocaleIdentifier(text);
  return parts.language == "zh" && parts.region == "CN";
}

// For Chinese in China the list is narrowed to the four engines named above, in the order of the
// full table; other locales get the table unchanged.
std::vector<SearchEngineProfile> SearchEngineProfile::builtIns(std::string_view localeIdentifier) {
  if (!isChineseForChina(localeIdentifier)) return allBuiltIns();
  std::vector<SearchEngineProfile> result;
  for (const auto& p : allBuiltIns())
    if (std::find(chinaEngineIDs().begin(), chinaEngineIDs().end(), p.id) != chinaEngineIDs().end())
      result.push_back(p);
  return result;
}

SearchEngineProfile SearchEngineProfile::defaultEngine(std::string_view localeIdentifier) {
  const std::string id = isChineseForChina(localeIdentifier) ? "baidu" : "google";
  for (const auto& p : allBuiltIns())
    if (p.id == id) return p;
  // Reached only if the table no longer holds the id chosen above; it lets the function return an
  // engine in that case too.
  return allBuiltIns().front();
}

std::string SearchEngineProfile::encodeList(const std::vector<SearchEngineProfile>& engines) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& e : engines) array.push_back(encodeProfile(e));
  return array.dump();
}

std::optional<std::vector<SearchEngineProfile>> SearchEngineProfile::decodeList(std::string_view json) {
  // With exceptions switched off, malformed text yields a discarded value, which is not an array
  // and so ends in nullopt.
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_array()) return std::nullopt;
  std::vector<SearchEngineProfile> result;
  for (const auto& item : parsed) {
    auto profile = decodeProfile(item);
    // One bad entry rejects the whole list instead of leaving a partial one. An empty array is
    // valid and gives an empty list, not nullopt.
    if (!profile) return std::nullopt;
    result.push_back(std::move(*profile));
  }
  return result;
}

// Missing data and data that cannot be decoded both give an empty list. Decoded entries are then
// checked one by one: those marked as built-in or with a template that normalizedTemplate refuses
// are left out, and the others stay.
std::vector<SearchEngineProfile> SearchEngineProfile::loadCustomEngines(const runtime::UserDefaults& defaults) {
  const auto data = defaults.dataValue(customEnginesKey);
  if (!data) return {};
  const auto list = decodeList(*data);
  if (!list) return {};
  std::vector<SearchEngineProfile> result;
  for (const auto& p : *list)
    if (p.source == Source::custom && normalizedTemplate(p.searchURLTemplate)) result.push_back(p);
  return result;
}

// Replaces the whole stored list, so pass every engine that should remain. Entries are not
// filtered here; that happens on loading.
void SearchEngineProfile::saveCustomEngines(const std::vector<SearchEngineProfile>& engines,
                                            runtime::UserDefaults& defaults) {
  defaults.setData(customEnginesKey, encodeList(engines));
}

// Looks for the stored id among the custom engines, then among the built-ins offered for this
// locale. A stored "google" is therefore not found for "zh-CN", and "baidu" is returned. The
// stored id is left as it was, so the earlier choice applies again once the locale offers it.
SearchEngineProfile SearchEngineProfile::loadSelectedEngine(const std::vector<SearchEngineProfile>& customEngines,
                                                            std::string_view localeIdentifier,
                                                            const runtime::UserDefaults& defaults) {
  const auto stored = defaults.optionalString(selectedEngineKey);
  if (!stored) return defaultEngine(localeIdentifier);
  for (const auto& p : customEngines)
    if (p.id == *stored) return p;
  for (const auto& p : builtIns(localeIdentifier))
    if (p.id == *stored) return p;
  return defaultEngine(localeIdentifier);
}

// Stores the id and nothing else of the engine. A custom engine must also be saved through
// saveCustomEngines, or its id will match nothing on the next load.
void SearchEngineProfile::saveSelectedID(const SearchEngineProfile& engine, runtime::UserDefaults& defaults) {
  defaults.setString(selectedEngineKey, engine.id);
}
