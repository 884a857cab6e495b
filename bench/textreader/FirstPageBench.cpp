// Opens a 32 MiB text book in a reader screen's model and measures the time
// from its first snapshot to the first page on screen, against paginating
// that chunk alone in the same run. Run under a display (xvfb-run), pinned to
// two cores with taskset; the target is within 2 s.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "benchsupport/BenchTiming.h"
#include "reader/layout/ReaderPagination.h"
#include "reader/textreader/TextReaderModel.h"

namespace {

using benchsupport::Clock;
using benchsupport::milliseconds;
namespace fs = std::filesystem;

// A smaller book (in MiB) may be named as the only argument.
std::size_t bookBytes = 32 * 1024 * 1024 - 4096;
constexpr reader::ReaderSize window{1000, 800};

fs::path writeBook(const fs::path& folder) {
  const fs::path file = folder / "big book.txt";
  std::ofstream out(file, std::ios::binary);
  std::size_t written = 0;
  for (int chapter = 1; written < bookBytes; ++chapter) {
    std::string part = "Chapter " + std::to_string(chapter) + "\n";
    for (int line = 0; line < 60; ++line)
      part += "Line " + std::to_string(line) + " of a long book that goes on and on, page after page, to the end.\n";
    if (written + part.size() > bookBytes) part.resize(bookBytes - written);
    out << part;
    written += part.size();
  }
  return file;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1) bookBytes = std::stoul(argv[1]) * 1024 * 1024 - 4096;
  gtk_init();
  Glib::init();
  const fs::path folder = fs::temp_directory_path() / ("talvo-first-page-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_setenv("TALVO_HOME", folder.c_str(), TRUE);
  const auto book = writeBook(folder);

  reader::TextReaderInputs inputs;
  inputs.source = reader::TextReaderSource::file(book, "big book");
  runtime::UserDefaults defaults(folder / "defaults.json");
  auto owned = std::make_unique<reader::TextReaderModel>(std::move(inputs), defaults);
  auto& model = *owned;
  model.pagination().setScreenGeometry(model.pagination().spreadLayout().spreadGeometry(window));

  std::optional<Clock::time_point> firstSnapshot;
  std::optional<Clock::time_point> firstPage;
  auto loop = Glib::MainLoop::create();
  model.changed.connect([&] {
    if (!firstSnapshot && model.loading().document()) firstSnapshot = Clock::now();
    if (!firstPage && model.pagination().paginationReady() && !model.pagination().currentPages().empty()) {
      firstPage = Clock::now();
      loop->quit();
    }
  });
  model.handleAppear();
  loop->run();

  // The same chunk cut alone, with the same style and page.
  const auto text = model.loading().scriptConvertedText(model.pagination().currentChunkIndex());
  const auto style = model.pagination().spreadLayout().textStyle();
  const auto page = model.pagination().screenGeometry().viewport;
  const auto start = Clock::now();
  const auto pages = reader::ReaderPagination::paginate(*text, model.pagination().currentChunkIndex(), style, {}, page);
  const double alone = milliseconds(Clock::now() - start);
  const double shown = milliseconds(*firstPage - *firstSnapshot);
  std::printf("%zu-byte text book: first page %.1f ms after the first snapshot (%zu chunks in it, %s)\n", bookBytes,
              shown, model.loading().document()->chunks.size(),
              model.loading().document()->isComplete ? "complete" : "still loading");
  std::printf("paginating that chunk alone: %.1f ms (%zu pages); ratio %.2f; target: first page within 2000 ms\n",
              alone, pages.size(), shown / std::max(alone, 0.001));
  std::fflush(stdout);
  owned.reset(); // cancels the load
  // The load's worker must end before the process does.
  while (reader::ReaderDocumentStream::runningWorkers() > 0) g_main_context_iteration(nullptr, TRUE);
  fs::remove_all(folder);
  return shown <= 2000 ? 0 : 1;
}
