#pragma once
// The rules that make an AI page remix safe and identifiable: acceptable
// patch ids and CSS, the page key of an address, a patch's recipe id and
// content hash, and the user script that replays a kept patch on later
// visits. Pure functions.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/URL.h"
#include "userscripts/UserScriptRecord.h"

struct TalvoAIRemixValidation {
  bool ok = false;
  std::string code;
  std::string message; // English, for the model

  bool operator==(const TalvoAIRemixValidation&) const = default;
};

struct TalvoAIRemixPolicy {
  static constexpr const char* patchIDPattern = "^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$";
  static constexpr std::size_t maximumCSSBytes = 20'000;
  static constexpr std::size_t maximumMetadataCharacters = 200;
  static constexpr const char* recipePrefix = "air-";
  static constexpr const char* scriptSource = "talvo-ai-remix";
  static constexpr const char* scriptVersion = "1.0.0";

  static TalvoAIRemixValidation validate(std::string_view patchID, std::string_view css);
  static bool isValidPatchID(std::string_view patchID);
  static std::string contentHash(std::string_view css);
  // scheme://host[:port]path, without query and fragment; http(s) with a host only.
  static std::optional<std::string> pageKey(const foundation::URL& url);
  static std::optional<std::string> recipeID(const foundation::URL& pageURL, std::string_view patchID);
  static std::optional<UserScriptRecord> userScriptRecord(const foundation::URL& pageURL, std::string_view patchID,
                                                          std::string_view css);

  static bool containsDisallowedControlCharacter(std::string_view css);
  // Control and format characters and line feeds become spaces; trimmed; cut to 200 characters.
  static std::string metadataValue(std::string_view text);
};
