// libFuzzer harness for the per-site values kept in the settings file: the
// display preferences (font scale and family, bold, width...), the user-agent
// overrides and the translation overrides. Input: the first byte picks the
// value, the rest is its stored text. Aborts on a broken promise:
// - what was read is saved and reads back the same;
// - a value that cannot be read is copied to its backup key before a save
//   replaces it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzStores.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/SitePreferencesState.h"
#include "sitesettings/UserAgentSettings.h"
#include "translation/WebTranslationSettings.h"

namespace fs = std::filesystem;

namespace {

const fs::path& settingsFolder() {
  static const FuzzFolder folder("talvo-fuzz-sites");
  return folder.path();
}

// Read, saved and read again from a fresh reading of the file; a value read as
// nothing was kept in its backup unless it stood for nothing.
template <class Load, class Save, class Empty>
void readSaveRead(std::string_view key, std::string_view backupKey, std::string_view text, Load load, Save save,
                  Empty isEmpty) {
  const fs::path file = settingsFolder() / runtime::UserDefaults::fileName;
  {
    runtime::UserDefaults defaults(file);
    defaults.setData(key, text);
    const auto read = load(defaults);
    if (isEmpty(read) && defaults.contains(backupKey))
      fuzzCheck(defaults.dataValue(backupKey) == std::string(text), "the backup does not hold the unreadable value");
    save(read, defaults);
    defaults.flush();
    runtime::UserDefaults again(file);
    fuzzCheck(load(again) == read, "a value changes when saved and read");
  }
  settleStores();
  clearFuzzFolder(settingsFolder());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
  case 0:
    readSaveRead(
        SitePreferencesState::defaultsKey, SitePreferencesState::unreadableBackupKey, text,
        [](runtime::UserDefaults& defaults) { return SitePreferencesState::load(defaults); },
        [](const SitePreferencesState& state, runtime::UserDefaults& defaults) { state.save(defaults); },
        [](const SitePreferencesState& state) { return state.bySite.empty(); });
    break;
  case 1:
    readSaveRead(
        UserAgentSettings::siteOverridesKey, UserAgentSettings::siteOverridesBackupKey, text,
        [](runtime::UserDefaults& defaults) { return UserAgentSettings::loadSiteOverrides(defaults); },
        [](const auto& overrides, runtime::UserDefaults& defaults) {
          UserAgentSettings::saveSiteOverrides(overrides, defaults);
        },
        [](const auto& overrides) { return overrides.empty(); });
    break;
  case 2: {
    readSaveRead(
        WebTranslationDomainPreferences::defaultsKey, WebTranslationDomainPreferences::unreadableBackupKey, text,
        [](runtime::UserDefaults& defaults) { return WebTranslationDomainPreferences::loadMap(defaults); },
        [](const auto& map, runtime::UserDefaults& defaults) {
          WebTranslationDomainPreferences::saveMap(map, defaults);
        },
        [](const auto& map) { return map.empty(); });
    if (const auto map = decodeDomainMap(text))
      fuzzCheck(decodeDomainMap(encodeDomainMap(*map)) == *map, "translation overrides change when written and read");
    break;
  }
  }
  return 0;
}
