#pragma once
// The installed scripts of a window with their per-site choices, kept in the
// user defaults; the site a script manager is opened for; what it shows.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/URL.h"
#include "userscripts/UserScriptRecord.h"

namespace runtime {
class UserDefaults;
}

// The site being edited: its site key and the page it was opened from.
struct UserScriptScope {
  std::string domain;
  foundation::URL url;

  bool operator==(const UserScriptScope&) const = default;
};

struct UserScriptSelection {
  std::set<std::string> enabledScriptIDs;
  bool differsFromGlobal = false;

  bool operator==(const UserScriptSelection&) const = default;
};

struct UserScriptPageSources {
  std::vector<std::string> documentStart;
  std::vector<std::string> documentEnd;

  bool operator==(const UserScriptPageSources&) const = default;
};

struct UserScriptState {
  static constexpr const char* defaultsKey = "talvo.user-scripts.v1";
  // A stored value that cannot be read is copied here before a save replaces it.
  static constexpr const char* unreadableBackupKey = "talvo.user-scripts.v1.unreadable";

  // Display and injection order; the newest install stands first.
  std::vector<UserScriptRecord> scripts;
  // Site key → ids switched on there; a site with an entry ignores the global switches.
  std::map<std::string, std::set<std::string>> domainEnabledScriptIDs;

  bool operator==(const UserScriptState&) const = default;

  // The three built-in scripts, all off.
  static std::vector<UserScriptRecord> seedScripts();
  // The stored state, or the built-in scripts when nothing readable is stored.
  static UserScriptState load(runtime::UserDefaults& defaults);
  static UserScriptState load();
  void save(runtime::UserDefaults& defaults) const;
  void save() const;

  std::string encoded() const;
  static std::optional<UserScriptState> decoded(std::string_view bytes);

  // The domain's own set when it has one (even empty), else the globally enabled ids.
  std::set<std::string> enabledScriptIDs(const UserScriptScope& scope) const;
  std::set<std::string> globallyEnabledScriptIDs() const;
  // The installed script with the candidate's id, or the same namespace and name.
  std::optional<UserScriptRecord> installedScript(const UserScriptRecord& candidate) const;
  // Replaces the same script (keeping its id and switch) or adds the record
  // in front; a new script is on globally, or only on the scope's site.
  UserScriptState install(UserScriptRecord record, const std::optional<UserScriptScope>& scope) const;

  // --- Per-site choices: no scope means the global settings -------------------
  UserScriptSelection selection(const std::optional<UserScriptScope>& scope) const;
  // The scripts that may run on the scope's site, in list order; every script
  // for no scope or a site key that cannot be read.
  std::vector<UserScriptRecord> scriptsFor(const std::optional<UserScriptScope>& scope) const;
  // A global switch reaches every site's own set; a site switch changes that
  // site's set, and a script confined to the site follows it everywhere.
  void setScriptEnabled(const std::string& id, bool enabled, const std::optional<UserScriptScope>& scope);
  // The site follows the global switches again.
  void resetSite(const UserScriptScope& scope);
  // The record goes in front, in place of the script with its id.
  void replaceScript(const UserScriptRecord& record);
  // The script goes, and its id from every site.
  void removeScript(const std::string& id);

  // Every script wrapped for the page, in list order: start-time scripts in
  // the first list, the others in the second (idle ones behind a zero timer).
  static UserScriptPageSources pageScriptSources(const UserScriptState& state);
};
