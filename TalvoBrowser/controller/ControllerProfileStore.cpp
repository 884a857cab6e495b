/*
 * Holds a normal and a private list of controller profiles in memory and mirrors the normal one in
 * a JSON file. A normal change runs one way: readFile fetches the bytes, decodeSnapshot checks
 * them, the change is made on that copy, writeSnapshot stores it, and only then does the copy
 * become the list in memory. A failed step therefore leaves normalProfiles_ as it was. Private
 * changes skip these steps and work on privateProfiles_ directly. Lookups read the lists in memory
 * and do not touch the disk.
 */
#include "controller/ControllerProfileStore.h"

#include <algorithm>
#include <set>

#include "controller/ControllerText.h"
#include "runtime/AppFolders.h"

namespace {

// Compared with the raw JSON text before an element is decoded, so the other fields of such an
// element cannot get the file rejected.
constexpr std::string_view retiredScope = "emulator.arcade";

} // namespace

std::string_view toRaw(ControllerProfileError error) {
  switch (error) {
  case ControllerProfileError::invalidProfile: return "invalidProfile";
  case ControllerProfileError::profileCapacity: return "profileCapacity";
  case ControllerProfileError::snapshotTooLarge: return "snapshotTooLarge";
  case ControllerProfileError::invalidSnapshot: return "invalidSnapshot";
  case ControllerProfileError::unsupportedSchema: return "unsupportedSchema";
  }
  // Reached only by a value outside the enumerators. The switch has no default case, so a compiler
  // can warn when a new error has no name here.
  return "invalidSnapshot";
}

// The variant holds one alternative at a time, so when profileError gives a value fileError gives
// none, and the other way round.
std::optional<ControllerProfileError> ControllerProfileStoreFailure::profileError() const {
  if (const auto* error = std::get_if<ControllerProfileError>(&reason)) return *error;
  return std::nullopt;
}

std::optional<runtime::FileError> ControllerProfileStoreFailure::fileError() const {
  if (const auto* error = std::get_if<runtime::FileError>(&reason)) return *error;
  return std::nullopt;
}

std::filesystem::path ControllerProfileStore::defaultDirectory() { return runtime::AppFolders::data() / folderName; }

// Does not read the file: both lists start as the built-in defaults, and the normal one keeps them
// until loadNormalProfiles finds a usable file or a save or delete succeeds.
ControllerProfileStore::ControllerProfileStore(std::optional<std::filesystem::path> directory)
    : directory_(directory ? std::move(*directory) : defaultDirectory()),
      normalProfiles_(ControllerProfile::builtInDefaults()), privateProfiles_(ControllerProfile::builtInDefaults()) {}

// Counts the whole list over its scopes. The emulator preset that profiles() may add is not in the
// list and so is not counted.
std::size_t ControllerProfileStore::profileCount(bool isPrivate) const {
  return (isPrivate ? privateProfiles_ : normalProfiles_).size();
}

std::vector<ControllerProfile> ControllerProfileStore::profiles(ControllerProfileScope scope, bool isPrivate) const {
  std::vector<ControllerProfile> result;
  for (const auto& profile : isPrivate ? privateProfiles_ : normalProfiles_)
    if (profile.scope == scope) result.push_back(profile);
  if (isEmulatorScope(scope)) {
    // The preset goes into the returned copy only. It takes no place under maximumProfiles and is
    // not written to the file unless it is saved like any other profile.
    auto preset = ControllerProfile::defaultEmulatorProfile(scope);
    const bool stored =
        std::any_of(result.begin(), result.end(), [&](const ControllerProfile& p) { return p.id == preset.id; });
    if (!stored) result.push_back(std::move(preset));
  }
  return result;
}

ControllerProfile ControllerProfileStore::matchingProfile(const std::optional<foundation::URL>& page,
                                                          bool isPrivate) const {
  // A copy of the list that lives until the return; best points into it, and the profile is copied
  // out before the vector goes.
  const auto candidates = profiles(ControllerProfileScope::browser, isPrivate);
  if (page) {
    const ControllerProfile* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& candidate : candidates) {
      if (!candidate.matchRule || !candidate.matchRule->matches(*page)) continue;
      const std::size_t length =
          candidate.matchRule->pathPrefix ? controllertext::characterCount(*candidate.matchRule->pathPrefix) : 0;
      // The strict comparison lets the earlier profile win a tie. If rules with the prefixes
      // "/play" and "/play/chess" both match, the lengths are 5 and 11 and the second wins. A rule
      // without a prefix counts as 0 and is chosen only while nothing else has matched.
      if (!best || length > bestLength) {
        best = &candidate;
        bestLength = length;
      }
    }
    if (best) return *best;
  }
  // Reached without a page as well as when no rule matches it.
  for (const auto& candidate : candidates)
    if (!candidate.matchRule) return candidate;
  return ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters());
}

