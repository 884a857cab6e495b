/*
 * Times the reader's heavy actions, each on its own stage. A first opening needs a process that
 * has loaded nothing yet, so inFreshProcess starts this program again with a flag, runFreshRow
 * runs that one row there and prints two numbers, and the parent reads them back. Second openings
 * run in this process after a discarded warm-up. The append rows share one imported book in static
 * state, and each successful append leaves its result as the starting point of the next.
 */
#include "ReaderRows.h"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "../reader/SyntheticBooks.h"
#include "export/epub/TalvoEPUBDocumentRenderer.h"
#include "export/epub/TalvoEPUBWriter.h"
#include "readaloud/text/ReaderSpeechParagraph.h"
#include "readaloud/views/TalvoReaderTTSView.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"
#include "reader/chrome/ReaderCatalogDrawer.h"
#include "reader/formats/ReaderDocumentStream.h"
#include "reader/library/ReaderLibraryStore.h"
#include "reader/textreader/TextReaderSettingBindings.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"

namespace responsiveness {

namespace {

namespace fs = std::filesystem;

// This is 432 bytes short of 32 MiB, which is 33,554,432.
constexpr std::size_t novelBytes = 33'554'000;
constexpr int novelChapters = 2000;
constexpr double importBarMs = 5000;
constexpr int bookChapters = 5000;
// An index counted from 0. With two chunks to a chapter it starts at chunk 7554 of 10,000, far
// enough down that lists have to scroll to it.
constexpr std::size_t currentChapter = 3777;
constexpr int chunksPerChapter = 2;
constexpr double firstFrameBarMs = 100;
constexpr std::size_t epubBookBytes = 59 * 1024 * 1024;
// A copy of the whole book would be 1.0 of its size.
constexpr double appendMemoryBar = 0.5;

std::vector<reader::ReaderNavigationChapter> bookChapterList() {
  std::vector<reader::ReaderNavigationChapter> chapters;
  // Each chapter carries the index of its first chunk: 0, 2, 4 and so on up to 9998.
  for (int i = 0; i < bookChapters; ++i)
    chapters.push_back({"第" + readerbench::chineseNumber(i + 1) + "章 风起云涌", i * chunksPerChapter});
  return chapters;
}

// --- Import of a 32 MiB text ------------------------------------------------------

const fs::path& novelFile(const fs::path& folder) {
  static const fs::path file = [&] {
    const auto path = folder / "novel.txt";
    (void)runtime::writeFileAtomically(path, readerbench::novel(novelBytes, novelChapters));
    return path;
  }();
  return file;
}

// From the import to the first page of the reader that opens the book; with
// `untilChaptersComplete`, on until its chapter list is complete.
Row importText(const fs::path& folder, bool untilChaptersComplete) {
  // The novel is made before the clock starts. It is written once per process, so later runs
  // import the same file.
  const auto& novel = novelFile(folder);
  // Each run imports a book never opened before: no chapter record of it is kept.
  std::error_code cleared;
  fs::remove_all(reader::ReaderChapterIndexCache::directory(), cleared);
  ReaderLibraryStore store(folder / ("library-" + foundation::UUID::random().uuidString()));
  Stage stage;
  std::unique_ptr<reader::TextReaderView> view;
  bool failed = false;
  const auto firstPage = [&] {
    // A failed import counts as finished, because the pages would never come and the wait would
    // not end. The label is marked after the timing.
    if (failed) return true;
    // The view exists only once the import has called back, so this is also the answer while the
    // import is still running.
    if (!view || view->shownLayer() != "pages") return false;
    auto& model = view->model();
    return model.pagination().paginationReady() && !model.pagination().currentPages().empty();
  };
  // The failure is tested first. After a failed import there is no view to ask for its document.
  const auto complete = [&] { return failed || (firstPage() && view->model().loading().document()->isComplete); };
  auto row = timeAction(
      untilChaptersComplete ? "32 MiB TXT import, chapters complete" : "32 MiB TXT import, first page",
      untilChaptersComplete ? std::nullopt : std::optional(importBarMs), stage,
      [&] {
        // The callback writes to locals of this function by reference. The wait below ends only
        // after it has set either `failed` or `view`, so they still exist when it runs.
        store.importBook(novel, std::nullopt, [&](ReaderLibraryStore::Result<ReaderBook> book) {
          if (!book) {
            failed = true;
            return;
          }
          reader::TextReaderInputs inputs;
          inputs.source = reader::TextReaderSource::file(store.storedFileURL(*book), book->title);
          inputs.isInBookshelf = true;
          view = std::make_unique<reader::TextReaderView>(std::move(inputs));
          stage.window.set_child(*view);
        });
      },
      [&] { return untilChaptersComplete ? complete() : firstPage(); });
  if (failed) row.action += " (import FAILED)";
  // The window lets go of the view before its owner deletes it.
  stage.window.unset_child();
  view.reset();
  // Workers may still be reading the stored book after the first page shows. They have to finish
  // before the library folder is deleted under them, and they would also disturb the next row.
  benchsupport::spinUntil([] { return reader::ReaderDocumentStream::runningWorkers() == 0; });
  std::error_code error;
  fs::remove_all(store.storageDirectory(), error);
  return row;
}

// --- Catalog, read-aloud stage and playlist of a 5,000-chapter book ---------------------

Row openCatalog(std::string action) {
  Stage stage;
  const auto chapters = bookChapterList();
  std::unique_ptr<reader::ReaderCatalogDrawer> drawer;
  // The name ends in the chapter's first chunk, not its index: chapter index 3777 gives 7554.
  const std::string name = "reader.catalog.chapter." + std::to_string(currentChapter * chunksPerChapter);
  return timeAction(
      std::move(action), firstFrameBarMs, stage,
      [&] {
        // The drawer is built and filled inside the action, so its construction counts towards the
        // first frame.
        drawer = std::make_unique<reader::ReaderCatalogDrawer>();
        reader::TalvoReaderChromeInputs inputs;
        inputs.title = "Book";
        inputs.chapters = chapters;
        inputs.currentChunkIndex = static_cast<std::int64_t>(currentChapter) * chunksPerChapter;
        inputs.catalogTab = ReaderCatalogTab::catalog;
        drawer->update(inputs, 900);
        drawer->setOpen(true);
        stage.window.set_child(*drawer);
      },
      [&] {
        // Both parts are needed. The row of the current chapter must exist, and the list must have
        // scrolled away from the top, so a frame that still shows chapter one does not end the
        // timing.
        return findNamed(GTK_WIDGET(stage.window.gobj()), name) &&
               drawer->panel().chapterScrollerForTesting().get_vadjustment()->get_value() > 0;
      });
}

// Speaks nothing: the rows measure the views, not the synthesizer.
class SilentEngine : public readaloud::SpeechEngine {
public:
  // The handler is dropped, so the controller gets no progress or end events from this engine, and
  // nothing it reports moves the reading on while a view is timed.
  void setEventHandler(EventHandler) override {}
  std::vector<readaloud::ReaderSpeechVoice> installedVoices() override { return {}; }
  std::optional<std::string> defaultVoiceID(const std::string&) override { return std::nullopt; }
  // Reports speech until stopSpeaking() is called, so the reading counts as running although no
  // sound is made.
  void speak(readaloud::SpeechUtterance) override { speaking = true; }
  void stopSpeaking() override { speaking = false; }
  void pauseAtNextWord() override {}
  bool continueSpeaking() override { return false; }
  bool isSpeaking() const override { return speaking; }
  bool isPaused() const override { return false; }
  void releaseAudioOutput() override {}

private:
  bool speaking = false;
};

std::vector<std::string> bookChunks() {
  const std::string paragraph = "他走在路上，看着远方的山，心中想着过去的事情。天色渐渐暗了下来，风也大了。\n";
  // The size is in bytes, not characters. The paragraph has 37 characters of three bytes and a
  // line break, 112 bytes, so the loop stops after 33 of them at 3,696 bytes. The same chunk is
  // repeated 10,000 times, about 37 MB of text.
  std::string chunk;
  while (chunk.size() < 3600) chunk += paragraph;
  return std::vector<std::string>(static_cast<std::size_t>(bookChapters) * chunksPerChapter, chunk);
}

Row openStage(std::string action) {
  Stage stage;
  // The controller is declared before the view and so outlives it, as the view is built on it.
  readaloud::ReaderSpeechController controller(readaloud::ReaderSpeechControllerDependencies{
      std::make_unique<SilentEngine>(), readaloud::mainLoopSpeechScheduler()});
  readaloud::TalvoReaderTTSValues values{
      .title = "Book",
      .chunks = bookChunks(),
      .chapters = bookChapterList(),
      .textLayout = readaloud::TalvoReaderTTSTextLayout::continuous,
  };
  // Read aloud from the middle of the book, as a reader who opens the stage there.
  const int spoken = static_cast<int>(currentChapter) * chunksPerChapter;
  // Reading starts before the action, which later moves `values` into the view. The chunks and
  // chapters must be handed over while they are still here.
  controller.start(values.chunks, values.chapters, spoken, 0, "Book", 0);
  // The view is ready when the row of the spoken chunk, number 7554, exists, not merely when the
  // stage shows something.
  const std::string spokenRow = "reader.tts.webParagraph." + std::to_string(spoken);
  std::unique_ptr<readaloud::TalvoReaderTTSView> view;
  return timeAction(
      std::move(action), firstFrameBarMs, stage,
      [&] {
        view = std::make_unique<readaloud::TalvoReaderTTSView>(controller, std::move(values),
                                                               readaloud::TalvoReaderTTSActions{.setPanel = {}});
        stage.window.set_child(*view);
      },
      [&] { return findNamed(GTK_WIDGET(stage.window.gobj()), spokenRow) != nullptr; });
}

// --- Read-aloud panel of a 20,000-chunk book, opened over the reader ---------------------

// As long as a text book gets: 32 MiB of text in chunks of a chapter each.
constexpr int panelBookChunks = 20'000;
constexpr int panelSpokenChunk = 15'001;
// Far enough down to need scrolling, yet within the chunk, whose title line is followed by 14
// paragraphs.
constexpr std::size_t panelSpokenParagraph = 9;

reader::ReaderDocument panelBook() {
  const std::string paragraph = "他走在路上，看着远方的山，心中想着过去的事情。天色渐渐暗了下来，风也大了。\n";
  // Fourteen paragraphs of 112 bytes make 1,568 bytes. Together with a title for each of the
  // 20,000 chunks that comes to about 32 MB.
  std::string body;
  while (body.size() < 1500) body += paragraph;
  reader::ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "长篇小说";
  std::vector<std::string> chunks;
  chunks.reserve(panelBookChunks);
  // One chunk per chapter here, so a chapter's index and its chunk index are the same, unlike in
  // the 5,000-chapter book above.
  for (int i = 0; i < panelBookChunks; ++i) {
    const auto title = "第" + std::to_string(i + 1) + "章 风起云涌";
    chunks.push_back(title + "\n" + body);
    document.chapters.push_back({title, i});
  }
  document.chunks = reader::ReaderChunkList(std::move(chunks));
  return document;
}

// From the panel asked for to its spoken paragraph painted, while the book is read aloud far into it.
Row openBookPanel(std::string action) {
  Stage stage;
  runtime::UserDefaults::standard().setBool(reader::TextReaderSettingKeys::operationGuideSeen, true);
  reader::TextReaderInputs inputs;
  inputs.source = reader::TextReaderSource::inMemory(panelBook());
  auto* view = Gtk::make_managed<reader::TextReaderView>(std::move(inputs), runtime::UserDefaults::standard());
  auto& model = view->model();
  // The factory has to be in place before startReadAloud(), so that the controller it makes uses
  // the silent engine.
  model.readAloud().setSpeechControllerFactory([] {
    return std::make_unique<readaloud::ReaderSpeechController>(readaloud::ReaderSpeechControllerDependencies{
        std::make_unique<SilentEngine>(), readaloud::mainLoopSpeechScheduler()});
  });
  stage.window.set_child(*view);
  // The chunk index is compared as well, because pages of the chunk left behind could still count
  // as ready just after a jump. The chunk is captured by value, since the returned condition
  // outlives this call.
  const auto readyAt = [&](int chunk) {
    return [&model, chunk] {
      auto& pagination = model.pagination();
      return pagination.paginationReady() && pagination.currentChunkIndex() == chunk &&
             !pagination.currentPages().empty();
    };
  };
  // The book must be open at its first chunk before the jump to chunk 15,001 is asked for.
  stage.waitUntilPainted(readyAt(0));
  model.pagination().goToChunk(panelSpokenChunk);
  stage.waitUntilPainted(readyAt(panelSpokenChunk));
  model.readAloud().startReadAloud();
  // The controller is looked up after reading has started, and the seek below waits until it is
  // active.
  auto* speech = model.readAloud().speech();
  benchsupport::spinUntil([&] { return speech && speech->isActive(); });
  // The paragraphs are cut from the same chunk text that is being read, so the start of paragraph
  // 9 is a valid offset to seek to. With too few paragraphs, at() throws.
  const auto paragraphs =
      readaloud::ReaderSpeechParagraph::paragraphs(model.loading().document()->chunks[panelSpokenChunk]);
  speech->seekToCharacterOffset(paragraphs.at(panelSpokenParagraph).range.location);
  // Reading aloud gives its controls room under the pages: the pages settle into it before the panel is asked for.
  stage.waitUntilPainted(readyAt(panelSpokenChunk));
  const std::string spokenRow = "reader.tts.paragraph." + std::to_string(panelSpokenParagraph);
  auto row = timeAction(
      std::move(action), firstFrameBarMs, stage, [&] { model.overlays().setPanel(TalvoReaderPanel::tts); },
      [&] { return findNamed(GTK_WIDGET(stage.window.gobj()), spokenRow) != nullptr; });
  // Speech is stopped while the view still exists. Taking the managed view out of the window
  // destroys it, and the model with it.
  speech->stop();
  stage.window.unset_child();
  return row;
}

Row openPlaylist(std::string action) {
  Stage stage;
  const auto chapters = bookChapterList();
  std::unique_ptr<ReaderTTSPlaylistSheet> sheet;
  return timeAction(
      std::move(action), firstFrameBarMs, stage,
      [&] {
        sheet = std::make_unique<ReaderTTSPlaylistSheet>(
            ReaderTTSPlaylistSheetInputs{.title = "Book",
                                         .chapters = chapters,
                                         .currentIndex = static_cast<std::int64_t>(currentChapter) * chunksPerChapter,
                                         .bottomInset = 0,
                                         .select = {},
                                         .close = {}});
        stage.window.set_child(*sheet);
      },
      [&] {
        // Either the first row or the current one will do. The row times the first frame with
        // chapters in it, whether or not the list has scrolled yet.
        auto& list = sheet->list();
        return list.get_mapped() && (list.visibleRow(0) || list.visibleRow(currentChapter));
      });
}

// A second opening: the first one in this process loaded the styles and fonts.
Row secondOpening(const std::function<Row(std::string)>& open, std::string action) {
  // The figures of this opening are dropped; only its side effects on the process are wanted.
  open("warm-up");
  return open(std::move(action));
}

// --- EPUB append ---------------------------------------------------------------------

// A book of this program's own make, mostly pictures that do not compress.
std::string largeBook() {
  // The fixed seed makes the same pictures in every process.
  std::mt19937 random(7);
  std::vector<TalvoEPUBImageResource> pictures;
  nembra::WebEPUBDocumentSnapshot page{"Pictures", *foundation::URL::parse("https://talvobrowser.example/"), {}};
  std::size_t total = 0;
  // A picture of 1200 by 1000 pixels with three bytes each is about 3.6 MB, and the loop stops
  // once the total reaches 59 MiB, so it makes 18 of them. The PNG size is counted, not the raw
  // pixels.
  for (int i = 0; total < epubBookBytes; ++i) {
    constexpr int width = 1200, height = 1000;
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    guint8* pixels = gdk_pixbuf_get_pixels(picture);
    // Rows are addressed by the stride, because gdk-pixbuf may pad them beyond width times three.
    const int stride = gdk_pixbuf_get_rowstride(picture);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x) pixels[static_cast<std::size_t>(y) * stride + x] = random() & 0xFF;
    gchar* bytes = nullptr;
    gsize size = 0;
    // Compression level 0 saves time, since noise would not shrink. The buffer is allocated by
    // gdk-pixbuf, so it is copied into the resource and then freed.
    gdk_pixbuf_save_to_buffer(picture, &bytes, &size, "png", nullptr, "compression", "0", nullptr);
    g_object_unref(picture);
    const std::string url = "https://talvobrowser.example/p" + std::to_string(i) + ".png";
    pictures.push_back({*foundation::URL::parse(url), std::string(bytes, size), "image/png", "png"});
    g_free(bytes);
    total += pictures.back().data.size();
    // The block carries the same address as the picture resource, which ties the place in the page
    // to its data.
    page.blocks.push_back({nembra::WebEPUBDocumentSnapshot::Block::Kind::image, "", foundation::URL::parse(url)});
  }
  return TalvoEPUBWriter::makeBook("Pictures", "One", foundation::UUID::random().uuidString(), page,
                                   TalvoEPUBDocumentRenderer::packagedImages(pictures, 1))
      .value();
}

// Reads one figure of the status file in kB: for a line such as "VmRSS:   51200 kB" it returns
// 51200, as stoul skips the blanks and stops at the unit. A field that is not there gives 0.
std::size_t residentKilobytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::stoul(line.substr(field.size()));
  return 0;
}

