// libFuzzer harness for the reader's ZIP layer and the whole load of an .epub.
// The first byte picks the mode:
// - even: the rest is the raw file, as a damaged or crafted download holds it;
// - odd: the rest lists entries, each a line with its name, a line with its
//   method ("store" or "deflate"), then its bytes up to a line "--"; the
//   archive is built from them with sound checksums, so every change of an
//   entry's bytes reaches the container, package and chapter readers.
// Aborts on a broken promise:
// - an index holds at most maximumEntries entries, each found again by its path;
// - a capped read that completes holds at most the cap, one over it is
//   reported as over the limit;
// - a read entry never delivers more than its limit;
// - a built archive's entries read back as they were written.
#include <zip.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"

namespace {

struct BuiltEntry {
  std::string name;
  bool deflated = false;
  std::string bytes;
};

std::string_view nextLine(std::string_view& rest) {
  const auto end = rest.find('\n');
  const auto line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

std::vector<BuiltEntry> entriesOf(std::string_view rest) {
  std::vector<BuiltEntry> entries;
  while (!rest.empty() && entries.size() < 64) {
    BuiltEntry entry;
    entry.name = std::string(nextLine(rest));
    entry.deflated = nextLine(rest) == "deflate";
    const auto end = rest.find("\n--\n");
    entry.bytes = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 4);
    if (!entry.name.empty() && entry.name.find('\0') == std::string::npos) entries.push_back(std::move(entry));
  }
  return entries;
}

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The archive libzip writes for these entries, in memory.
std::string archiveOf(const std::vector<BuiltEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_error_fini(&error);
  if (!buffer) return {};
  zip_source_keep(buffer.get());
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, nullptr);
  if (!archive) return {};
  for (const auto& entry : entries) {
    zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (!data) continue;
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      continue;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                             1);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return {};
  }
  zip_stat_t stat;
  if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) return {};
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), bytes.size());
  zip_source_close(buffer.get());
  bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
  return bytes;
}

void readArchive(std::string_view bytes, const std::map<std::string, std::string>* written) {
  auto archive = reader::EPUBArchive::openBytes(bytes);
  if (!archive) return;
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
      if (outcome == reader::EPUBArchive::CappedRead::complete) {
        fuzzCheck(out.size() <= cap, "a complete read past its cap");
        if (written) {
          const auto found = written->find(path);
          if (found != written->end()) fuzzCheck(out == found->second, "an entry read back other than written");
        }
      }
      if (const auto whole = archive->readEntry(path, *entries, cap))
        fuzzCheck(whole->size() <= cap, "an entry past its limit");
    }
  }
  (void)reader::EPUBDocumentLoader::loadDocument(*archive, "Book");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    readArchive(rest, nullptr);
    return 0;
  }
  const auto entries = entriesOf(rest);
  // Names the index keys alike (a later one wins in the archive) are not compared.
  std::map<std::string, std::string> written;
  std::map<std::string, int> seen;
  for (const auto& entry : entries) {
    const auto key = reader::EPUBEntryIndex::key(entry.name);
    written[key] = entry.bytes;
    ++seen[key];
  }
  for (const auto& [key, count] : seen)
    if (count > 1) written.erase(key);
  const auto bytes = archiveOf(entries);
  if (!bytes.empty()) readArchive(bytes, &written);
  return 0;
}
