/*
 * Mounts a small tmpfs on a fresh temporary folder and makes writes there fail, by a filler file
 * or a read-only remount, until the space is given back.
 */
#include "support/RefusingDisk.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace fs = std::filesystem;

namespace {

constexpr const char* fillerName = ".filler";
constexpr const char* sizeOption = "size=8m,mode=0755";

} // namespace

RefusingDisk::RefusingDisk() {
  GError* error = nullptr;
  gchar* dir = g_dir_make_tmp("talvo-disk-XXXXXX", &error);
  if (!dir) {
    g_clear_error(&error);
    throw std::runtime_error("cannot make a temporary folder");
  }
  root = dir;
  g_free(dir);
  // A failed mount does not throw; it leaves an ordinary folder, so fill() must run only when
  // available() is true.
  mounted = ::mount("tmpfs", root.c_str(), "tmpfs", 0, sizeOption) == 0;
}

RefusingDisk::~RefusingDisk() {
  // Detaching works even while files are open, and must come first so that the folder itself can
  // be removed.
  if (mounted) ::umount2(root.c_str(), MNT_DETACH);
  std::error_code ec;
  fs::remove_all(root, ec);
}

void RefusingDisk::fill() {
  const auto filler = root / fillerName;
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot make the filler file");
  std::vector<char> block(64 * 1024, 'x');
  // Large blocks, then single bytes, until not one more fits.
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    // A short or failed write moves on to half the size: 65536, 32768 and so on down to 1.
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {}
  }
  ::close(fd);
}

void RefusingDisk::makeReadOnly() {
  if (::mount("tmpfs", root.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, sizeOption) != 0)
    throw std::runtime_error("cannot make the disk read-only");
}

// Writing must come back before the filler can be deleted. A missing filler is no error.
void RefusingDisk::giveSpaceBack() {
  ::mount("tmpfs", root.c_str(), "tmpfs", MS_REMOUNT, sizeOption);
  std::error_code ec;
  fs::remove(root / fillerName, ec);
}

} // namespace testsupport
