#include "grivlo/CoreLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

namespace grivlo {
namespace fs = std::filesystem;

namespace {

// Handles of the copies loaded now. dlopen hands back an existing object when a
// path matches one already loaded; a copy must never be shared by two games.
std::mutex liveHandlesMutex;
std::set<void*> liveHandles;

bool copyFile(int from, int to) {
  struct stat info {};
  if (::fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  off_t offset = 0;
  while (offset < info.st_size) {
    const ssize_t sent = ::sendfile(to, from, &offset, static_cast<std::size_t>(info.st_size - offset));
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
  }
  return true;
}

// An anonymous in-memory copy, opened through its /proc name. The descriptor
// stays open while the copy is loaded so its name cannot be reused meanwhile.
void* openMemoryCopy(int source, int& fdOut) {
  const int fd = ::memfd_create("grivlo-core", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::lseek(source, 0, SEEK_SET) != 0 || !copyFile(source, fd)) {
    ::close(fd);
    return nullptr;
  }
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ::close(fd);
    return nullptr;
  }
  fdOut = fd;
  return handle;
}

// Fallback where memory files cannot be mapped executable: a uniquely named
// temporary file, removed again once loaded.
void* openFileCopy(int source) {
  std::string pattern = (fs::path(g_get_tmp_dir()) / "grivlo-core-XXXXXX").string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  const bool copied = ::lseek(source, 0, SEEK_SET) == 0 && copyFile(source, fd);
  ::close(fd);
  void* handle = copied ? ::dlopen(pattern.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  ::unlink(pattern.c_str());
  return handle;
}

template <typename Function>
bool resolve(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(::dlsym(handle, name));
  return out != nullptr;
}

bool resolveAll(void* handle, libretro::CoreEntryPoints& e) {
  return resolve(handle, "retro_set_environment", e.setEnvironment) &&
         resolve(handle, "retro_set_video_refresh", e.setVideoRefresh) &&
         resolve(handle, "retro_set_audio_sample", e.setAudioSample) &&
         resolve(handle, "retro_set_audio_sample_batch", e.setAudioSampleBatch) &&
         resolve(handle, "retro_set_input_poll", e.setInputPoll) &&
         resolve(handle, "retro_set_input_state", e.setInputState) && resolve(handle, "retro_init", e.init) &&
         resolve(handle, "retro_deinit", e.deinit) && resolve(handle, "retro_api_version", e.apiVersion) &&
         resolve(handle, "retro_get_system_info", e.getSystemInfo) &&
         resolve(handle, "retro_get_system_av_info", e.getSystemAvInfo) &&
         resolve(handle, "retro_set_controller_port_device", e.setControllerPortDevice) &&
         resolve(handle, "retro_reset", e.reset) && resolve(handle, "retro_run", e.run) &&
         resolve(handle, "retro_serialize_size", e.serializeSize) && resolve(handle, "retro_serialize", e.serialize) &&
         resolve(handle, "retro_unserialize", e.unserialize) && resolve(handle, "retro_load_game", e.loadGame) &&
         resolve(handle, "retro_unload_game", e.unloadGame) &&
         resolve(handle, "retro_get_memory_data", e.getMemoryData) &&
         resolve(handle, "retro_get_memory_size", e.getMemorySize);
}

} // namespace

std::unique_ptr<CoreLibrary> CoreLibrary::loadPrivateCopy(const fs::path& corePath) {
  const int source = ::open(corePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return nullptr;

  std::unique_ptr<CoreLibrary> library(new CoreLibrary());
  void* handle = openMemoryCopy(source, library->backingFd);
  if (!handle) handle = openFileCopy(source);
  ::close(source);
  if (!handle) return nullptr;

  {
    std::lock_guard lock(liveHandlesMutex);
    if (!liveHandles.insert(handle).second) {
      // Someone else's copy: leave it loaded for them and give up.
      ::dlclose(handle);
      return nullptr;
    }
  }
  library->handle = handle;
  if (!resolveAll(handle, library->entryPoints) || library->entryPoints.apiVersion() != libretro::apiVersion)
    return nullptr;
  return library;
}

CoreLibrary::~CoreLibrary() {
  if (handle) {
    std::lock_guard lock(liveHandlesMutex);
    ::dlclose(handle);
    liveHandles.erase(handle);
  }
  if (backingFd >= 0) ::close(backingFd);
}

} // namespace grivlo
