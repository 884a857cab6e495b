/*
 * Judges CSS patches and turns an accepted one into a user script that puts the style back when a
 * matching page loads. validate() is the gate, and userScriptRecord() runs it again before
 * building anything. From there the page URL gives the match rule and, with the patch id, a stable
 * recipe id; recipe id, patch id and CSS are then quoted as literals and pasted into a fixed
 * script body.
 */
#include "ai/agent/TalvoAIRemixPolicy.h"

#include <glib.h>

#include <array>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/agent/TalvoAgentRegex.h"
#include "ai/agent/TalvoAgentText.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "nembra/WebAIRemix.h"

namespace {

const talvoagent::Regex& patchIDExpression() {
  static const talvoagent::Regex expression(TalvoAIRemixPolicy::patchIDPattern, false);
  return expression;
}

const std::vector<talvoagent::Regex>& blockedExpressions() {
  static const std::vector<talvoagent::Regex> expressions = [] {
    // Searched for anywhere in the text, so a hit inside a CSS comment or string refuses the patch
    // too. Backslashes are banned outright because a CSS parser reads \75rl( as url(, which the
    // second pattern would not see.
    constexpr const char* patterns[] = {
        R"(@import\b)",
        R"(url\s*\()",
        R"(expression\s*\()",
        R"((?:javascript|vbscript|data)\s*:)",
        R"((?:-moz-binding|behavior)\s*:)",
        R"(</?style\b)",
        R"(@charset\b)",
        // Escapes spell any of the above in hex, and image-set() takes quoted URLs.
        R"(\\)",
        R"(image-set\s*\()",
    };
    std::vector<talvoagent::Regex> list;
    for (const auto* pattern : patterns) {
      talvoagent::Regex expression(pattern, true);
      if (expression.isValid()) list.push_back(std::move(expression));
    }
    return list;
  }();
  return expressions;
}

TalvoAIRemixValidation failure(const char* code, std::string message) { return {false, code, std::move(message)}; }

// A double-quoted JSON string literal, usable as JavaScript.
std::optional<std::string> scriptLiteral(std::string_view text) {
  // dump() throws on invalid UTF-8, so such text is turned away first.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  // For a"b the array is ["a\"b"]; dropping its first and last character leaves the quoted,
  // escaped string.
  const std::string array = nlohmann::json::array({std::string(text)}).dump();
  if (array.size() < 2) return std::nullopt;
  return array.substr(1, array.size() - 2);
}

std::string metadataLine(std::string_view key, std::string_view value) {
  // Pads so that values line up: "// @name" has 8 characters and gets 9 spaces, "// @description"
  // has 15 and gets 2. A key of 13 characters or more would get none and run into its value.
  constexpr std::size_t valueColumn = 17;
  std::string line = "// @" + std::string(key);
  if (line.size() < valueColumn) line.append(valueColumn - line.size(), ' ');
  return line + std::string(value);
}

// The arguments are pasted in as they are, so each must already be a literal from scriptLiteral().
// In the page, apply() keeps one style element per patch id and runs again when the DOM changes,
// which restores a removed style. It writes textContent only when it differs, because a write is
// itself a child-list change and would wake the observer without end. A second run of the same
// recipe disconnects the earlier observer.
std::string replayBody(const std::string& recipe, const std::string& patch, const std::string& css) {
  return "(() => {\n"
         "  'use strict';\n"
         "  const recipeID = " + recipe + ";\n"
         "  const patchID = " + patch + ";\n"
         "  const css = " + css + ";\n"
         "  const patches = window.__talvoAiCssPatches || (window.__talvoAiCssPatches = Object.create(null));\n"
         "  patches[patchID] = css;\n"
         "  const apply = () => {\n"
         "    const root = document.head || document.documentElement;\n"
         "    if (!root) return;\n"
         "    const matching = Array.from(document.querySelectorAll('style[data-ai-patch-id]'))\n"
         "      .filter((element) => element.getAttribute('data-ai-patch-id') === patchID);\n"
         "    let style = matching.shift();\n"
         "    for (const extra of matching) extra.remove();\n"
         "    if (!style) {\n"
         "      style = document.createElement('style');\n"
         "      style.type = 'text/css';\n"
         "      style.setAttribute('data-ai-patch-id', patchID);\n"
         "      style.setAttribute('data-talvo-ai-recipe-id', recipeID);\n"
         "      root.appendChild(style);\n"
         "    }\n"
         "    if (style.textContent !== css) style.textContent = css;\n"
         "  };\n"
         "  apply();\n"
         "  if (!document.documentElement || typeof MutationObserver === 'undefined') return;\n"
         "  const observers = window.__talvoAiRecipeObservers || (window.__talvoAiRecipeObservers = Object.create(null));\n"
         "  if (observers[recipeID]) observers[recipeID].disconnect();\n"
         "  const observer = new MutationObserver(apply);\n"
         "  observer.observe(document.documentElement, { childList: true, subtree: true });\n"
         "  observers[recipeID] = observer;\n"
         "})();";
}

} // namespace

