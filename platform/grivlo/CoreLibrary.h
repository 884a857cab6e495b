#pragma once
// One private copy of a libretro core. A core keeps its machine in process-wide
// globals, so every running game loads the shared object afresh from an
// anonymous copy; the copies never see each other's state.
#include "grivlo/CoreDirectory.h"
#include "grivlo/LibretroInterface.h"

#include <filesystem>
#include <memory>
#include <string>

namespace grivlo {

class CoreLibrary {
public:
  // Null when the file is missing, is no core, or speaks another API version.
  static std::unique_ptr<CoreLibrary> loadPrivateCopy(const std::filesystem::path& corePath);
  ~CoreLibrary();
  CoreLibrary(const CoreLibrary&) = delete;
  CoreLibrary& operator=(const CoreLibrary&) = delete;

  const libretro::CoreEntryPoints& entry() const { return entryPoints; }

private:
  CoreLibrary() = default;
  void* handle = nullptr;
  int backingFd = -1;
  libretro::CoreEntryPoints entryPoints{};
};

} // namespace grivlo
