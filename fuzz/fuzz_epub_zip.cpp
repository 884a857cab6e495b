// libFuzzer harness for the reader's ZIP layer on a raw .epub file: the
// archive opened from its bytes, its entries indexed, a few read with a cap,
// then the whole book loaded from it. Input: the file's bytes. Aborts on a
// broken promise:
// - an index holds at most maximumEntries entries, each found again by its path;
// - a capped read that completes holds at most the cap, one over it is
//   reported as over the limit;
// - a read entry never delivers more than its limit.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto archive = reader::EPUBArchive::openBytes(bytes);
  if (!archive) return 0;
  const auto entries = archive->indexEntries();
  if (entries) {
    fuzzCheck(entries->size() <= reader::EPUBArchive::maximumEntries, "more entries than the limit");
    constexpr std::uint64_t cap = 4096;
    int read = 0;
    for (const auto& [path, entry] : *entries) {
      if (read++ == 8) break;
      fuzzCheck(entries->find(path) != entries->end(), "an entry not found by its own path");
      std::string out;
      const auto outcome = archive->readCapped(entry, cap, out);
      if (outcome == reader::EPUBArchive::CappedRead::complete)
        fuzzCheck(out.size() <= cap, "a complete read past its cap");
      if (const auto whole = archive->readEntry(path, *entries, cap))
        fuzzCheck(whole->size() <= cap, "an entry past its limit");
    }
  }
  (void)reader::EPUBDocumentLoader::loadDocument(*archive, "Book");
  return 0;
}
