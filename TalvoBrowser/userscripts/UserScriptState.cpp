// Stored state, built-in scripts and installing.
#include "userscripts/UserScriptState.h"

#include <glib.h>

#include <fmt/format.h>

#include "resources/TalvoResources.h"
#include "runtime/UserDefaults.h"

namespace {

// Name, description and source hold text keys, not display text; the screens look them up when
// they show the script. The id is built from the key as well, so "adCleaner" gives
// "seed-script.seed.adCleaner.name" on every start, and stored site choices keep pointing at the
// same script.
UserScriptRecord seed(std::string_view key, std::string_view resource) {
  UserScriptRecord record;
  record.id = fmt::format("seed-script.seed.{}.name", key);
  record.name = fmt::format("script.seed.{}.name", key);
  record.scriptNamespace = UserScriptRecord::defaultNamespace;
  record.description = fmt::format("script.seed.{}.description", key);
  record.version = "1.0.0";
  record.author = "Talvo Browser";
  record.source = "script.source.builtIn";
  // A resource that cannot be read gives a script with empty code instead of stopping the start.
  // Line breaks and spaces at the end are then cut off.
  auto code = resources::bytes(fmt::format("userscripts/{}", resource)).value_or("");
  while (!code.empty() && (code.back() == '\n' || code.back() == ' ')) code.pop_back();
  record.code = std::move(code);
  record.matchRules = {"*://*/*"};
  record.grants = {"none"};
  record.runAt = UserScriptRunAt::documentEnd;
  record.isEnabled = false;
  record.updatedAt = UserScriptRecord::distantPast();
  return record;
}

// Keeps an unreadable value before the next save replaces it: under the backup
// key, or beside it with the time when an older, different backup is there.
void keepUnreadable(runtime::UserDefaults& defaults, const nlohmann::json& value) {
  // When the main backup key already holds this very value, there is nothing more to keep.
  const auto existing = defaults.jsonValue(UserScriptState::unreadableBackupKey);
  if (existing && *existing == value) return;
  std::string key = UserScriptState::unreadableBackupKey;
  // The clock counts microseconds, so the division leaves whole seconds for the key's ending.
  if (existing) key += fmt::format("-{}", g_get_real_time() / G_USEC_PER_SEC);
  defaults.setJson(key, value);
}

} // namespace

std::vector<UserScriptRecord> UserScriptState::seedScripts() {
  return {seed("adCleaner", "seed-ad-cleaner.js"), seed("originalImage", "seed-original-image.js"),
          seed("reader", "seed-reader-line-height.js")};
}

// One record that cannot be encoded makes the whole result empty. save() takes empty text as a
// sign to write nothing, so the last good stored value stays in place rather than being replaced
// by a partial list.
std::string UserScriptState::encoded() const {
  foundation::Json document = foundation::Json::object();
  foundation::Json list = foundation::Json::array();
  for (const auto& record : scripts) {
    auto encodedRecord = foundation::encodeToJson(record);
    if (!encodedRecord) return {};
    list.push_back(std::move(*encodedRecord));
  }
  document["scripts"] = std::move(list);
  foundation::Json domains = foundation::Json::object();
  for (const auto& [domain, ids] : domainEnabledScriptIDs) domains[domain] = std::vector<std::string>(ids.begin(), ids.end());
  document["domainEnabledScriptIDs"] = std::move(domains);
  return foundation::jsonText(document);
}

// Reading is all or nothing: both top-level keys must be there, and a single unreadable script or
// site list rejects the whole document. load() then falls back to the built-in scripts, so a new
// required field in a record would make older stored states unreadable.
std::optional<UserScriptState> UserScriptState::decoded(std::string_view bytes) {
  const auto document = foundation::parseJsonText(bytes);
  if (!document || !document->is_object()) return std::nullopt;
  const auto domains = document->find("domainEnabledScriptIDs");
  if (domains == document->end() || !domains->is_object()) return std::nullopt;
  const auto list = document->find("scripts");
  if (list == document->end()) return std::nullopt;
  auto scripts = foundation::decodeFromJson<std::vector<UserScriptRecord>>(*list);
  if (!scripts) return std::nullopt;
  auto ids = foundation::decodeFromJson<std::map<std::string, std::vector<std::string>>>(*domains);
  if (!ids) return std::nullopt;
  UserScriptState state;
  state.scripts = std::move(*scripts);
  // The stored arrays become sets, so an id listed twice for a site counts once.
  for (auto& [domain, list] : *ids) state.domainEnabledScriptIDs[domain] = std::set<std::string>(list.begin(), list.end());
  return state;
}