// The book is replaced after each successful append, while `bookBytes` keeps the size of the file
// first imported.
struct AppendShelf {
  std::unique_ptr<ReaderLibraryStore> store;
  ReaderBook book;
  std::size_t bookBytes = 0;
};

AppendShelf& appendShelf(const fs::path& folder) {
  // Built once per process, in the folder of the first caller. The append rows then all work on
  // this one stored book.
  static AppendShelf shelf = [&] {
    AppendShelf made;
    const auto file = folder / "pictures.epub";
    (void)runtime::writeFileAtomically(file, largeBook());
    made.bookBytes = fs::file_size(file);
    made.store = std::make_unique<ReaderLibraryStore>(folder / "append-library");
    std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
    made.store->importBook(file, std::nullopt, [&](auto book) { imported = std::move(book); });
    benchsupport::spinUntil([&] { return imported.has_value(); });
    if (!*imported) {
      // Without the book no append row can run, so the process ends here instead of returning a
      // shelf with an empty book.
      std::fprintf(stderr, "the 59 MiB book was not imported: %s\n", imported->error().raw().c_str());
      std::exit(1);
    }
    // The outer star opens the optional and the inner one the result, whose error was ruled out
    // above.
    made.book = **imported;
    fs::remove(file);
    return made;
  }();
  return shelf;
}

