#pragma once
// Where a long book's text lies while it is open: each chapter's text is written to an unlinked file in
// the caches folder and mapped back read-only, so the text sits in the system's file cache, which reads it
// again from the disk when memory is wanted elsewhere, instead of in the program's own memory. The file
// goes with the last mapping of it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace reader {

// One chapter's text, mapped; views into it stay valid while it is held. Any thread.
class ReaderTextMapping {
public:
  ReaderTextMapping(const void* address, std::size_t size) : address(address), length(size) {}
  ReaderTextMapping(const ReaderTextMapping&) = delete;
  ReaderTextMapping& operator=(const ReaderTextMapping&) = delete;
  ~ReaderTextMapping();

  std::string_view text() const { return {static_cast<const char*>(address), length}; }

private:
  const void* address;
  std::size_t length;
};

// The writer of one load's file; used on one thread.
class ReaderTextStore {
public:
  // None when no file can be made there (the caller then holds the text itself).
  static std::unique_ptr<ReaderTextStore> open(const std::filesystem::path& folder);
  ReaderTextStore(const ReaderTextStore&) = delete;
  ReaderTextStore& operator=(const ReaderTextStore&) = delete;
  ~ReaderTextStore();

  // Writes the text and maps it back; none when the file cannot take it (a full disk) or for no text.
  std::shared_ptr<const ReaderTextMapping> store(std::string_view text);

private:
  explicit ReaderTextStore(int descriptor) : descriptor(descriptor) {}

  int descriptor;
  std::uint64_t end = 0;
};

} // namespace reader
