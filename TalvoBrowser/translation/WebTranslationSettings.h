#pragma once
// The values of every translation setting: engines, the twelve target
// languages, where a setting applies, the per-site overrides and their stored
// form, and what applies to one page after resolving them.
#include "foundation/URL.h"
#include "nembra/WebPageTranslation.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace runtime {
class UserDefaults;
}

// builtIn and google run the same batch translation; googleInPage is the
// in-place engine, which asks only the web-translate service.
enum class WebTranslationEngine { builtIn, google, googleInPage };

inline constexpr WebTranslationEngine allTranslationEngines[] = {
    WebTranslationEngine::builtIn, WebTranslationEngine::google, WebTranslationEngine::googleInPage};

std::string_view toRaw(WebTranslationEngine engine);
// Exact raw values only ("GoogleInPage" is no engine).
std::optional<WebTranslationEngine> translationEngineFromRaw(std::string_view raw);

struct WebTranslationLanguage {
  std::string code;        // sent to the services and the page
  std::string nativeName;  // the name shown
  std::string chineseName; // in Simplified Chinese

  const std::string& id() const { return code; }
  // The language's name in the app language: the Chinese name for a Chinese
  // app language, else the system's name for it in that language.
  std::string nameIn(std::string_view appLanguageTag) const;
  bool operator==(const WebTranslationLanguage&) const = default;

  static constexpr const char* defaultCode = "zh-CN";
  // The twelve target languages, in the order they are listed.
  static const std::vector<WebTranslationLanguage>& all();
  // The entry with exactly this code; the "zh-CN" entry for any other.
  static const WebTranslationLanguage& named(std::string_view code);
};

// Where a setting made in the translation panel applies.
struct WebTranslationScope {
  struct Domain {
    foundation::URL url;
    bool operator==(const Domain&) const = default;
  };
  struct Page {
    bool operator==(const Page&) const = default;
  };
  struct Global {
    bool operator==(const Global&) const = default;
  };
  std::variant<Global, Domain, Page> value;

  static WebTranslationScope domain(foundation::URL url) { return {Domain{std::move(url)}}; }
  static WebTranslationScope page() { return {Page{}}; }
  static WebTranslationScope global() { return {Global{}}; }
  bool operator==(const WebTranslationScope&) const = default;
};

// One site's override; an absent field leaves the global setting in force.
struct WebTranslationDomainPreferences {
  std::optional<bool> isEnabled;
  std::optional<WebTranslationEngine> engine;
  std::optional<std::string> languageCode;

  bool hasValue() const { return isEnabled || engine || languageCode; }
  bool operator==(const WebTranslationDomainPreferences&) const = default;

  // Site key to override, stored as one JSON object of such objects.
  static constexpr const char* defaultsKey = "talvo.translation.domains.v1";
  // Stored data that could not be read is kept here before a save replaces it.
  static constexpr const char* unreadableBackupKey = "talvo.translation.domains.v1.unreadable";

  // Entries without a value are dropped; data that does not decode as a whole gives an empty map.
  static std::map<std::string, WebTranslationDomainPreferences> loadMap(runtime::UserDefaults& defaults);
  static void saveMap(const std::map<std::string, WebTranslationDomainPreferences>& map,
                      runtime::UserDefaults& defaults);
};

using WebTranslationDomainMap = std::map<std::string, WebTranslationDomainPreferences>;

// The stored JSON text of a map (entries without a value left out).
std::string encodeDomainMap(const WebTranslationDomainMap& map);
// None when the text is not a JSON object of preference objects.
std::optional<WebTranslationDomainMap> decodeDomainMap(std::string_view text);

struct WebTranslationEffectivePreferences {
  bool isEnabled = false;
  WebTranslationEngine engine = WebTranslationEngine::builtIn;
  WebTranslationLanguage language;
  bool operator==(const WebTranslationEffectivePreferences&) const = default;
};

// The localisation key of a paragraph style's title.
std::string_view titleKey(nembra::WebParagraphTranslationStyle style);