// How the append used to run: the whole book read, unpacked, packed again and written, all in memory.
ReaderLibraryStore::Result<std::string> appendInMemory(const fs::path& stored,
                                                       const nembra::WebEPUBDocumentSnapshot& page) {
  auto bytes = runtime::readWholeFile(stored, ReaderLibraryFiles::maximumEPUBFileBytes);
  if (!bytes) return std::unexpected(ReaderLibraryFailure{bytes.error()});
  // Once the entries are unpacked the archive bytes are let go, so the old archive is not held in
  // memory next to the new one while that is packed.
  auto entries = TalvoEPUBWriter::readArchiveEntries(*bytes);
  *bytes = std::string();
  if (!entries) return std::unexpected(ReaderLibraryFailure{entries.error()});
  auto book = TalvoEPUBWriter::appendChapter(std::move(*entries), page, "Appended", {});
  if (!book) return std::unexpected(ReaderLibraryFailure{book.error()});
  return std::move(*book);
}

// The append as the window runs it; the memory row is the growth of the
// process's peak over the book's size. `inMemory`: the former way, for comparison.
Row appendChapter(const fs::path& folder, bool memory, bool inMemory = false) {
  // The shelf is fetched before the peak is reset. On first use it generates and imports the whole
  // book, and that memory must not count as the append's.
  auto& shelf = appendShelf(folder);
  Stage stage;
  const nembra::WebEPUBDocumentSnapshot page{
      "Appended", *foundation::URL::parse("https://talvobrowser.example/a"), {{{}, "A new chapter.", std::nullopt}}};
  std::optional<ReaderLibraryStore::Result<ReaderBook>> result;
  // The peak is counted from here on.
  std::ofstream("/proc/self/clear_refs") << "5";
  // Writing 5 to clear_refs sets the peak, VmHWM, back to the present resident size. The temporary
  // stream closes at the end of its statement, so the reset has taken place before this figure is
  // read.
  const std::size_t before = residentKilobytes("VmRSS:");
  auto row = timeAction(
      memory ? "EPUB append to a 59 MiB book, memory" : "EPUB append to a 59 MiB book", std::nullopt, stage,
      [&] {
        if (inMemory) {
          // The first callback does the heavy work in the background and therefore takes copies of
          // the path and the page. The second gets the finished bytes and hands them to the
          // library, so the timing covers both stages.
          runtime::runInBackground(
              [stored = shelf.store->storedFileURL(shelf.book), page] { return appendInMemory(stored, page); },
              [&](ReaderLibraryStore::Result<std::string> bytes) {
                if (!bytes) {
                  // The error becomes the result, because otherwise the wait for a result would
                  // never end.
                  result = std::unexpected(bytes.error());
                  return;
                }
                shelf.store->updateStoredBook(
                    shelf.book, std::move(*bytes),
                    [&](ReaderLibraryStore::Result<ReaderBook> book) { result = std::move(book); });
              });
          return;
        }
        // Here the library passes in the path of the stored book and that of a staged file, and
        // the writer goes from one to the other. This function returns only the title, so the
        // book's bytes do not pass through it.
        shelf.store->updateStoredBook(
            shelf.book,
            [page](const fs::path& stored, const fs::path& staged) -> ReaderLibraryStore::Result<std::string> {
              auto title = TalvoEPUBWriter::appendChapterToFile(stored, staged, page, "Appended", {});
              if (!title) return std::unexpected(ReaderLibraryFailure{title.error()});
              return std::move(*title);
            },
            [&](ReaderLibraryStore::Result<ReaderBook> book) { result = std::move(book); });
      },
      [&] { return result.has_value(); });
  // The next run appends to the updated book, so it grows by one small chapter each time. After a
  // failure the shelf keeps the book it had.
  if (!*result)
    row.action += " (FAILED)";
  else
    shelf.book = **result;
  if (inMemory) {
    row.action = memory ? "EPUB append in memory (former), memory" : "EPUB append in memory (former)";
    row.isComparison = true;
  }
  if (memory) {
    // The figures are unsigned, so a peak below the starting size would wrap round to a huge
    // number. Taking the smaller of the two makes the growth 0 in that case.
    const double grown =
        static_cast<double>(residentKilobytes("VmHWM:") - std::min(before, residentKilobytes("VmHWM:")));
    // The measured time is replaced by a ratio. If the peak grew by 10,000 kB over a book of
    // 64,800,000 bytes, that is 10,240,000 / 64,800,000, or about 0.16, well under the bar of 0.5.
    // The gap stays as measured.
    row.resultMs = grown * 1024 / static_cast<double>(shelf.bookBytes);
    row.resultUnit = "x book";
    row.resultBarMs = appendMemoryBar;
  }
  return row;
}

