#pragma once
// A small file system of its own (tmpfs) for a test's data folder, which the
// test fills to the last byte or turns read-only, and then gives space back.
// Mounting needs the right to mount; without it available() is false and the
// test skips (TALVO_SKIP_WITHOUT_REFUSING_DISK).
#include <filesystem>
#include <string>

namespace testsupport {

class RefusingDisk {
public:
  RefusingDisk();
  ~RefusingDisk();
  RefusingDisk(const RefusingDisk&) = delete;
  RefusingDisk& operator=(const RefusingDisk&) = delete;

  bool available() const { return mounted; }
  const std::filesystem::path& path() const { return root; }

  // Every byte taken: a new file can be made, never written.
  void fill();
  // The file system refuses every change.
  void makeReadOnly();
  // Space and writing come back; what was written before stays.
  void giveSpaceBack();

private:
  std::filesystem::path root;
  bool mounted = false;
};

} // namespace testsupport

#define TALVO_SKIP_WITHOUT_REFUSING_DISK(disk) \
  if (!(disk).available()) GTEST_SKIP() << "cannot mount a small tmpfs here"
