// libFuzzer harness for the saved-pages index ("saved-pages-v1.json"), which
// a crafted or damaged file on disk can hold anything. Aborts on a broken
// promise:
// - an accepted index encodes back to a document that decodes to the same list;
// - no accepted name that passes the name rule leaves the "files" folder.
#include "export/SavedPageRecord.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define INDEX_FUZZ_CHECK(condition, message)               \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto pages = SavedPageIndexDocument::decode(text);
  if (!pages) return 0;
  for (const auto& page : *pages) {
    if (!SavedPageRecord::isAcceptableFileName(page.localFileName)) continue;
    INDEX_FUZZ_CHECK(page.localFileName.find('/') == std::string::npos, "an accepted name holds a slash");
    INDEX_FUZZ_CHECK(page.localFileName != ".." && page.localFileName != ".", "an accepted name is a folder");
  }
  const auto again = SavedPageIndexDocument::decode(SavedPageIndexDocument::encode(*pages));
  INDEX_FUZZ_CHECK(again.has_value(), "the written index is not accepted");
  INDEX_FUZZ_CHECK(again->size() == pages->size(), "the written index lost entries");
  for (std::size_t i = 0; i < pages->size(); ++i) {
    INDEX_FUZZ_CHECK((*again)[i].id == (*pages)[i].id, "an id changed");
    INDEX_FUZZ_CHECK((*again)[i].title == (*pages)[i].title, "a title changed");
    INDEX_FUZZ_CHECK((*again)[i].localFileName == (*pages)[i].localFileName, "a file name changed");
    INDEX_FUZZ_CHECK((*again)[i].sourceURL.string() == (*pages)[i].sourceURL.string(), "an address changed");
  }
  return 0;
}
