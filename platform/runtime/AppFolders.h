#pragma once
// Where the program keeps its files. TALVO_HOME puts data, config and caches
// under one folder (tests use a temporary one); otherwise the XDG folders.
#include <filesystem>

namespace runtime {

struct AppFolders {
  // $XDG_DATA_HOME/TalvoBrowser: stores, books, saves (the application support folder).
  static std::filesystem::path data();
  // $XDG_CONFIG_HOME/TalvoBrowser: user defaults.
  static std::filesystem::path config();
  // $XDG_CACHE_HOME/TalvoBrowser: caches that may be thrown away.
  static std::filesystem::path caches();
  // Where saved pictures go: the desktop's Pictures folder, else ~/Pictures;
  // under TALVO_HOME its own Pictures folder, so tests never touch the user's.
  static std::filesystem::path pictures();
  // Where documents the program writes are offered first (books made from
  // pages): the desktop's Documents folder, else ~/Documents; under TALVO_HOME
  // its own Documents folder.
  static std::filesystem::path documents();
  // Where downloads go: the desktop's Download folder, else ~/Downloads; under
  // TALVO_HOME its own Downloads folder.
  static std::filesystem::path downloads();
};

} // namespace runtime