std::expected<std::vector<ControllerProfile>, ControllerProfileError>
ControllerProfileStore::decodeSnapshot(std::string_view bytes) {
  // Checked before parsing, so an oversized text costs no parsing work.
  if (bytes.size() > maximumSnapshotBytes) return std::unexpected(ControllerProfileError::snapshotTooLarge);
  const auto json = foundation::parseJsonText(bytes);
  if (!json || !json->is_object()) return std::unexpected(ControllerProfileError::invalidSnapshot);
  const auto version = foundation::decodeFromJson<std::int64_t>(json->value("schemaVersion", foundation::Json()));
  const auto found = json->find("profiles");
  // The shape is checked before the version: a newer file that has no "profiles" array is reported
  // as invalidSnapshot, not as unsupportedSchema.
  if (!version || found == json->end() || !found->is_array())
    return std::unexpected(ControllerProfileError::invalidSnapshot);
  // A newer file is reported as such even when its profiles no longer read.
  if (*version != fileSchemaVersion) return std::unexpected(ControllerProfileError::unsupportedSchema);

  std::vector<ControllerProfile> profiles;
  for (const auto& element : *found) {
    // Profiles of the retired arcade console are dropped without a trace.
    if (element.is_object()) {
      const auto scope = element.find("scope");
      if (scope != element.end() && scope->is_string() && scope->get_ref<const std::string&>() == retiredScope)
        continue;
    }
    // Tested before each kept profile is added: 32 pass and the 33rd rejects the whole file.
    // Skipped elements of the retired scope do not count.
    if (profiles.size() == maximumProfiles) return std::unexpected(ControllerProfileError::invalidSnapshot);
    auto profile = foundation::decodeFromJson<ControllerProfile>(element);
    if (!profile) return std::unexpected(ControllerProfileError::invalidSnapshot);
    profiles.push_back(std::move(*profile));
  }
  // Ids must be unique because save replaces only the first profile with a given id; a second one
  // would stay behind with its old values.
  std::set<foundation::UUID> ids;
  for (const auto& profile : profiles)
    if (!ids.insert(profile.id).second) return std::unexpected(ControllerProfileError::invalidSnapshot);
  for (const auto& profile : profiles)
    if (!profile.isValid()) return std::unexpected(ControllerProfileError::invalidSnapshot);
  // The swap happens only in the decoded list. The file keeps the old built-ins until a later save
  // or delete writes the list back.
  for (auto& profile : profiles) profile = ControllerProfile::replacingLegacyBuiltIn(std::move(profile));
  return profiles;
}

std::expected<std::string, ControllerProfileError>
ControllerProfileStore::encodeSnapshot(const std::vector<ControllerProfile>& profiles) {
  foundation::Json snapshot = foundation::Json::object();
  auto encoded = foundation::encodeToJson(profiles);
  // Only a number that is not finite fails to encode; no valid profile has one.
  if (!encoded) return std::unexpected(ControllerProfileError::invalidProfile);
  snapshot["profiles"] = std::move(*encoded);
  snapshot["schemaVersion"] = fileSchemaVersion;
  std::string bytes = foundation::jsonText(foundation::withSortedKeys(snapshot));
  // The same limit that decodeSnapshot applies, so a list too large to be read back is refused
  // before it reaches the disk.
  if (bytes.size() > maximumSnapshotBytes) return std::unexpected(ControllerProfileError::snapshotTooLarge);
  return bytes;
}

ControllerProfileStore::FileContent ControllerProfileStore::readFile() {
  const auto path = fileURL();
  FileContent content;
  const auto bytes = runtime::readWholeFile(path, maximumSnapshotBytes);
  if (bytes) {
    auto decoded = decodeSnapshot(*bytes);
    if (decoded) {
      content.profiles = std::move(*decoded);
      return content;
    }
    content.rejection = decoded.error();
  } else {
    switch (bytes.error()) {
    // No file is a normal state, not a rejection: the content goes back empty and there is nothing
    // to move aside.
    case runtime::FileError::notFound: return content;
    case runtime::FileError::notRegular:
    case runtime::FileError::tooLarge: content.rejection = ControllerProfileError::snapshotTooLarge; break;
    case runtime::FileError::ioFailure:
    case runtime::FileError::diskFull:
    case runtime::FileError::readOnly:
    case runtime::FileError::notPermitted:
    // These read errors are folded into ioFailure. Errors from writing reach the caller unchanged
    // through writeSnapshot.
    case runtime::FileError::folderNotLocked: content.rejection = runtime::FileError::ioFailure; break;
    }
  }
  // Keep what the user had: the next save must not write over it.
  if (const auto aside = runtime::moveAsideUnreadable(path)) {
    lastMovedAside_ = *aside;
  } else {
    content.stillInPlace = true;
  }
  return content;
}

