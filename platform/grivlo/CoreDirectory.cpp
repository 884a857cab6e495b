/*
 * Reads the environment at each call; a variable set but empty counts as unset.
 */
#include "grivlo/CoreDirectory.h"

#include "GrivloPaths.h"

#include <cstdlib>

namespace grivlo {

std::filesystem::path coreDirectory() {
  if (const char* dir = std::getenv("TALVO_LIBRETRO_DIR"); dir && *dir) return dir;
  return kLibretroCoreDirectory;
}

} // namespace grivlo