bool TalvoAIRemixPolicy::isValidPatchID(std::string_view patchID) { return patchIDExpression().matchesWhole(patchID); }

bool TalvoAIRemixPolicy::containsDisallowedControlCharacter(std::string_view css) {
  for (const char c : css) {
    // Without the cast, a signed char makes bytes from 0x80 up negative, and the first comparison
    // would refuse all non-ASCII text.
    const auto byte = static_cast<unsigned char>(c);
    // Tab, line feed and carriage return (0x09, 0x0A, 0x0D) are the only bytes below 0x20 that
    // pass.
    if (byte <= 0x08 || byte == 0x0B || byte == 0x0C || (byte >= 0x0E && byte <= 0x1F)) return true;
  }
  return false;
}

// The first failed check decides the code returned. Size is checked before the expressions run, so
// they search a bounded text.
TalvoAIRemixValidation TalvoAIRemixPolicy::validate(std::string_view patchID, std::string_view css) {
  if (!isValidPatchID(patchID))
    return failure("INVALID_PATCH_ID", "patch_id must be 1-64 safe ASCII characters");
  if (ostrel::text::trimmingWhiteSpace(css).empty()) return failure("EMPTY_CSS", "css must not be blank");
  if (css.size() > maximumCSSBytes)
    return failure("CSS_TOO_LARGE", "css exceeds " + std::to_string(maximumCSSBytes) + " UTF-8 bytes");
  // Text that is not UTF-8 cannot be searched for blocked constructs: it is refused with the characters.
  if (containsDisallowedControlCharacter(css) || !g_utf8_validate(css.data(), static_cast<gssize>(css.size()), nullptr))
    return failure("CSS_CONTROL_CHARACTER", "css contains a disallowed control character");
  for (const auto& expression : blockedExpressions())
    if (expression.search(css)) return failure("UNSAFE_CSS", "css contains a blocked construct");
  return {true, "OK", "css accepted"};
}

std::string TalvoAIRemixPolicy::contentHash(std::string_view css) { return talvoagent::sha256Text(css); }

std::optional<std::string> TalvoAIRemixPolicy::pageKey(const foundation::URL& url) { return nembra::aiRemixPageKey(url); }

// Hashes the page key and patch id but not the CSS, so a changed version of a patch keeps its id.
// Without a page key there is no id.
std::optional<std::string> TalvoAIRemixPolicy::recipeID(const foundation::URL& pageURL, std::string_view patchID) {
  const auto key = pageKey(pageURL);
  if (!key) return std::nullopt;
  const std::string input = *key + "::" + std::string(patchID);
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(input.data()), static_cast<gssize>(input.size()));
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  // 12 of the 32 digest bytes are kept, giving 24 hex digits after the prefix.
  constexpr std::size_t recipeBytes = 12;
  return std::string(recipePrefix) + talvoagent::lowercaseHex(digest.data(), recipeBytes);
}

