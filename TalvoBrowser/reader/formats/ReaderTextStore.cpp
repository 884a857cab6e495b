#include "reader/formats/ReaderTextStore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace reader {
namespace {

int openUnlinkedFile(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor >= 0) return descriptor;
  // File systems without unnamed files: a named one, unlinked at once.
  std::string name = (folder / "book-text-XXXXXX").string();
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

bool writeAll(int descriptor, std::string_view text, std::uint64_t at) {
  while (!text.empty()) {
    const auto written = ::pwrite(descriptor, text.data(), text.size(), static_cast<off_t>(at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
    at += static_cast<std::uint64_t>(written);
  }
  return true;
}

} // namespace

ReaderTextMapping::~ReaderTextMapping() { ::munmap(const_cast<void*>(address), length); }

std::unique_ptr<ReaderTextStore> ReaderTextStore::open(const std::filesystem::path& folder) {
  const int descriptor = openUnlinkedFile(folder);
  if (descriptor < 0) return nullptr;
  return std::unique_ptr<ReaderTextStore>(new ReaderTextStore(descriptor));
}

ReaderTextStore::~ReaderTextStore() { ::close(descriptor); }

std::shared_ptr<const ReaderTextMapping> ReaderTextStore::store(std::string_view text) {
  if (text.empty()) return nullptr;
  // A mapping starts on a page; the gap before it is a hole that takes no disk.
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const auto at = (end + page - 1) / page * page;
  // Every byte is written before it is mapped: the disk space is taken now, so a full disk fails here
  // rather than when a page is read.
  if (!writeAll(descriptor, text, at)) return nullptr;
  void* address = ::mmap(nullptr, text.size(), PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(at));
  if (address == MAP_FAILED) return nullptr;
  end = at + text.size();
  return std::make_shared<const ReaderTextMapping>(address, text.size());
}

} // namespace reader