// --- Rows timed in a process of their own ---------------------------------------------

struct FreshRow {
  std::string action;
  std::function<Row(std::string)> open;
};

// The keys are what the parent passes to the child on the command line. Parent and child read the
// same table, so both know a row by the same name and label. std::less<> lets a string_view be
// looked up directly.
const std::map<std::string, FreshRow, std::less<>>& freshRows() {
  static const std::map<std::string, FreshRow, std::less<>> rows{
      {"catalog", {"catalog, 5,000 chapters, first opening", openCatalog}},
      {"stage", {"read-aloud stage, 5,000 chapters, first", openStage}},
      {"playlist", {"playlist, 5,000 chapters, first opening", openPlaylist}},
      {"bookpanel", {"read-aloud book panel, 20,000 chunks, first", openBookPanel}},
  };
  return rows;
}

// Starts this program again for the row and reads its figures back.
Row inFreshProcess(const std::string& name) {
  // The link names the running program itself, whatever path or working directory it was started
  // with.
  const auto self = fs::read_symlink("/proc/self/exe").string();
  const std::string flag(freshRowFlag);
  const char* arguments[] = {self.c_str(), flag.c_str(), name.c_str(), nullptr};
  gchar* output = nullptr;
  gint status = 0;
  // The figures stay 0 until the child's output has been read, and the label comes from the table
  // because the child prints numbers only.
  Row row{freshRows().find(name)->second.action, 0, 0, firstFrameBarMs};
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(arguments), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                &output, nullptr, &status, nullptr);
  // Both numbers must be there. If the start itself failed, the output may be null and is not
  // parsed.
  const bool read = ran && std::sscanf(output ? output : "", "%lf %lf", &row.longestGapMs, &row.resultMs) == 2;
  g_free(output);
  // A child that printed its figures and then crashed (in its exit handlers)
  // is a crash, whatever it printed.
  if (!ran)
    row.fault = "child not started";
  else if (WIFSIGNALED(status))
    row.fault = fmt::format("child CRASHED ({})", strsignal(WTERMSIG(status)));
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    row.fault = fmt::format("child FAILED (status {})", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  else if (!read)
    row.fault = "child FAILED (no figures)";
  return row;
}

} // namespace

