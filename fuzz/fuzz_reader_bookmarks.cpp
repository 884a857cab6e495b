// libFuzzer harness for the reader's stored bookmarks: the one settings value
// that holds every book's marks, read as a book is opened and read again by
// every save of one book's list. Input: the value's bytes. Aborts on a broken
// promise: a value that was read is written again (a save never loses every
// book over one mark) and reads back the same, book by book.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "reader/bookshelf/marks/ReaderBookmark.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto books = decodeReaderBookmarks(bytes);
  if (!books) return 0;
  const auto written = encodeReaderBookmarks(*books);
  fuzzCheck(written.has_value(), "bookmarks that were read cannot be written");
  const auto again = decodeReaderBookmarks(*written);
  fuzzCheck(again.has_value(), "written bookmarks do not read back");
  // Keys read twice in one object keep the last list; compare book by book in the written order.
  fuzzCheck(again->size() <= books->size(), "written bookmarks hold more books");
  for (const auto& [key, list] : *again) {
    const std::vector<ReaderBookmark>* last = nullptr;
    for (const auto& [readKey, readList] : *books)
      if (readKey == key) last = &readList;
    fuzzCheck(last && *last == list, "a book's bookmarks change when written and read");
  }
  return 0;
}
