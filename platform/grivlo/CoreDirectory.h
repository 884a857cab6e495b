#pragma once
#include <filesystem>

namespace grivlo {

// Where the cores live: $TALVO_LIBRETRO_DIR when set, else the system folder.
std::filesystem::path coreDirectory();

} // namespace grivlo
