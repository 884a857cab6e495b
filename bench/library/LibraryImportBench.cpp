// The bookshelf's import and index speed, each against a peer from the same run:
//   importing a 32 MiB text novel (fingerprint, copy, decoding and chapters):
//     under 5 s, against GChecksum SHA-256 plus a plain copy of the file;
//   importing it again (a duplicate: one hash, no copy): under 0.5 s;
//   one change of a 1,000-book index (re-read, apply, write): under 50 ms,
//     against an atomic write of the same bytes.
// Run it pinned to two cores (taskset -c 0,1) for the import target.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "../reader/SyntheticBooks.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/FileStorage.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t novelBytes = 33'554'000;
constexpr int novelChapters = 2000;
constexpr int indexBooks = 1000;
constexpr int indexRuns = 25;
constexpr double importTargetSeconds = 5;
constexpr double duplicateTargetSeconds = 0.5;
constexpr double mutationTargetMilliseconds = 50;

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ReaderLibraryStore::Result<ReaderBook> importAndWait(ReaderLibraryStore& store, const fs::path& file) {
  std::optional<ReaderLibraryStore::Result<ReaderBook>> result;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  store.importBook(file, std::nullopt, [&](ReaderLibraryStore::Result<ReaderBook> book) {
    result = std::move(book);
    g_main_loop_quit(loop);
  });
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return std::move(*result);
}

// The peer: the same file hashed in 1 MiB blocks by GChecksum, then copied.
void hashAndCopy(const fs::path& file, const fs::path& target) {
  std::ifstream in(file, std::ios::binary);
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<char> block(1'048'576);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(block.data()), in.gcount());
  g_checksum_free(checksum);
  fs::copy_file(file, target, fs::copy_options::overwrite_existing);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int main() {
  char folderTemplate[] = "/tmp/talvo-library-bench-XXXXXX";
  const fs::path folder = g_mkdtemp(folderTemplate);
  g_setenv("TALVO_HOME", (folder / "home").c_str(), TRUE);
  const fs::path novel = folder / "novel.txt";
  (void)runtime::writeFileAtomically(novel, readerbench::novel(novelBytes, novelChapters));

  // Import of a new 32 MiB book.
  {
    ReaderLibraryStore store(folder / "import");
    bool imported = false;
    const double seconds = secondsOf([&] { imported = importAndWait(store, novel).has_value(); });
    const double peer = secondsOf([&] { hashAndCopy(novel, folder / "peer-copy.txt"); });
    std::printf("import of a %.1f MiB text: %.2f s (%s), hash and copy %.2f s, ratio %.1f (target < %.0f s): %s\n",
                static_cast<double>(fs::file_size(novel)) / 1'048'576, seconds, imported ? "imported" : "FAILED", peer,
                seconds / peer, importTargetSeconds, verdict(imported && seconds < importTargetSeconds));
    const double duplicate = secondsOf([&] { imported = importAndWait(store, novel).has_value(); });
    std::printf("import of the same text again: %.3f s (target < %.1f s): %s\n", duplicate, duplicateTargetSeconds,
                verdict(imported && duplicate < duplicateTargetSeconds && store.books().size() == 1));
  }

  // One change of a 1,000-book index.
  {
    const fs::path library = folder / "index";
    fs::create_directories(library / "files");
    std::vector<ReaderBook> books;
    {
      ReaderLibraryStore seed(library);
      for (int i = 0; i < indexBooks; ++i) {
        const auto id = foundation::UUID::random();
        auto book = ReaderBook::make(id, "A book with an ordinary title " + std::to_string(i), id.uuidString() + ".txt",
                                     ReaderBookFormat::text, std::string(64, 'a'));
        book.readingProgress = reader::ReaderReadingProgress{std::nullopt, 3, 40, wholeMillisecondsNow(), 1200};
        books.push_back(book);
        (void)runtime::writeFileAtomically(library / "files" / book.storedFileName, "x");
      }
    }
    foundation::JsonEncoder encoder(foundation::CodingOptions{foundation::DateCoding::millisecondsSince1970});
    // Written once through the store, so the file holds exactly its bytes.
    {
      auto list = foundation::Json::array();
      for (const auto& book : books) list.push_back(jsonEncode(encoder, book));
      (void)runtime::writeFileAtomically(library / "books-v1.json",
                                         foundation::Json{{"books", list}, {"version", 1}}.dump());
    }
    ReaderLibraryStore store(library);
    std::vector<double> mutations, writes;
    for (int run = 0; run < indexRuns; ++run) {
      const auto& book = store.books()[static_cast<std::size_t>(run) % store.books().size()];
      // Another window's write first, so every change re-reads and parses the file.
      const auto bytes = runtime::readWholeFile(library / "books-v1.json").value();
      writes.push_back(1000 * secondsOf([&] { (void)runtime::writeFileAtomically(library / "books-v1.json", bytes); }));
      mutations.push_back(1000 * secondsOf([&] { (void)store.renameBook(book.id, "Renamed " + std::to_string(run)); }));
    }
    std::sort(mutations.begin(), mutations.end());
    std::sort(writes.begin(), writes.end());
    const double median = mutations[mutations.size() / 2], peer = writes[writes.size() / 2];
    std::printf("change of a %d-book index: median %.1f ms, worst %.1f ms, atomic write %.1f ms, ratio %.1f "
                "(target < %.0f ms): %s\n",
                indexBooks, median, mutations.back(), peer, median / peer, mutationTargetMilliseconds,
                verdict(median < mutationTargetMilliseconds));
  }
  fs::remove_all(folder);
  return 0;
}