// Nothing stored is the normal first start and gives the built-in scripts without a backup. A
// stored value of the wrong kind, which yields no bytes, is handled like bytes that do not decode.
// Neither path writes to the main key.
UserScriptState UserScriptState::load(runtime::UserDefaults& defaults) {
  UserScriptState fallback{seedScripts(), {}};
  if (!defaults.contains(defaultsKey)) return fallback;
  const auto bytes = defaults.dataValue(defaultsKey);
  auto state = bytes ? decoded(*bytes) : std::nullopt;
  if (!state) {
    // The copy has to be made before returning, because the caller gets a usable state and its
    // next save writes over the main key.
    if (const auto value = defaults.jsonValue(defaultsKey)) keepUnreadable(defaults, *value);
    return fallback;
  }
  return std::move(*state);
}

UserScriptState UserScriptState::load() { return load(runtime::UserDefaults::standard()); }

void UserScriptState::save(runtime::UserDefaults& defaults) const {
  const auto bytes = encoded();
  if (bytes.empty()) return;
  defaults.setData(defaultsKey, bytes, runtime::StoredData::userScripts);
}

void UserScriptState::save() const { save(runtime::UserDefaults::standard()); }

std::set<std::string> UserScriptState::globallyEnabledScriptIDs() const {
  std::set<std::string> ids;
  for (const auto& record : scripts)
    if (record.isEnabled) ids.insert(record.id);
  return ids;
}

std::set<std::string> UserScriptState::enabledScriptIDs(const UserScriptScope& scope) const {
  if (const auto it = domainEnabledScriptIDs.find(scope.domain); it != domainEnabledScriptIDs.end()) return it->second;
  return globallyEnabledScriptIDs();
}

// Both tests run in one pass and the first hit in list order wins, so an earlier script with the
// same name and namespace is found before a later one with the same id.
std::optional<UserScriptRecord> UserScriptState::installedScript(const UserScriptRecord& candidate) const {
  const auto candidateNamespace = candidate.effectiveNamespace();
  for (const auto& record : scripts)
    if (record.id == candidate.id ||
        (record.name == candidate.name && record.effectiveNamespace() == candidateNamespace))
      return record;
  return std::nullopt;
}

// Works on a copy and returns it; this state stays as it was, and the lookups below read it rather
// than the half-changed copy.
UserScriptState UserScriptState::install(UserScriptRecord record, const std::optional<UserScriptScope>& scope) const {
  UserScriptState state = *this;
  const auto existing = installedScript(record);
  if (existing) {
    // The old id must be taken over before the erase below, which finds the old record by it. It
    // also keeps the site sets valid, since they refer to scripts by id alone.
    record.id = existing->id;
    record.isEnabled = existing->isEnabled;
  }
  std::set<std::string> siteIDs;
  // For a site without an entry this is the set of globally enabled ids, so its other scripts keep
  // running once it gets a set of its own.
  if (scope) siteIDs = enabledScriptIDs(*scope);
  std::erase_if(state.scripts, [&](const auto& r) { return r.id == record.id; });
  if (!scope) {
    if (!existing) {
      record.isEnabled = true;
      // A site with its own set ignores the global switch, so a new script would stay off there
      // unless its id were added. A reinstalled script skips this and keeps each site's choice.
      for (auto& [domain, ids] : state.domainEnabledScriptIDs) ids.insert(record.id);
    }
  } else {
    // A new script stays off globally and is switched on for this site alone. One that was already
    // installed keeps its global switch, but is switched on here even if the site had it off.
    if (!existing) record.isEnabled = false;
    siteIDs.insert(record.id);
    state.domainEnabledScriptIDs[scope->domain] = std::move(siteIDs);
  }
  state.scripts.insert(state.scripts.begin(), std::move(record));
  return state;
}

UserScriptPageSources UserScriptState::pageScriptSources(const UserScriptState& state) {
  UserScriptRecord::EnabledScopes scopes(state.domainEnabledScriptIDs.begin(), state.domainEnabledScriptIDs.end());
  // The page takes the first entry its host falls under, so the more specific one must come first:
  // news.example.com (16 characters) before example.com (11). Lengths are counted in characters,
  // not bytes, and the stable sort leaves domains of equal length in the map's alphabetical order.
  std::stable_sort(scopes.begin(), scopes.end(), [](const auto& a, const auto& b) {
    return g_utf8_strlen(a.first.data(), static_cast<gssize>(a.first.size())) >
           g_utf8_strlen(b.first.data(), static_cast<gssize>(b.first.size()));
  });
  UserScriptPageSources sources;
  for (const auto& record : state.scripts) {
    // Scripts that are switched off are wrapped too, because the choice is made in the page, by
    // its host.
    auto wrapped = record.wrappedSource(scopes, record.isEnabled);
    switch (record.runAt) {
      case UserScriptRunAt::documentStart: sources.documentStart.push_back(std::move(wrapped)); break;
      case UserScriptRunAt::documentEnd: sources.documentEnd.push_back(std::move(wrapped)); break;
      case UserScriptRunAt::documentIdle:
        // The line break after the script matters: without it a line comment at the script's end
        // would swallow the closing of the timer call.
        sources.documentEnd.push_back("setTimeout(() => {\n" + wrapped + "\n}, 0);");
        break;
    }
  }
  return sources;
}