// On a rejected file the list in memory stays as it is and the failure is returned, even if the
// file was moved aside. Once it has been moved, the next call finds no file and succeeds without
// changing the list.
ControllerProfileStore::Result ControllerProfileStore::loadNormalProfiles() {
  auto content = readFile();
  if (content.rejection) {
    if (const auto error = content.rejection->profileError()) lastLoadError_ = *error;
    return std::unexpected(*content.rejection);
  }
  lastLoadError_.reset();
  if (content.profiles) normalProfiles_ = std::move(*content.profiles);
  return {};
}

// The base for one change. A rejected file that was moved aside does not stop the change: this
// store's own list is used, and the write then creates a new file. Only a rejected file that is
// still in place gives an error, since writing would destroy it.
std::expected<std::vector<ControllerProfile>, ControllerProfileStoreFailure>
ControllerProfileStore::latestNormalProfiles() {
  auto content = readFile();
  if (content.rejection) {
    if (const auto error = content.rejection->profileError()) lastLoadError_ = *error;
    if (content.stillInPlace) return std::unexpected(*content.rejection);
  }
  if (content.profiles) return std::move(*content.profiles);
  return normalProfiles_;
}

ControllerProfileStore::Result ControllerProfileStore::save(const ControllerProfile& profile, bool isPrivate) {
  // Validated before the file is read, so a bad profile leaves the disk and the lists alone.
  if (!profile.isValid()) return std::unexpected(ControllerProfileError::invalidProfile);
  std::vector<ControllerProfile> list;
  if (isPrivate) {
    list = privateProfiles_;
  } else {
    auto latest = latestNormalProfiles();
    if (!latest) return std::unexpected(latest.error());
    list = std::move(*latest);
  }
  const auto existing =
      std::find_if(list.begin(), list.end(), [&](const ControllerProfile& p) { return p.id == profile.id; });
  if (existing != list.end()) {
    *existing = profile;
  } else {
    // Only a new id needs room: with 32 profiles stored, changing one of them still works, while
    // adding another fails.
    if (list.size() >= maximumProfiles) return std::unexpected(ControllerProfileError::profileCapacity);
    list.push_back(profile);
  }
  if (isPrivate) {
    privateProfiles_ = std::move(list);
    return {};
  }
  // The write comes before the assignment, so memory does not show a profile that failed to reach
  // the file.
  if (auto written = writeSnapshot(list); !written) return written;
  normalProfiles_ = std::move(list);
  return {};
}

// An unknown id is not an error. For normal profiles the file is still rewritten, and this store
// takes over what other stores had saved in it.
ControllerProfileStore::Result ControllerProfileStore::deleteProfile(const foundation::UUID& id, bool isPrivate) {
  if (isPrivate) {
    std::erase_if(privateProfiles_, [&](const ControllerProfile& p) { return p.id == id; });
    return {};
  }
  auto latest = latestNormalProfiles();
  if (!latest) return std::unexpected(latest.error());
  std::erase_if(*latest, [&](const ControllerProfile& p) { return p.id == id; });
  if (auto written = writeSnapshot(*latest); !written) return written;
  normalProfiles_ = std::move(*latest);
  return {};
}

// Back to the built-in defaults, not to an empty list, which is the same state the constructor
// gives.
void ControllerProfileStore::removePrivateProfiles() { privateProfiles_ = ControllerProfile::builtInDefaults(); }

// Neither re-reads the file nor changes the lists in memory. Pass a list that starts from the
// latest file content, as save and deleteProfile do, or profiles saved by other stores are lost.
ControllerProfileStore::Result
ControllerProfileStore::writeSnapshot(const std::vector<ControllerProfile>& profiles) const {
  const auto bytes = encodeSnapshot(profiles);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto written = runtime::writeFileAtomically(fileURL(), *bytes); !written) return std::unexpected(written.error());
  return {};
}
