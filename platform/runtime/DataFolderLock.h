#pragma once
// One program per data folder: the folder itself is locked (flock), and a
// lock file in it, held the same way, names the process. Both are held for
// the life of the process; the kernel lets go of them when the process ends,
// however it ends, so a killed program never blocks the next start. Within
// one process every taker shares the one lock.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>

namespace runtime {

class DataFolderLock {
public:
  static constexpr const char* fileName = "lock";

  // Who holds the folder; holder is 0 when the lock file does not say.
  struct InUse {
    pid_t holder = 0;
  };

  // Takes the folder's lock, or says who holds it. A lock file that is not a
  // regular file does not sidestep it: the folder's own lock still holds, and
  // the file is made again. A folder that is there but allows no lock at all
  // is used read-only (runtime::refuseWritesInto): every store then says it
  // could not save, rather than write over a second program's files.
  static std::expected<DataFolderLock, InUse> take(const std::filesystem::path& folder);

  // False when the folder allowed no lock (it is then used read-only) or
  // could not be made.
  bool holds() const { return held != nullptr; }

private:
  struct Held;
  explicit DataFolderLock(std::shared_ptr<Held> held) : held(std::move(held)) {}
  // Let go when the process's last taker of the folder goes.
  std::shared_ptr<Held> held;
};

} // namespace runtime
