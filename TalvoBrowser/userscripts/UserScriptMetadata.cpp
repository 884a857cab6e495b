// The metadata block of a script's text, and building a record from the text.
#include <glib.h>

#include <fmt/format.h>

#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "userscripts/UserScriptRecord.h"

namespace {

constexpr std::size_t metadataLineLimit = 80;
constexpr std::string_view openingMarker = "==UserScript==";
constexpr std::string_view closingMarker = "==/UserScript==";

std::string_view trimSpacesAndTabs(std::string_view text) { return foundation::trimmingCharacters(text, " \t"); }

bool sameKey(std::string_view a, std::string_view b) {
  return foundation::equalsIgnoringAsciiCase(a, b);
}

// Offset of the first ':' or white-space character, or npos.
std::size_t keyEnd(std::string_view text) {
  // ASCII bytes are tested directly and longer sequences are decoded, so white space outside ASCII
  // ends a key as well.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == ':') return i;
    if (byte < 0x80) {
      if (ostrel::text::isWhiteSpace(byte)) return i;
      ++i;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
    // Malformed or cut-off sequences are stepped over one byte at a time, so the loop moves on and
    // never jumps past the end. g_utf8_next_char is used only on a validated character.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++i;
      continue;
    }
    if (ostrel::text::isWhiteSpace(static_cast<char32_t>(c))) return i;
    i = static_cast<std::size_t>(g_utf8_next_char(text.data() + i) - text.data());
  }
  return std::string_view::npos;
}

// Accepts http and https addresses with a non-empty host. Any other value counts as absent, which
// lets firstWebAddress go on to its next key.
std::optional<foundation::URL> webAddress(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto url = foundation::URL::parse(*text);
  if (!url) return std::nullopt;
  const auto scheme = url->lowercasedScheme();
  const auto host = url->host();
  if (!scheme || (*scheme != "http" && *scheme != "https") || !host || host->empty()) return std::nullopt;
  return url;
}

// The order of the keys is their priority. A key whose first value isn't a usable web address
// doesn't stop the search.
std::optional<foundation::URL> firstWebAddress(std::initializer_list<std::string_view> keys,
                                               const UserScriptMetadata& metadata) {
  for (auto key : keys)
    if (auto url = webAddress(UserScriptRecord::metadataValue(key, metadata))) return url;
  return std::nullopt;
}

// Treats a value of nothing but white space like a missing one, so callers need a single test
// before falling back.
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const auto trimmed = ostrel::text::trimmingWhiteSpace(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

} // namespace

// The returned views point into text, which must outlive them. Every break counts by itself:
// "a\r\nb" gives "a", "" and "b", which matters for the line limit.
std::vector<std::string_view> userScriptLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t breakLength = 0;
    // One byte for LF, VT, FF and CR; two for NEL (C2 85); three for the line and paragraph
    // separators (E2 80 A8 and E2 80 A9). The length checks keep the look-ahead inside the text.
    if (byte >= 0x0A && byte <= 0x0D) breakLength = 1;
    else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) breakLength = 2;
    else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
             (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
      breakLength = 3;
    if (breakLength == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += breakLength;
    start = i;
  }
  // The rest is added even when empty, so the result has at least one line and a trailing break
  // gives a last empty one.
  lines.push_back(text.substr(start));
  return lines;
}

