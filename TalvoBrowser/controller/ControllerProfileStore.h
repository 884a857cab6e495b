#pragma once
// Keeps the controller profiles of one owner (a browser window or an emulator
// session). Normal profiles persist in "VirtualController/profiles-v1.json";
// private-browsing profiles live in memory only. Main thread only.
//
// Several stores share one file. Each save or delete re-reads the file and
// applies its one change to what is there, so no store drops a profile that
// another store saved. A file that cannot be read is moved aside, never
// overwritten.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "controller/ControllerProfile.h"
#include "runtime/FileStorage.h"

enum class ControllerProfileError {
  invalidProfile,    // saving a profile that fails validation
  profileCapacity,   // saving a new profile into a full list
  snapshotTooLarge,  // the file (or what would be written) is over the size limit, or is not a regular file
  invalidSnapshot,   // not a readable snapshot, too many profiles, duplicate ids or an invalid profile
  unsupportedSchema, // the file's schemaVersion is not 1
};

std::string_view toRaw(ControllerProfileError error);

// A store failure: one of the store's own errors, or what the file system reported.
struct ControllerProfileStoreFailure {
  std::variant<ControllerProfileError, runtime::FileError> reason;

  ControllerProfileStoreFailure(ControllerProfileError error) : reason(error) {}
  ControllerProfileStoreFailure(runtime::FileError error) : reason(error) {}

  std::optional<ControllerProfileError> profileError() const;
  std::optional<runtime::FileError> fileError() const;
  bool operator==(const ControllerProfileStoreFailure&) const = default;
};

class ControllerProfileStore {
public:
  using Result = std::expected<void, ControllerProfileStoreFailure>;

  static constexpr std::int64_t fileSchemaVersion = 1;
  static constexpr std::size_t maximumProfiles = 32;
  static constexpr std::uintmax_t maximumSnapshotBytes = 262144;
  static constexpr std::string_view folderName = "VirtualController";
  static constexpr std::string_view fileName = "profiles-v1.json";

  // "VirtualController" in the application support folder.
  static std::filesystem::path defaultDirectory();

  explicit ControllerProfileStore(std::optional<std::filesystem::path> directory = std::nullopt);
  ControllerProfileStore(const ControllerProfileStore&) = delete;
  ControllerProfileStore& operator=(const ControllerProfileStore&) = delete;

  const std::filesystem::path& directoryURL() const { return directory_; }
  std::filesystem::path fileURL() const { return directory_ / fileName; }
  const std::vector<ControllerProfile>& normalProfiles() const { return normalProfiles_; }
  const std::vector<ControllerProfile>& privateProfiles() const { return privateProfiles_; }
  // Why the last read of the file rejected it; none after a good read or without a file.
  const std::optional<ControllerProfileError>& lastLoadError() const { return lastLoadError_; }
  // Where the most recent unreadable file was moved.
  const std::optional<std::filesystem::path>& lastMovedAsidePath() const { return lastMovedAside_; }

  std::size_t profileCount(bool isPrivate) const;
  // The list's profiles of one scope, in list order; an emulator scope's
  // default is appended unless the list holds a profile with its id.
  std::vector<ControllerProfile> profiles(ControllerProfileScope scope, bool isPrivate) const;
  // The browser profile for a page: the matching rule with the longest path
  // prefix, else the first profile without a rule, else the WASD built-in.
  ControllerProfile matchingProfile(const std::optional<foundation::URL>& page, bool isPrivate) const;

  // Replaces the normal list with the file's content. Without a file nothing changes.
  Result loadNormalProfiles();
  Result save(const ControllerProfile& profile, bool isPrivate);
  Result deleteProfile(const foundation::UUID& id, bool isPrivate);
  void removePrivateProfiles();

  // Writes the list as the whole file (sorted keys, atomic replace).
  Result writeSnapshot(const std::vector<ControllerProfile>& profiles) const;

  // The profiles of a snapshot file's bytes, validated and migrated; the file
  // is taken whole or not at all.
  static std::expected<std::vector<ControllerProfile>, ControllerProfileError> decodeSnapshot(std::string_view bytes);
  static std::expected<std::string, ControllerProfileError> encodeSnapshot(
      const std::vector<ControllerProfile>& profiles);

private:
  struct FileContent {
    std::optional<std::vector<ControllerProfile>> profiles; // none without a usable file
    std::optional<ControllerProfileStoreFailure> rejection; // why the file was not usable
    bool stillInPlace = false; // a rejected file that could not be moved aside
  };
  // Reads the file; one that cannot be read is moved aside.
  FileContent readFile();
  // The current file content, or this store's list when there is none.
  std::expected<std::vector<ControllerProfile>, ControllerProfileStoreFailure> latestNormalProfiles();

  std::filesystem::path directory_;
  std::vector<ControllerProfile> normalProfiles_;
  std::vector<ControllerProfile> privateProfiles_;
  std::optional<ControllerProfileError> lastLoadError_;
  std::optional<std::filesystem::path> lastMovedAside_;
};
