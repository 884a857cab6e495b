#pragma once
// One search engine: its identity, the "%s" URL template typed searches go
// into, and the look of its logo. The 19 built-ins are fixed; the user adds
// custom ones, stored with the selection in the user defaults.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URL.h"

namespace runtime {
class UserDefaults;
}

struct SearchEngineProfile {
  enum class Source { builtIn, custom };

  static constexpr const char* customEnginesKey = "talvo.search.custom-engines.v1";
  static constexpr const char* selectedEngineKey = "talvo.search.selected-engine.v1";

  std::string id;
  std::string name;
  std::string searchURLTemplate;
  std::optional<foundation::URL> iconURL;
  std::string mark;
  std::uint32_t backgroundRGB = 0;
  std::uint32_t foregroundRGB = 0;
  bool isRound = false;
  Source source = Source::builtIn;

  bool operator==(const SearchEngineProfile&) const = default;

  // The trimmed template when it holds "%s", no white space, and reads as an
  // absolute http(s) URL with a host; nothing otherwise.
  static std::optional<std::string> normalizedTemplate(std::string_view text);
  // Scheme, host and port as written, then "/favicon.ico".
  static std::optional<foundation::URL> iconURLForTemplate(std::string_view templateText);
  static std::optional<SearchEngineProfile> makeCustom(std::string_view name, std::string_view templateText);

  static const std::vector<SearchEngineProfile>& allBuiltIns();
  static const std::vector<std::string>& chinaEngineIDs();
  static bool isChineseForChina(std::string_view localeIdentifier);
  static std::vector<SearchEngineProfile> builtIns(std::string_view localeIdentifier);
  static SearchEngineProfile defaultEngine(std::string_view localeIdentifier);

  // Empty on any failure; keeps only custom entries whose template normalises.
  static std::vector<SearchEngineProfile> loadCustomEngines(const runtime::UserDefaults& defaults);
  static void saveCustomEngines(const std::vector<SearchEngineProfile>& engines, runtime::UserDefaults& defaults);
  static SearchEngineProfile loadSelectedEngine(const std::vector<SearchEngineProfile>& customEngines,
                                                std::string_view localeIdentifier,
                                                const runtime::UserDefaults& defaults);
  static void saveSelectedID(const SearchEngineProfile& engine, runtime::UserDefaults& defaults);

  // The stored JSON array; nothing when any entry is malformed.
  static std::string encodeList(const std::vector<SearchEngineProfile>& engines);
  static std::optional<std::vector<SearchEngineProfile>> decodeList(std::string_view json);
};

std::string_view toRaw(SearchEngineProfile::Source source);
std::optional<SearchEngineProfile::Source> searchEngineSourceFromRaw(std::string_view raw);

// The locale identifier of the process (its messages locale, "en" when unset).
std::string currentSearchLocaleIdentifier();