// Returns nothing for an ordinary start, and otherwise the exit status for the child: 0 after
// printing its figures, 1 for a row name that is not in the table, which the parent reports as a
// failed child.
std::optional<int> runFreshRow(int argc, char** argv, const fs::path&) {
  if (argc < 3 || argv[1] != freshRowFlag) return std::nullopt;
  const auto row = freshRows().find(std::string_view(argv[2]));
  if (row == freshRows().end()) return 1;
  const auto measured = row->second.open(row->second.action);
  // The gap comes first and the result second, the order in which the parent reads them. It parses
  // from the start of standard output, so other text printed earlier would make the row fail.
  std::printf("%f %f\n", measured.longestGapMs, measured.resultMs);
  return 0;
}

std::vector<Action> readerActions(const fs::path& folder) {
  std::vector<Action> actions{
      {"import", [folder] { return importText(folder, false); }},
      {"importchapters", [folder] { return importText(folder, true); }},
  };
  // The suffix keeps the two openings apart: catalog-first runs in a new process, catalog in this
  // one after a warm-up. The name is captured by value because the action runs later.
  for (const auto& [name, row] : freshRows())
    actions.push_back({name + "-first", [name] { return inFreshProcess(name); }});
  actions.push_back({"catalog", [] { return secondOpening(openCatalog, "catalog, 5,000 chapters, second opening"); }});
  actions.push_back({"stage", [] { return secondOpening(openStage, "read-aloud stage, 5,000 chapters, again"); }});
  actions.push_back(
      {"playlist", [] { return secondOpening(openPlaylist, "playlist, 5,000 chapters, second opening"); }});
  actions.push_back(
      {"bookpanel", [] { return secondOpening(openBookPanel, "read-aloud book panel, 20,000 chunks, again"); }});
  // The two flags are `memory` and `inMemory`: the first picks the reported figure, the second the
  // way the append is done. Together they give these four rows.
  actions.push_back({"epubappend", [folder] { return appendChapter(folder, false); }});
  actions.push_back({"epubappendmemory", [folder] { return appendChapter(folder, true); }});
  actions.push_back({"epubappendformer", [folder] { return appendChapter(folder, false, true); }});
  actions.push_back({"epubappendformermemory", [folder] { return appendChapter(folder, true, true); }});
  return actions;
}

} // namespace responsiveness
