// Appending a chapter to a 60 MiB book, the way the window does it (read the
// file, read its entries, append, take the new bytes), timed and with its
// peak memory, against libzip copying the same archive entry by entry in the
// same run; each runs in a child process so its peak is its own. Then the
// time to render a chapter of 5,000 blocks.
#include "export/epub/TalvoEPUBDocumentRenderer.h"
#include "export/epub/TalvoEPUBWriter.h"
#include "runtime/FileStorage.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t bookMebibytes = 60;
constexpr std::size_t imageBytes = 1024 * 1024;

// Fills the string eight bytes at a time from the generator. When size is not a multiple of 8 the
// last size % 8 bytes stay zero; imageBytes divides evenly, so an image has no such tail. Random
// data does not shrink under deflate, which keeps the book's size close to the sum of its images.
std::string randomBytes(std::size_t size, std::mt19937_64& random) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const auto value = random();
    std::memcpy(bytes.data() + i, &value, 8);
  }
  return bytes;
}

// Blocks 0, 10, 20 and so on are headings, so page(200) gives 20 headings and 180 paragraphs. The
// angle brackets, ampersand and quotes in each text make the escaping part of the measured work.
nembra::WebEPUBDocumentSnapshot page(std::size_t blocks) {
  nembra::WebEPUBDocumentSnapshot snapshot{"Bench", *foundation::URL::parse("https://example.org/bench"), {}};
  for (std::size_t i = 0; i < blocks; ++i)
    snapshot.blocks.push_back({i % 10 == 0 ? nembra::WebEPUBDocumentSnapshot::Block::Kind::heading
                                           : nembra::WebEPUBDocumentSnapshot::Block::Kind::paragraph,
                               "Paragraph " + std::to_string(i) + " with <markup> & \"quotes\" that must be escaped.",
                               std::nullopt});
  return snapshot;
}

// A book of this program with incompressible images: about 60 MiB on disk.
std::string makeLargeBook() {
  // The fixed seed yields the same image bytes in each run, so results of separate runs can be
  // compared.
  std::mt19937_64 random(42);
  std::vector<TalvoEPUBImageResource> images;
  // One image fewer than the nominal size: 59 images of 1 MiB. The true size is read from the file
  // in main and is what the memory factors are divided by.
  for (std::size_t i = 0; i < bookMebibytes - 1; ++i)
    images.push_back({*foundation::URL::parse("https://example.org/" + std::to_string(i)),
                      randomBytes(imageBytes, random), "image/png", "png"});
  return TalvoEPUBWriter::makeBook("Large", "One", "bench", page(200),
                                   TalvoEPUBDocumentRenderer::packagedImages(images, 1))
      .value();
}

// Runs in a child of inChild and drops the finished book. Exit status 2 is how a failed append
// reaches the parent, which then stops the bench.
void appendChapter(const fs::path& file) {
  auto bytes = runtime::readWholeFile(file).value();
  auto entries = TalvoEPUBWriter::readArchiveEntries(bytes).value();
  bytes = std::string();
  auto book = TalvoEPUBWriter::appendChapter(std::move(entries), page(200), "Two", {});
  if (!book) std::exit(2);
}

