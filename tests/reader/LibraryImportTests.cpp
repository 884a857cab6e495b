// Importing books of the four formats: validation by format (a FIFO refused), titles, the
// duplicate rule, adoption of old books without a fingerprint, the race of two
// imports of one file, a window closed mid-import, a copy left unlisted, and a
// library folder that cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "LibraryTestSupport.h"
#include "reader/library/ReaderLibraryFiles.h"
#include "runtime/BackgroundWork.h"

using namespace librarytest;

TEST_F(Shelf, ImportsEachFormatWithItsTitleAndStoredName) {
  ReaderLibraryStore store(library());
  const auto text = imported(store, "Notes.TXT", textBytes());
  EXPECT_EQ(text.format, ReaderBookFormat::text);
  EXPECT_EQ(text.title, "Notes");
  EXPECT_EQ(text.storedFileName, text.id.uuidString() + ".txt");

  const auto zip = imported(store, "stories.zip", zipBytes());
  EXPECT_EQ(zip.format, ReaderBookFormat::zip);
  EXPECT_EQ(zip.title, "stories");

  const auto rar = imported(store, "tales.rar", rarBytes({{"tales.txt", "Once upon a time there was a book."}}));
  EXPECT_EQ(rar.format, ReaderBookFormat::rar);
  EXPECT_EQ(rar.storedFileName, rar.id.uuidString() + ".rar");

  const auto epub = imported(store, "file-name.epub", epubBytes("The Metadata Title"));
  EXPECT_EQ(epub.title, "The Metadata Title");

  // Newest first; every file is in "files" under its id.
  ASSERT_EQ(store.books().size(), 4u);
  EXPECT_EQ(store.books()[0].id, epub.id);
  EXPECT_EQ(store.books()[3].id, text.id);
  for (const auto& book : store.books()) {
    EXPECT_TRUE(fs::exists(store.storedFileURL(book))) << book.title;
    ASSERT_TRUE(book.contentFingerprint);
    EXPECT_EQ(*book.contentFingerprint,
              ReaderLibraryFiles::contentFingerprintOfData(runtime::readWholeFile(store.storedFileURL(book)).value()));
  }
  ReaderLibraryStore reopened(library());
  EXPECT_EQ(reopened.books(), store.books());
}

TEST_F(Shelf, TitlesComeFromTheDownloadsFileNameAndFallBack) {
  ReaderLibraryStore store(library());
  // The downloads list passes the download's name; the file on disk may be called anything.
  auto report = import(store, folder.write("download-7", textBytes("report")), "Report 2024.txt");
  EXPECT_FALSE(report) << "the file itself has no book extension";
  report = import(store, folder.write("d7.txt", textBytes("report")), "Report 2024.txt");
  ASSERT_TRUE(report) << report.error().raw();
  EXPECT_EQ(report->title, "Report 2024");

  auto blank = import(store, folder.write("   .txt", textBytes("blank")));
  ASSERT_TRUE(blank) << blank.error().raw();
  EXPECT_EQ(blank->title, "Untitled Book");

  const std::string uuid = foundation::UUID::random().uuidString();
  auto named = import(store, folder.write(uuid + "-Kept Name.txt", textBytes("uuid")));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->title, "Kept Name");

  // An EPUB without a metadata title takes its stored file's name: its id.
  epubbook::Book untitled;
  untitled.title = "  ";
  untitled.chapters = {{"c1.xhtml", epubbook::xhtml("One", "<p>Words here.</p>")}};
  auto epub = import(store, folder.write("untitled.epub", untitled.bytes()));
  ASSERT_TRUE(epub) << epub.error().raw();
  EXPECT_EQ(epub->title, epub->id.uuidString());
}

