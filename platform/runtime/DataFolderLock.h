#pragma once
// One program per data folder: a lock file in the folder, held (flock) for
// the life of the process and naming it. The kernel lets go of the lock when
// the process ends, however it ends, so a killed program never blocks the
// next start. Within one process every taker shares the one lock.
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

  // Takes the folder's lock, or says who holds it. A folder where no lock
  // file can be made (a read-only disk) is not refused: there is then no
  // lock to take, and the program's own store notices say what it cannot do.
  static std::expected<DataFolderLock, InUse> take(const std::filesystem::path& folder);

  // False when the folder allowed no lock file.
  bool holds() const { return held != nullptr; }

private:
  struct Held;
  explicit DataFolderLock(std::shared_ptr<Held> held) : held(std::move(held)) {}
  // Let go when the process's last taker of the folder goes.
  std::shared_ptr<Held> held;
};

} // namespace runtime