// Keeps a value on its own header line: a line break in it would otherwise start a new line that
// could pass for another @match or @grant. Trimming comes before the cut, so outer spaces do not
// use up the character limit.
std::string TalvoAIRemixPolicy::metadataValue(std::string_view text) {
  std::string cleaned;
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  while (cursor < end) {
    const gunichar character = g_utf8_get_char_validated(cursor, end - cursor);
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
      cleaned += ' ';
      ++cursor;
      continue;
    }
    const char* next = g_utf8_next_char(cursor);
    const auto type = g_unichar_type(character);
    if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || character == '\n') {
      cleaned += ' ';
    } else {
      cleaned.append(cursor, next);
    }
    cursor = next;
  }
  return talvoagent::firstCharacters(ostrel::text::trimmingWhiteSpace(cleaned), maximumMetadataCharacters);
}

std::optional<UserScriptRecord> TalvoAIRemixPolicy::userScriptRecord(const foundation::URL& pageURL,
                                                                     std::string_view patchID, std::string_view css) {
  if (!validate(patchID, css).ok) return std::nullopt;
  const auto host = pageURL.lowercasedHost();
  if (!host || host->empty()) return std::nullopt;
  const auto recipe = recipeID(pageURL, patchID);
  if (!recipe) return std::nullopt;
  const auto cssLiteral = scriptLiteral(css), patchLiteral = scriptLiteral(patchID), recipeLiteral = scriptLiteral(*recipe);
  if (!cssLiteral || !patchLiteral || !recipeLiteral) return std::nullopt;

  std::string match = "*://" + *host;
  if (const auto port = pageURL.port()) match += ":" + std::to_string(*port);
  match += "/*";
  const std::string name = AppLanguage::localized("ai.remix.scriptName {} {}", *host, std::string(patchID));
  const std::string description = AppLanguage::localized("ai.remix.scriptDescription");
  const std::string author = AppLanguage::localized("ai.remix.author");
  // The recipe id at the end makes the namespace differ per recipe. The fixed host is used when
  // the default namespace does not parse or has no host.
  const std::string scriptNamespace =
      foundation::URL::parse(UserScriptRecord::defaultNamespace)
          .and_then([](const foundation::URL& base) { return base.lowercasedHost(); })
          .transform([&](const std::string& internalHost) { return "https://" + internalHost + "/ai-remix/" + *recipe; })
          .value_or("https://talvobrowser.internal/ai-remix/" + *recipe);

  // The localized texts go through metadataValue(), and the name also carries the host and patch
  // id; the record below keeps the uncut strings.
  const std::vector<std::string> lines = {
      "// ==UserScript==",
      metadataLine("name", metadataValue(name)),
      metadataLine("namespace", scriptNamespace),
      metadataLine("description", metadataValue(description)),
      metadataLine("author", metadataValue(author)),
      metadataLine("version", scriptVersion),
      metadataLine("match", match),
      metadataLine("grant", "none"),
      metadataLine("run-at", "document-end"),
      metadataLine("source", "Talvo AI Remix v1"),
      "// ==/UserScript==",
      "",
      replayBody(*recipeLiteral, *patchLiteral, *cssLiteral),
  };
  std::string code;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) code += '\n';
    code += lines[index];
  }

  // Repeats the header's version, match, grant and run-at values, so a change to one has to be
  // made in both.
  UserScriptRecord record;
  record.id = *recipe;
  record.name = name;
  record.scriptNamespace = scriptNamespace;
  record.description = description;
  record.version = scriptVersion;
  record.author = author;
  record.source = scriptSource;
  record.code = std::move(code);
  record.matchRules = {match};
  record.grants = {"none"};
  record.runAt = UserScriptRunAt::documentEnd;
  record.isEnabled = true;
  record.updatedAt = foundation::Date::now();
  return record;
}