void copyEntryByEntry(const fs::path& file) {
  auto bytes = runtime::readWholeFile(file).value();
  zip_error_t error;
  zip_error_init(&error);
  // The 0 passed for the buffer source leaves ownership with the caller, so bytes must outlive the
  // archive reading from it.
  zip_t* in = zip_open_from_source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error), ZIP_RDONLY, &error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* out = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  // The archive takes over the reference it was opened with and zip_close releases it. This extra
  // one keeps target alive so the result can be read back; zip_source_free gives it up.
  zip_source_keep(target);
  std::vector<std::string> contents;
  // libzip holds pointers into these strings until zip_close. Growing the vector would move the
  // strings, and a short one stores its characters inside the object, so its pointer would dangle.
  contents.reserve(static_cast<std::size_t>(zip_get_num_entries(in, 0)));
  for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(in, i, 0, &stat);
    zip_file_t* entry = zip_fopen_index(in, i, 0);
    std::string content(stat.size, '\0');
    zip_fread(entry, content.data(), stat.size);
    zip_fclose(entry);
    contents.push_back(std::move(content));
    const auto& kept = contents.back();
    const auto index = zip_file_add(out, stat.name, zip_source_buffer(out, kept.data(), kept.size(), 0), 0);
    // EPUB wants its first entry, the mimetype, uncompressed. The others are deflated again,
    // images included.
    zip_set_file_compression(out, index, i == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  // Entries are compressed and written into target here, not when added, so contents must still be
  // intact. Nothing was changed in the input, hence the discard.
  zip_close(out);
  zip_discard(in);
  zip_stat_t stat;
  zip_source_stat(target, &stat);
  zip_source_open(target);
  // Copies the new archive into a string, so the peer too ends with the whole book in memory.
  std::string result(stat.size, '\0');
  zip_source_read(target, result.data(), stat.size);
  zip_source_close(target);
  zip_source_free(target);
}

struct Measured {
  double seconds = 0;
  double peakMebibytes = 0;
};

// The time runs from before the fork until the child is reaped, so it includes process start and
// exit for both contenders alike.
Measured inChild(void (*work)(const fs::path&), const fs::path& file) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    work(file);
    // Skips exit handlers and stdio flushing; otherwise a "book:" line still buffered from the
    // parent would be printed again by each child.
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  // Reports the usage of this one child, whereas RUSAGE_CHILDREN would give the largest peak among
  // the children reaped so far.
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child failed\n");
    std::exit(1);
  }
  // Linux gives ru_maxrss in KiB: 184,320 becomes 180 MiB.
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

} // namespace

int main() {
  const fs::path file = fs::temp_directory_path() / ("talvo-epub-bench-" + std::to_string(getpid()) + ".epub");
  {
    // The book is destroyed at the end of this block, before the first fork, so the children do
    // not start out with a copy of it in their peak.
    const auto book = makeLargeBook();
    (void)runtime::writeFileAtomically(file, book);
  }
  const double bookMiB = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
  std::printf("book: %.1f MiB\n", bookMiB);
  // The huge start value lets the first run win. Time and peak are kept together from the fastest
  // run: after 1.2 s with 150 MiB and 1.0 s with 160 MiB, the pair kept is 1.0 s and 160 MiB.
  Measured ours{1e9, 0}, peer{1e9, 0};
  for (int run = 0; run < 3; ++run) {
    const auto a = inChild(appendChapter, file);
    const auto b = inChild(copyEntryByEntry, file);
    if (a.seconds < ours.seconds) ours = a;
    if (b.seconds < peer.seconds) peer = b;
  }
  std::printf("append a chapter: %.3f s, peak %.0f MiB (%.2fx the book) (target < 2 s, < 3x)\n", ours.seconds,
              ours.peakMebibytes, ours.peakMebibytes / bookMiB);
  std::printf("libzip entry-by-entry copy: %.3f s, peak %.0f MiB (%.2fx the book)\n", peer.seconds, peer.peakMebibytes,
              peer.peakMebibytes / bookMiB);
  std::printf("ratio (append / copy): time %.2f, memory %.2f\n", ours.seconds / peer.seconds,
              ours.peakMebibytes / peer.peakMebibytes);
  fs::remove(file);

  const auto chapter = page(5000);
  double best = 1e9;
  // Rendered in this process, since only time matters here; the best of five runs is reported.
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    const auto text = TalvoEPUBDocumentRenderer::chapterDocument(chapter, "Chapter", {});
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    if (text.empty()) return 1;
  }
  std::printf("render a 5,000-block chapter: %.1f ms (target < 50 ms)\n", best * 1000);
  return 0;
}
