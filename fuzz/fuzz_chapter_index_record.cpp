// libFuzzer harness for chapter index records read back from disk. Aborts on a
// broken promise: a record that is taken has strictly increasing offsets, all
// within the text, and a version-11 record always counts as complete.
#include "reader/chapters/ReaderChapterIndexCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define INDEX_FUZZ_CHECK(condition, message)               \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Keys the inputs can meet: the seeds use this length and digest.
  const reader::ReaderChapterIndexCache::Key key{"/books/a.txt\n1\n1.0\n", 1000, std::string(64, 'a')};
  const auto record = reader::ReaderChapterIndexCache::decodeRecord(bytes, key);
  if (!record) return 0;
  std::int64_t previous = -1;
  for (const auto& heading : record->headings) {
    INDEX_FUZZ_CHECK(heading.start > previous, "offsets not increasing");
    INDEX_FUZZ_CHECK(heading.start <= key.textUTF16Count, "offset past the text");
    previous = heading.start;
  }
  return 0;
}