// Strips the comment signs, then splits at the key's end. "// @name: Demo" becomes "@name: Demo",
// the key ends at the colon, and the pair is "name" and "Demo".
std::optional<std::pair<std::string, std::string>> UserScriptRecord::parseMetadataLine(std::string_view line) {
  auto text = trimSpacesAndTabs(line);
  if (text.starts_with("//") || text.starts_with("/*")) text.remove_prefix(2);
  else if (text.starts_with("*")) text.remove_prefix(1);
  text = trimSpacesAndTabs(text);
  if (text.ends_with("*/")) {
    text.remove_suffix(2);
    text = trimSpacesAndTabs(text);
  }
  if (!text.starts_with("@")) return std::nullopt;
  text.remove_prefix(1);
  const auto end = keyEnd(text);
  // A tag with nothing after its key, such as "@noframes", has no key end and is dropped.
  if (end == std::string_view::npos) return std::nullopt;
  const auto key = text.substr(0, end);
  auto value = ostrel::text::trimmingWhiteSpace(text.substr(end));
  // Handles a colon set apart from its key: in "@name : Demo" the key ends at the space and the
  // value starts as ": Demo". One colon is removed, so later ones stay in the value.
  if (value.starts_with(":")) value = ostrel::text::trimmingWhiteSpace(value.substr(1));
  if (key.empty() || value.empty()) return std::nullopt;
  return std::pair{std::string(key), std::string(value)};
}

// Collects the tags as key and value-list pairs, in the order the keys first appear. An empty
// result means no usable tag was found.
UserScriptMetadata UserScriptRecord::metadataBlock(std::string_view text) {
  const auto lines = userScriptLines(text);
  // Stays true when no line holds the opening marker, so bare tags at the top of a text still
  // count. If there is a marker, even below the line limit, reading waits for it.
  bool reading = true;
  for (const auto& line : lines)
    if (line.find(openingMarker) != std::string_view::npos) {
      reading = false;
      break;
    }
  UserScriptMetadata metadata;
  const auto count = std::min(lines.size(), metadataLineLimit);
  for (std::size_t i = 0; i < count; ++i) {
    const auto line = trimSpacesAndTabs(lines[i]);
    if (line.find(openingMarker) != std::string_view::npos) {
      reading = true;
      continue;
    }
    // Ends the scan wherever it is met, so tags in a later block are not read.
    if (line.find(closingMarker) != std::string_view::npos) return metadata;
    if (!reading) continue;
    auto entry = parseMetadataLine(line);
    if (!entry) continue;
    // A repeated key adds to its existing entry, so several match lines end up in one list in text
    // order.
    const auto it = std::find_if(metadata.begin(), metadata.end(), [&](const auto& e) { return e.first == entry->first; });
    if (it == metadata.end()) metadata.emplace_back(std::move(entry->first), std::vector{std::move(entry->second)});
    else it->second.push_back(std::move(entry->second));
  }
  return metadata;
}

// Gives the first value of the first entry whose key matches without regard to ASCII case.
std::optional<std::string> UserScriptRecord::metadataValue(std::string_view key, const UserScriptMetadata& metadata) {
  for (const auto& [name, values] : metadata)
    if (sameKey(name, key)) return values.empty() ? std::nullopt : std::optional(values.front());
  return std::nullopt;
}

// Values come in the order of the requested keys, then in text order: asking for match and include
// puts the match values first even if an include line came earlier.
std::vector<std::string> UserScriptRecord::metadataValues(const std::vector<std::string_view>& keys,
                                                          const UserScriptMetadata& metadata) {
  std::vector<std::string> values;
  for (auto key : keys)
    for (const auto& [name, entries] : metadata)
      if (sameKey(name, key)) {
        values.insert(values.end(), entries.begin(), entries.end());
        break;
      }
  return values;
}

bool UserScriptRecord::hasMetadataBlock(std::string_view text) {
  return trimmedNonEmpty(metadataValue("name", metadataBlock(text))).has_value();
}