TEST_F(Shelf, RefusesWhatTheReaderCannotOpenAndLeavesNothingBehind) {
  ReaderLibraryStore store(library());
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<ReaderLibraryError> libraryError;
  };
  const Case cases[] = {
      {"notes.text", textBytes(), ReaderLibraryError::unsupportedFormat},
      {"notes.pdf", textBytes(), ReaderLibraryError::unsupportedFormat},
      {"noextension", textBytes(), ReaderLibraryError::unsupportedFormat},
      {"pictures.rar", rarBytes({{"cover.jpg", "not text"}}), std::nullopt},
      {"pictures.zip", epubbook::zipBytes({{"cover.png", "png"}}), std::nullopt},
      {"broken.zip", "not a zip at all", std::nullopt},
      {"broken.epub", "not a zip at all", std::nullopt},
      {"binary.txt", std::string("\x00\x01\x02\x03\xff\xfe\x00\x00", 8) + std::string(4000, '\0'), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = import(store, folder.write(c.name, c.bytes));
    ASSERT_FALSE(result) << c.name;
    EXPECT_FALSE(result.error().localizedDescription().empty()) << c.name;
    if (c.libraryError) {
      EXPECT_EQ(std::get<ReaderLibraryError>(result.error().reason), *c.libraryError) << c.name;
    }
  }
  EXPECT_TRUE(store.books().empty());
  EXPECT_EQ(storedFileCount(), 0u);
  EXPECT_FALSE(fs::exists(indexFile()));

  // A missing source is the file system's error, not a format question.
  const auto missing = import(store, folder.path() / "gone.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(std::get<runtime::FileError>(missing.error().reason), runtime::FileError::notFound);
}

// A FIFO handed in as a book (nobody writes to it): an import that opened it
// would wait for a writer, and quitting would wait for the import.
TEST_F(Shelf, AFifoHandedInAsABookIsRefusedWithoutWaitingForAWriter) {
  const auto pipe = folder.path() / "pipe.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ReaderLibraryStore store(library());
  std::optional<ImportResult> result;
  store.importBook(pipe, std::nullopt, [&](ImportResult done) { result = std::move(done); });
  const bool ended = testsupport::spinUntil([&] { return result.has_value(); });
  if (!ended) {
    // A writer that comes and goes lets the waiting import end, and the suite with it.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    TALVO_WAIT_UNTIL(result.has_value());
  }
  ASSERT_TRUE(ended) << "the import waited for someone to write to the FIFO";
  ASSERT_FALSE(*result);
  // Named as a file that is no book, not as a shelf that could not be saved.
  EXPECT_EQ(std::get<ReaderLibraryError>(result->error().reason), ReaderLibraryError::unsupportedFormat);
  EXPECT_EQ(storedFileCount(), 0u);

  // Nor does its fingerprint wait, should the FIFO come after the look.
  auto reading = std::async(std::launch::async, [&] { return ReaderLibraryFiles::contentFingerprint(pipe); });
  const bool read = testsupport::spinUntil(
      [&] { return reading.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
  if (!read) {
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  ASSERT_TRUE(read) << "the fingerprint waited for someone to write to the FIFO";
  const auto fingerprint = reading.get();
  ASSERT_FALSE(fingerprint);
  EXPECT_EQ(std::get<runtime::FileError>(fingerprint.error().reason), runtime::FileError::notRegular);
}

TEST_F(Shelf, TextOverTheTextLimitIsTooLarge) {
  ReaderLibraryStore store(library());
  constexpr std::size_t limit = reader::ReaderDocument::maximumTextBytes;
  // Long paragraphs: the size is what counts, not the number of lines.
  std::string line;
  while (line.size() < 8000) line += "Words of a long book that goes on. ";
  line += "\n";
  std::string big;
  big.reserve(limit + 1);
  while (big.size() + line.size() <= limit) big += line;
  big.append(limit - big.size(), 'x');
  ASSERT_EQ(big.size(), limit);
  const auto atLimit = import(store, folder.write("exact.txt", big));
  EXPECT_TRUE(atLimit) << atLimit.error().raw();

  big += 'y';
  const auto over = import(store, folder.write("over.txt", big));
  ASSERT_FALSE(over);
  const auto* load = std::get_if<reader::ReaderLoadError>(&over.error().reason);
  ASSERT_NE(load, nullptr);
  EXPECT_TRUE(load->is(reader::ReaderDocumentError::fileTooLarge));
  EXPECT_EQ(storedFileCount(), 1u);
}

TEST_F(Shelf, SameContentIsOneBookPerFormat) {
  ReaderLibraryStore store(library());
  // Bytes that open both as an EPUB and as a ZIP of text.
  epubbook::Book both;
  both.title = "Twice";
  both.chapters = {{"c1.xhtml", epubbook::xhtml("One", "<p>Words here.</p>")}};
  both.extra = {{"notes.txt", "Plain text notes inside the archive."}};
  const std::string epub = both.bytes();
  auto first = imported(store, "a.epub", epub);
  ASSERT_TRUE(store.markWindowOpened(first.id));
  ASSERT_TRUE(store.updateReadingProgress({std::nullopt, 2, 5, {}, 10}, first.id));
  const auto before = store.books().front();
  imported(store, "other.txt", textBytes());

  auto again = imported(store, "copy of a.epub", epub);
  EXPECT_EQ(again, before) << "title, progress and window dates stay";
  EXPECT_EQ(store.books().front().id, first.id);
  EXPECT_EQ(storedFileCount(), 2u);

  // The same bytes as a ZIP are another book.
  auto asZip = imported(store, "a.zip", epub);
  EXPECT_NE(asZip.id, first.id);
  EXPECT_EQ(store.books().size(), 3u);
}

TEST_F(Shelf, AnOldBookWithoutFingerprintIsAdoptedNotCopied) {
  auto book = [&] {
    ReaderLibraryStore store(library());
    auto old = imported(store, "old.txt", textBytes("old"));
    imported(store, "newer.txt", textBytes("newer"));
    return old;
  }();
  // An index written before fingerprints existed.
  auto text = indexText();
  const std::string key = "\"contentFingerprint\":\"" + *book.contentFingerprint + "\",";
  ASSERT_NE(text.find(key), std::string::npos);
  text.erase(text.find(key), key.size());
  runtime::writeFileAtomically(indexFile(), text).value();

  ReaderLibraryStore store(library());
  ASSERT_FALSE(store.books()[1].contentFingerprint);
  auto adopted = imported(store, "same bytes again.txt", textBytes("old"));
  EXPECT_EQ(adopted.id, book.id);
  EXPECT_EQ(adopted.contentFingerprint, book.contentFingerprint);
  EXPECT_EQ(store.books().front().id, book.id);
  EXPECT_EQ(storedFileCount(), 2u);
  EXPECT_NE(indexText().find(key), std::string::npos);
}

TEST_F(Shelf, TwoImportsOfOneFileAtOnceEndWithOneBook) {
  ReaderLibraryStore store(library());
  const auto file = folder.write("race.txt", textBytes("race"));
  std::optional<ImportResult> first, second;
  store.importBook(file, std::nullopt, [&](ImportResult result) { first = std::move(result); });
  store.importBook(file, std::nullopt, [&](ImportResult result) { second = std::move(result); });
  waitFor(first);
  waitFor(second);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(*first && *second);
  EXPECT_EQ((*first)->id, (*second)->id);
  EXPECT_EQ(store.books().size(), 1u);
  EXPECT_EQ(storedFileCount(), 1u);
}

TEST_F(Shelf, AWindowClosedMidImportLeavesNoBookAndNoStrayFile) {
  // Large enough that the copy is seen before the import ends: the copy is
  // validated and flushed to the disk after it is made.
  std::string line;
  while (line.size() < 8000) line += "Words of a long book that goes on. ";
  line += "\n";
  std::string big = "Chapter 1\n";
  while (big.size() < 24'000'000) big += line;
  // The store goes once its copy is on disk; an import that was quicker than
  // the look is tried again with other bytes.
  bool caughtMidway = false;
  for (int attempt = 0; attempt < 5 && !caughtMidway; ++attempt) {
    auto store = std::make_unique<ReaderLibraryStore>(library());
    const auto removeAll = store->books();
    ASSERT_TRUE(store->removeBooks(removeAll));
    std::optional<ImportResult> result;
    store->importBook(folder.write("big.txt", big + std::to_string(attempt)), std::nullopt,
                      [&](ImportResult done) { result = std::move(done); });
    TALVO_WAIT_UNTIL(storedFileCount() > 0 || result);
    caughtMidway = !result;
    store.reset();
  }
  if (!caughtMidway) GTEST_SKIP() << "every import ended before its copy was seen";
  TALVO_WAIT_UNTIL(storedFileCount() == 0);
  EXPECT_TRUE(ReaderLibraryStore(library()).books().empty());
}

// At quit no delivery comes: an import whose store went mid-copy removes its
// copy itself before quitting ends, and a copy a killed program left unlisted
// goes at the next start.
TEST_F(Shelf, ACopyNoShelfListsGoesAtQuitAndAtTheNextStart) {
  std::string line;
  while (line.size() < 8000) line += "Words of a long book that goes on. ";
  line += "\n";
  std::string big = "Chapter 1\n";
  while (big.size() < 24'000'000) big += line;
  bool caughtMidway = false;
  for (int attempt = 0; attempt < 5 && !caughtMidway; ++attempt) {
    auto store = std::make_unique<ReaderLibraryStore>(library());
    ASSERT_TRUE(store->removeBooks(store->books()));
    std::optional<ImportResult> result;
    store->importBook(folder.write("big.txt", big + std::to_string(attempt)), std::nullopt,
                      [&](ImportResult done) { result = std::move(done); });
    TALVO_WAIT_UNTIL(storedFileCount() > 0 || result);
    caughtMidway = !result;
    store.reset();
    // As the end of main: the pool's work ends, the main loop runs no more.
    runtime::endBackgroundWork();
    if (caughtMidway) {
      EXPECT_EQ(storedFileCount(), 0u) << "the copy stayed after quitting";
    }
  }
  if (!caughtMidway) GTEST_SKIP() << "every import ended before its copy was seen";

  // A shelf with one book, and the copy a killed import left beside it.
  const fs::path earlier = folder.path() / "earlier";
  {
    ReaderLibraryStore store(earlier);
    (void)imported(store, "kept.txt", textBytes("kept"));
  }
  const fs::path shelf = folder.path() / "shelf";
  fs::copy(earlier, shelf, fs::copy_options::recursive);
  const auto left = shelf / "files" / (foundation::UUID::random().uuidString() + ".txt");
  runtime::writeFileAtomically(left, textBytes("left")).value();
  const auto interrupted = shelf / "files" / (foundation::UUID::random().uuidString() + ".txt.Xa81Qz");
  runtime::writeFileAtomically(interrupted, textBytes("half")).value();
  const auto foreign = shelf / "files" / "notes.txt";
  runtime::writeFileAtomically(foreign, "mine").value();
  ReaderLibraryStore started(shelf);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(interrupted)) << "a copy killed mid-way";
  EXPECT_TRUE(fs::exists(foreign)) << "only names an import makes";
  ASSERT_EQ(started.books().size(), 1u);
  EXPECT_TRUE(fs::exists(started.storedFileURL(started.books()[0])));
}

TEST_F(Shelf, AnotherWindowsImportsAndRemovalsStay) {
  ReaderLibraryStore first(library());
  ReaderLibraryStore second(library());
  const auto a = imported(first, "a.txt", textBytes("a"));
  const auto b = imported(second, "b.txt", textBytes("b"));
  EXPECT_EQ(second.books().size(), 2u) << "the second window's import kept the first's";
  ASSERT_TRUE(first.removeBook(b));
  ASSERT_TRUE(second.markWindowOpened(a.id));
  ReaderLibraryStore third(library());
  ASSERT_EQ(third.books().size(), 1u) << "the second window's save did not bring the removed book back";
  EXPECT_EQ(third.books()[0].id, a.id);
  EXPECT_TRUE(third.books()[0].windowOpenedAt);
}

TEST_F(Shelf, AReadOnlyLibraryFolderChangesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ReaderLibraryStore store(library());
  const auto book = imported(store, "a.txt", textBytes("a"));
  const auto shelf = store.books();
  const auto index = indexText();
  fs::permissions(library(), fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(library() / "files", fs::perms::owner_read | fs::perms::owner_exec);

  EXPECT_FALSE(import(store, folder.write("b.txt", textBytes("b"))));
  EXPECT_FALSE(store.renameBook(book.id, "New"));
  EXPECT_FALSE(store.removeBook(book));
  EXPECT_FALSE(store.markWindowOpened(book.id));
  EXPECT_FALSE(store.updateReadingProgress({std::nullopt, 1, 3, {}, std::nullopt}, book.id));
  EXPECT_EQ(store.books(), shelf);
  EXPECT_EQ(indexText(), index);
  EXPECT_TRUE(fs::exists(store.storedFileURL(book)));

  fs::permissions(library(), fs::perms::owner_all);
  fs::permissions(library() / "files", fs::perms::owner_all);
}
