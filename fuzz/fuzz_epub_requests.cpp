// libFuzzer harness for the EPUB sheet's stored lists: the books hidden from
// its recent list (UUIDs joined by commas) and where each book made here was
// saved (a JSON object of book ids and paths), with the size shown for a book
// and the sheet's list height. Input: the first byte picks the list, the rest
// is its stored text; with the size reader, 8 bytes are a file size and 4 a
// window height. Aborts on a broken promise:
// - a list that was read is written and reads back the same;
// - a saved copy's path is absolute;
// - a size is always shown as some text, and the list fits its bounds.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "export/epub/TalvoEPUBRequests.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
  case 0: {
    const auto hidden = EPUBHiddenRecentList::parse(text);
    fuzzCheck(EPUBHiddenRecentList::parse(EPUBHiddenRecentList::format(hidden)) == hidden,
              "hidden books change when written and read");
    break;
  }
  case 1: {
    const auto copies = EPUBSavedCopies::parse(text);
    for (const auto& [id, path] : copies) fuzzCheck(path.is_absolute(), "a saved copy's path is not absolute");
    fuzzCheck(EPUBSavedCopies::parse(EPUBSavedCopies::format(copies)) == copies,
              "saved copies change when written and read");
    break;
  }
  case 2: {
    if (text.size() < 12) return 0;
    std::uint64_t bytes = 0;
    std::uint32_t height = 0;
    std::memcpy(&bytes, text.data(), sizeof bytes);
    std::memcpy(&height, text.data() + sizeof bytes, sizeof height);
    const std::string_view language = text.substr(12);
    fuzzCheck(!epubRecentSizeText(bytes, language).empty(), "a size shown as nothing");
    // Window heights come from the toolkit, a few thousand pixels at most.
    const int windowHeight = static_cast<int>(height % 20000);
    const int listHeight = epubOperationListHeight(bytes % 100000, windowHeight);
    fuzzCheck(listHeight >= 0 && listHeight <= 430 && listHeight <= windowHeight, "the list is outside its bounds");
    break;
  }
  }
  return 0;
}