// Builds the ID from namespace and name alone, so the same pair gives the same ID on every
// install. Any change to the joined text or to the digest would give known scripts new IDs.
std::string UserScriptRecord::makeID(std::string_view scriptNamespace, std::string_view name) {
  const std::string hashed = fmt::format("{}::{}", scriptNamespace, name);
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_MD5);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(hashed.data()), static_cast<gssize>(hashed.size()));
  guint8 digest[16];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  // Sets the UUID version to 3 (name-based, MD5) and, in the next line, the standard variant bits:
  // 0xAB becomes 0x3B, and 0xFF becomes 0xBF.
  digest[6] = static_cast<guint8>((digest[6] & 0x0F) | 0x30);
  digest[8] = static_cast<guint8>((digest[8] & 0x3F) | 0x80);
  std::string id;
  for (int i = 0; i < 16; ++i) {
    // Dashes before these bytes give the 8-4-4-4-12 grouping of a UUID.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += fmt::format("{:02x}", digest[i]);
  }
  return id;
}

// The stored namespace wins, then the one declared in the code, then the default; blank ones are
// skipped.
std::string UserScriptRecord::effectiveNamespace() const {
  if (auto own = trimmedNonEmpty(scriptNamespace)) return *own;
  if (auto declared = trimmedNonEmpty(metadataValue("namespace", metadataBlock(code)))) return *declared;
  return defaultNamespace;
}

// Fills most descriptive fields from the text first, then from the replaced record, then from a
// default. Match rules, exclude rules, grants and run time are never inherited: dropping such a
// tag in an update drops its effect. Blank text is the one input that yields no record.
std::optional<UserScriptRecord> UserScriptRecord::fromSource(std::string_view text, std::string origin,
                                                             const UserScriptRecord* replacing,
                                                             const std::optional<foundation::URL>& fetchedFrom) {
  const auto trimmed = ostrel::text::trimmingWhiteSpace(text);
  if (trimmed.empty()) return std::nullopt;
  const auto metadata = metadataBlock(trimmed);
  const auto value = [&](std::string_view key) { return metadataValue(key, metadata); };

  UserScriptRecord record;
  record.code = std::string(trimmed);
  if (auto name = trimmedNonEmpty(value("name"))) record.name = *name;
  else record.name = replacing ? replacing->name : AppLanguage::localized("script.new");
  if (auto declared = trimmedNonEmpty(value("namespace"))) record.scriptNamespace = *declared;
  else record.scriptNamespace = replacing ? replacing->effectiveNamespace() : std::string(defaultNamespace);
  record.description = value("description").value_or(replacing ? replacing->description : "");
  record.version = value("version").value_or(replacing ? replacing->version : "1.0.0");
  record.author = value("author").value_or(replacing ? replacing->author : "");
  record.matchRules = metadataValues({"match", "include"}, metadata);
  // A script without match or include tags applies to every http and https page, as matchRegex
  // reads "*" as those two schemes.
  if (record.matchRules.empty()) record.matchRules = {"*://*/*"};
  record.excludeRules = metadataValues({"exclude", "exclude-match"}, metadata);
  record.grants = metadataValues({"grant"}, metadata);
  if (record.grants.empty()) record.grants = {"none"};
  const auto runAt = value("run-at");
  record.runAt = runAt ? userScriptRunAtFromRaw(*runAt).value_or(UserScriptRunAt::documentEnd)
                       : UserScriptRunAt::documentEnd;
  record.homepageURL = firstWebAddress({"homepageURL", "homepageUrl", "website"}, metadata);
  if (!record.homepageURL && replacing) record.homepageURL = replacing->homepageURL;
  record.updateURL = firstWebAddress({"updateURL", "updateUrl", "downloadURL", "downloadUrl"}, metadata);
  // The address the text came from ranks below a declared one but above that of the replaced
  // record.
  if (!record.updateURL) record.updateURL = fetchedFrom;
  if (!record.updateURL && replacing) record.updateURL = replacing->updateURL;
  // A replacement keeps its ID even if the new text changes its name or namespace. For a new
  // script, makeID needs the two fields set above.
  record.id = replacing ? replacing->id : makeID(*record.scriptNamespace, record.name);
  record.source = std::move(origin);
  record.isEnabled = replacing ? replacing->isEnabled : false;
  record.updatedAt = foundation::Date::now();
  return record;
}
