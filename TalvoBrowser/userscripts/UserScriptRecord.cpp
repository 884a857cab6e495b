// Records: stored form, run times, and the site rules the workspace asks about.
#include "userscripts/UserScriptRecord.h"

#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"

namespace {

// The length test keeps "//" from counting as an expression, in line with matchRegex.
bool isRegexRule(std::string_view rule) {
  return rule.size() >= 3 && rule.front() == '/' && rule.back() == '/';
}

} // namespace

// These spellings serve both the stored records and the run-at tag, so changing one makes records
// already saved with it undecodable.
std::string_view toRaw(UserScriptRunAt runAt) {
  switch (runAt) {
    case UserScriptRunAt::documentStart: return "document-start";
    case UserScriptRunAt::documentEnd: return "document-end";
    case UserScriptRunAt::documentIdle: return "document-idle";
  }
  return "document-end";
}

// Compares with toRaw's own output, so both directions share one set of spellings. The match is
// exact, including case. A new run time must be added to this list too, or it can be written but
// not read back.
std::optional<UserScriptRunAt> userScriptRunAtFromRaw(std::string_view raw) {
  for (auto runAt : {UserScriptRunAt::documentStart, UserScriptRunAt::documentEnd, UserScriptRunAt::documentIdle})
    if (toRaw(runAt) == raw) return runAt;
  return std::nullopt;
}

foundation::Date UserScriptRecord::distantPast() { return foundation::Date::sinceReferenceDate(-63114076800.0); }

// Brings a domain to the form used for comparison: " .Foo.Test. " becomes "foo.test". Input made
// up of only dots or white space gives nothing.
std::optional<std::string> UserScriptRecord::normalizedDomain(std::string_view domain) {
  const auto lowered = foundation::asciiLowercased(ostrel::text::trimmingWhiteSpace(domain));
  const auto trimmed = foundation::trimmingCharacters(lowered, ".");
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> UserScriptRecord::matchPatternHost(std::string_view rule) {
  const auto text = foundation::asciiLowercased(ostrel::text::trimmingWhiteSpace(rule));
  if (text.empty() || text == "<all_urls>") return std::nullopt;
  if (isRegexRule(text)) return std::nullopt;
  const auto separator = text.find("://");
  if (separator == std::string::npos) return std::nullopt;
  const auto hostStart = separator + 3;
  const auto slash = text.find('/', hostStart);
  if (slash == std::string::npos) return std::nullopt;
  std::string_view host = std::string_view(text).substr(hostStart, slash - hostStart);
  if (host == "*") return std::nullopt;
  // The prefix merely adds subdomains, so the host behind it still bounds the rule. A star
  // anywhere else in the host doesn't, and is refused below.
  if (host.starts_with("*.")) host.remove_prefix(2);
  if (host.empty() || host.find('*') != std::string_view::npos) return std::nullopt;
  return std::string(host);
}

// True when every match rule stays at the domain or below it. One rule without a fixed host is
// enough for false, as is an empty rule list or a blank domain. Exclude rules play no part.
bool UserScriptRecord::isConfined(std::string_view toDomain) const {
  const auto domain = normalizedDomain(toDomain);
  if (!domain || matchRules.empty()) return false;
  for (const auto& rule : matchRules) {
    const auto host = matchPatternHost(rule);
    if (!host) return false;
    // The added dot makes the suffix end at a label: for "foo", "a.foo" passes and "notfoo"
    // doesn't.
    if (*host != *domain && !host->ends_with("." + *domain)) return false;
  }
  return true;
}

std::string UserScriptRecord::displayDescription() const {
  if (description.empty()) return "UserScript";
  return AppLanguage::localized(description);
}

// The keys are the stored format and must stay the same as in jsonDecode. The member
// scriptNamespace is stored as "namespace".
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const UserScriptRecord& record) {
  auto object = encoder.object();
  object.encode("id", record.id);
  object.encode("name", record.name);
  object.encodeIfPresent("namespace", record.scriptNamespace);
  object.encode("description", record.description);
  object.encode("version", record.version);
  object.encode("author", record.author);
  object.encode("source", record.source);
  object.encode("code", record.code);
  object.encode("matchRules", record.matchRules);
  object.encode("excludeRules", record.excludeRules);
  object.encode("grants", record.grants);
  object.encode("runAt", std::string(toRaw(record.runAt)));
  object.encodeIfPresent("homepageURL", record.homepageURL);
  object.encodeIfPresent("updateURL", record.updateURL);
  object.encode("isEnabled", record.isEnabled);
  object.encode("updatedAt", record.updatedAt);
  return object.take();
}

// Reads the namespace and both addresses as optional and the other fields as required, mirroring
// jsonEncode.
UserScriptRecord jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<UserScriptRecord>) {
  UserScriptRecord record;
  record.id = decoder.decode<std::string>("id");
  record.name = decoder.decode<std::string>("name");
  record.scriptNamespace = decoder.decodeIfPresent<std::string>("namespace");
  record.description = decoder.decode<std::string>("description");
  record.version = decoder.decode<std::string>("version");
  record.author = decoder.decode<std::string>("author");
  record.source = decoder.decode<std::string>("source");
  record.code = decoder.decode<std::string>("code");
  record.matchRules = decoder.decode<std::vector<std::string>>("matchRules");
  record.excludeRules = decoder.decode<std::vector<std::string>>("excludeRules");
  record.grants = decoder.decode<std::vector<std::string>>("grants");
  const auto runAt = decoder.at("runAt");
  const auto parsed = userScriptRunAtFromRaw(runAt.decodeString());
  // An unknown run time is an error here, whereas fromSource falls back to document-end. The
  // dereference in the next line relies on fail() not returning.
  if (!parsed) runAt.fail(foundation::DecodingError::Kind::dataCorrupted, "unknown run time");
  record.runAt = *parsed;
  record.homepageURL = decoder.decodeIfPresent<foundation::URL>("homepageURL");
  record.updateURL = decoder.decodeIfPresent<foundation::URL>("updateURL");
  record.isEnabled = decoder.decode<bool>("isEnabled");
  record.updatedAt = decoder.decode<foundation::Date>("updatedAt");
  return record;
}
