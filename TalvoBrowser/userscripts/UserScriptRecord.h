#pragma once
// One installed userscript, the text rules that decide where it runs, and the
// reading of the metadata block at the top of a script's text.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Date.h"
#include "foundation/JsonCoding.h"
#include "foundation/URL.h"

enum class UserScriptRunAt { documentStart, documentEnd, documentIdle };

std::string_view toRaw(UserScriptRunAt runAt);
// Exact text only: "document-start", "document-end", "document-idle".
std::optional<UserScriptRunAt> userScriptRunAtFromRaw(std::string_view raw);

// The parsed block: keys as written (case kept) with their values in line order.
using UserScriptMetadata = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct UserScriptRecord {
  std::string id;
  std::string name;
  // The namespace the script declares ("namespace" in the stored form).
  std::optional<std::string> scriptNamespace;
  std::string description;
  std::string version = "1.0.0";
  std::string author;
  // Where it came from: a "script.source.*" key, or the host it was fetched from.
  std::string source;
  std::string code;
  std::vector<std::string> matchRules;
  std::vector<std::string> excludeRules;
  std::vector<std::string> grants;
  UserScriptRunAt runAt = UserScriptRunAt::documentEnd;
  std::optional<foundation::URL> homepageURL;
  std::optional<foundation::URL> updateURL;
  bool isEnabled = false;
  foundation::Date updatedAt;

  bool operator==(const UserScriptRecord&) const = default;

  // The namespace of scripts that name none: the program's own script page.
  static constexpr const char* defaultNamespace = "https://talvobrowser.internal/userscripts";
  // 1 January of year 1, the date of the built-in scripts.
  static foundation::Date distantPast();

  // --- Building from text ---------------------------------------------------
  // None only when the text is empty after trimming. `replacing` lends its
  // identity, switch and the values the text leaves out; `fetchedFrom` is the
  // address the text was downloaded from.
  static std::optional<UserScriptRecord> fromSource(std::string_view text, std::string origin,
                                                    const UserScriptRecord* replacing = nullptr,
                                                    const std::optional<foundation::URL>& fetchedFrom = std::nullopt);
  static UserScriptMetadata metadataBlock(std::string_view text);
  static std::optional<std::pair<std::string, std::string>> parseMetadataLine(std::string_view line);
  // Keys compare without letter case.
  static std::optional<std::string> metadataValue(std::string_view key, const UserScriptMetadata& metadata);
  static std::vector<std::string> metadataValues(const std::vector<std::string_view>& keys,
                                                 const UserScriptMetadata& metadata);
  // A block with a non-empty "name" within the first 80 lines.
  static bool hasMetadataBlock(std::string_view text);
  // MD5 of "namespace::name" laid out as a version-3 UUID, lower case.
  static std::string makeID(std::string_view scriptNamespace, std::string_view name);
  std::string effectiveNamespace() const;
  // The description looked up as a text key; "UserScript" when empty.
  std::string displayDescription() const;

  // --- Sites ------------------------------------------------------------------
  static std::optional<std::string> normalizedDomain(std::string_view domain);
  // The one host a rule is limited to, lower case, without a leading "*.".
  static std::optional<std::string> matchPatternHost(std::string_view rule);
  bool isConfined(std::string_view toDomain) const;

  // --- Page source --------------------------------------------------------------
  // Per-site entries (domain, ids switched on there), longest domain first;
  // the page's host picks the first entry it falls under, else the default.
  using EnabledScopes = std::vector<std::pair<std::string, std::set<std::string>>>;
  std::string wrappedSource(const EnabledScopes& enabledScopes, bool defaultEnabled) const;
  static std::optional<std::string> matchRegex(std::string_view rule);
  static std::string globPattern(std::string_view text);
  static std::string codeWithoutMetadataBlock(std::string_view code);
  // A text, list or map as JSON text for pasting into page code.
  static std::string jsonLiteral(const nlohmann::json& value);
};

// The stored form: one key per field, "namespace", "homepageURL" and
// "updateURL" left out when absent; dates as seconds since 2001.
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const UserScriptRecord& record);
UserScriptRecord jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<UserScriptRecord>);

// Splits at every line-break character; "\r\n" gives an empty line between.
std::vector<std::string_view> userScriptLines(std::string_view text);
