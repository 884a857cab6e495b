// The least bookshelf: EPUB import, replacing a book's content, opening it,
// and the index file's rules (bytes, unreadable files, other windows' saves).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "language/StoreNoticeText.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "EPUBTestBooks.h"
#include "foundation/JsonCoding.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"
#include "support/MainLoopWait.h"
#include "support/RefusingDisk.h"
#include "support/TempTalvoHome.h"

using namespace epubtest;
namespace fs = std::filesystem;

namespace {

template <class T>
void waitFor(const std::optional<T>& result) {
  TALVO_WAIT_UNTIL(result.has_value());
}

// Turns a call that answers through a callback into one that returns its answer. T has to be a
// result type with ReaderLibraryFailure as its error, because that is what is returned when no
// answer comes.
template <class T>
T awaitResult(const std::function<void(std::function<void(T)>)>& start) {
  std::optional<T> result;
  start([&](T value) { result = std::move(value); });
  waitFor(result);
  // The wait can end without a value. Returning a failure then lets the test report it through its
  // usual checks, where reading an empty optional would be undefined.
  if (!result) return std::unexpected(ReaderLibraryFailure{ReaderLibraryError::missingFile});
  return std::move(*result);
}

} // namespace

class ReaderLibrary : public ::testing::Test {
protected:
  ReaderLibraryStore::Result<ReaderBook> import(ReaderLibraryStore& store, const fs::path& file) {
    return awaitResult<ReaderLibraryStore::Result<ReaderBook>>(
        [&](auto done) { store.importBook(file, std::nullopt, done); });
  }
  // This form takes the whole new content as bytes. The tests of streamed updates call the other
  // overload, which takes a function that writes the content to a file.
  ReaderLibraryStore::Result<ReaderBook> update(ReaderLibraryStore& store, const ReaderBook& book, std::string data) {
    return awaitResult<ReaderLibraryStore::Result<ReaderBook>>(
        [&](auto done) { store.updateStoredBook(book, std::move(data), done); });
  }
  // A missing or unreadable index reads as empty text, so a test that searches it fails on its
  // expectation and does not throw.
  std::string indexText() { return runtime::readWholeFile(folder.path() / "lib" / "books-v1.json").value_or(""); }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  // This names the folder but does not create it. The first test depends on that when it checks
  // that a store makes nothing on disk by itself.
  fs::path library() { return folder.path() / "lib"; }
};

TEST_F(ReaderLibrary, ImportsAnEPUBOnceAndWritesTheIndex) {
  ReaderLibraryStore store(library());
  EXPECT_TRUE(store.books().empty());
  EXPECT_FALSE(fs::exists(library())); // nothing written until something changes

  // The upper-case extension is accepted, and the stored copy gets a lower-case one. The title
  // comes from inside the book, not from the name "My Book".
  const auto source = folder.write("My Book.EPUB", ownBook("Stored title"));
  auto book = import(store, source);
  ASSERT_TRUE(book) << book.error().raw();
  EXPECT_EQ(book->title, "Stored title");
  EXPECT_EQ(book->storedFileName, book->id.uuidString() + ".epub");
  EXPECT_EQ(book->contentFingerprint->size(), 64u);
  // The time is a whole number of milliseconds: dividing by 1.0 leaves no remainder. The last
  // check compares these books with the ones read back from the index, and that needs times that
  // survive being written as text.
  EXPECT_EQ(std::fmod(book->addedAt.timeIntervalSince1970() * 1000, 1.0), 0.0);
  EXPECT_EQ(store.fileURL(*book).value(), library() / "files" / book->storedFileName);

  // The same bytes again: the same book, no second file.
  folder.write("other.epub", ownBook("Another"));
  ASSERT_TRUE(import(store, folder.path() / "other.epub"));
  auto again = import(store, source);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, book->id);
  // The other book was imported in between and would stand in front, so finding the first one here
  // shows that importing it again moves it back to the front. Three imports leave two files.
  EXPECT_EQ(store.books().front().id, book->id);
  EXPECT_EQ(std::distance(fs::directory_iterator(library() / "files"), fs::directory_iterator()), 2);

  const auto text = indexText();
  // The index is compact JSON with its keys in alphabetical order, which later tests use when they
  // replace pieces of its text. Fields without a value are left out and not written as null.
  EXPECT_TRUE(text.starts_with("{\"books\":[{\"addedAt\":")) << text;
  EXPECT_TRUE(text.ends_with("],\"version\":1}")) << text;
  EXPECT_EQ(text.find("null"), std::string::npos);
  EXPECT_EQ(text.find("windowOpenedAt"), std::string::npos);

  ReaderLibraryStore reopened(library());
  EXPECT_EQ(reopened.books(), store.books());
}

// Books handed over together land as if handed one after another: the last given at the front, whichever
// finished copying first (a long book first, short ones after it).
TEST_F(ReaderLibrary, BooksHandedOverTogetherKeepTheOrderGiven) {
  ReaderLibraryStore store(library());
  std::vector<fs::path> files;
  // The long book is about 8 MB against a few dozen bytes for the others, so if the copies ran
  // side by side it would finish well after books handed over later.
  std::string longBook = "Chapter 1\n";
  while (longBook.size() < 8'000'000) longBook += "A long line of a long book that takes its time to copy.\n";
  files.push_back(folder.write("long.txt", longBook));
  for (int k = 0; k < 20; ++k)
    files.push_back(folder.write("short " + std::to_string(k) + ".txt",
                                 "Chapter 1\nA short book, number " + std::to_string(k) + ".\n"));
  std::vector<std::string> completed;
  // All 21 imports are started before anything waits. The name is copied into the callback, while
  // the list is shared and outlives the wait below.
  for (const auto& file : files)
    store.importBook(file, std::nullopt, [&completed, name = file.stem().string()](auto book) {
      EXPECT_TRUE(book) << name;
      completed.push_back(name);
    });
  TALVO_WAIT_UNTIL(completed.size() == files.size());
  std::vector<std::string> given;
  for (const auto& file : files) given.push_back(file.stem().string());
  // The callbacks come in the order of the calls, and the shelf shows the reverse of it, since
  // each new book goes to the front. A text file takes its title from its name without the
  // extension, which makes the two lists comparable.
  EXPECT_EQ(completed, given);
  std::vector<std::string> shelf;
  for (const auto& book : store.books()) shelf.push_back(book.title);
  EXPECT_EQ(shelf, std::vector<std::string>(given.rbegin(), given.rend()));
}

TEST_F(ReaderLibrary, RefusesWhatIsNotABook) {
  ReaderLibraryStore store(library());
  // These are turned away at different depths: by the extension, by not being an archive, and by
  // being an archive that lacks a package document.
  const std::pair<std::string, std::string> files[] = {
      {"notes.pdf", "no book format"},
      {"broken.epub", "not a zip"},
      {"nopackage.epub", archive({{"mimetype", "application/epub+zip"}})},
  };
  for (const auto& [name, bytes] : files) {
    EXPECT_FALSE(import(store, folder.write(name, bytes))) << name;
  }
  // The file is still there from the loop above. The reason is a variant that can hold other kinds
  // of error too, so std::get also checks that it is the library's own.
  EXPECT_EQ(std::get<ReaderLibraryError>(import(store, folder.path() / "notes.pdf").error().reason),
            ReaderLibraryError::unsupportedFormat);
  EXPECT_TRUE(store.books().empty());
  // The folder for the files may be missing or may exist, but a refused import must not leave a
  // copy in it.
  EXPECT_FALSE(fs::exists(library() / "files") && !fs::is_empty(library() / "files"));
}

TEST_F(ReaderLibrary, UnreadableIndexIsKeptAsideAndOtherWindowsSavesSurvive) {
  fs::create_directories(library());
  // The text is valid JSON but carries version 2, while the store writes version 1, so it counts
  // as unreadable.
  runtime::writeFileAtomically(library() / "books-v1.json", "{\"books\":[],\"version\":2}").value();
  ReaderLibraryStore first(library());
  EXPECT_TRUE(first.books().empty());
  // The second store is opened before the first one saves, so it starts with an empty list. Its
  // own save would lose book A unless it takes in what has been written to disk in the meantime.
  ReaderLibraryStore second(library());

  ASSERT_TRUE(import(first, folder.write("a.epub", ownBook("A"))));
  ASSERT_TRUE(import(second, folder.write("b.epub", ownBook("B"))));

  bool keptAside = false;
  for (const auto& entry : fs::directory_iterator(library()))
    keptAside |= entry.path().filename().string().starts_with("books-v1.json.unreadable-");
  EXPECT_TRUE(keptAside);
  ReaderLibraryStore third(library());
  ASSERT_EQ(third.books().size(), 2u); // the second window's save kept the first's book
}

// With the index gone, the files themselves are what is left to go by: the identity comes from the
// stored file's name and an EPUB's title from its content.
TEST_F(ReaderLibrary, BooksWhoseIndexIsLostAreFoundAgainInTheirFolder) {
  std::vector<ReaderBook> imported;
  {
    ReaderLibraryStore store(library());
    imported.push_back(import(store, folder.write("novel.epub", ownBook("Novel"))).value());
    imported.push_back(import(store, folder.write("notes.txt", "Some notes.\n")).value());
  }
  // Two things in the folder must not become books: a directory whose name ends in .epub, and a
  // text file whose name is not a book's identity.
  fs::create_directories(library() / "files" / "folder.epub");
  runtime::writeFileAtomically(library() / "files" / "loose.txt", "not one of ours").value();

  // The empty string stands for removing the index altogether. By the second round the first has
  // already written a new index, so that is the one removed.
  for (const char* damage : {"{\"books\":[", ""}) {
    SCOPED_TRACE(*damage ? "damaged index" : "no index");
    if (*damage)
      runtime::writeFileAtomically(library() / "books-v1.json", damage).value();
    else
      fs::remove(library() / "books-v1.json");
    ReaderLibraryStore restarted(library());
    auto books = restarted.books();
    ASSERT_EQ(books.size(), 2u);
    // The order of books found again is not part of what is checked, so they are sorted by format,
    // which puts the EPUB before the text.
    std::ranges::sort(books, {}, [](const ReaderBook& book) { return static_cast<int>(book.format); });
    EXPECT_EQ(books[0].id, imported[0].id);
    EXPECT_EQ(books[0].title, "Novel") << "an EPUB says its own title";
    EXPECT_EQ(books[1].id, imported[1].id);
    EXPECT_EQ(books[1].format, ReaderBookFormat::text);
    EXPECT_EQ(ReaderLibraryStore(library()).books().size(), 2u) << "the found books are written to the new index";
  }
  (void)runtime::takeStoreNotices();
}

// A damaged field costs a book only that field: its title, its place and the
// other books stay, and the notice counts the books that came back.
TEST_F(ReaderLibrary, ABookWithAWrongFieldKeepsItsTitleAndPlace) {
  std::vector<ReaderBook> imported;
  {
    ReaderLibraryStore store(library());
    imported.push_back(import(store, folder.write("novel.epub", ownBook("Novel"))).value());
    imported.push_back(import(store, folder.write("notes.txt", "Some notes.\n")).value());
    // The place is given values that can be recognised later: chunk 3 and character 42 must come
    // back in each of the cases below.
    ASSERT_TRUE(store.updateReadingProgress({std::nullopt, 3, 9, foundation::Date(1'700'000'000), 42}, imported[1].id));
  }
  // The good index is parsed once, and each case damages a fresh copy of it, so the damage does
  // not add up.
  const auto whole = foundation::parseJsonText(indexText()).value();
  const struct {
    const char* name;
    std::vector<std::string> path; // under the text book's entry
    foundation::Json value;
  } cases[] = {
      {"time past any calendar", {"addedAt"}, 1e300},
      {"place's time past any calendar", {"readingProgress", "updatedAt"}, -1e300},
      {"opened time of another type", {"windowOpenedAt"}, "yesterday"},
      {"format unknown", {"format"}, "scroll"},
      {"identity not one", {"id"}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = whole;
    // The entry is found by its stored file name, not by its position or its identity. The walk
    // then follows the keys one level at a time, for example into "readingProgress" and on to
    // "updatedAt", and overwrites what it arrives at.
    for (auto& entry : document["books"])
      if (entry["storedFileName"] == imported[1].storedFileName) {
        auto* field = &entry;
        for (const auto& key : c.path) field = &(*field)[key];
        *field = c.value;
      }
    // Notices reach the list through queued work, so that is run first and the list then emptied.
    // Otherwise a notice from the case before could be counted for this one.
    EXPECT_TRUE(testsupport::runQueuedWork());
    (void)runtime::takeStoreNotices();
    runtime::writeFileAtomically(library() / "books-v1.json", foundation::jsonText(document)).value();
    ReaderLibraryStore restarted(library());
    auto books = restarted.books();
    ASSERT_EQ(books.size(), 2u);
    std::ranges::sort(books, {}, [](const ReaderBook& book) { return static_cast<int>(book.format); });
    EXPECT_EQ(books[0], imported[0]) << "the other book is untouched";
    // In the last case the index has 7 for an identity, so the right one has to be recovered from
    // the stored file's name. In the same way the unknown format "scroll" must come back as text.
    EXPECT_EQ(books[1].id, imported[1].id);
    EXPECT_EQ(books[1].title, imported[1].title);
    EXPECT_EQ(books[1].format, ReaderBookFormat::text);
    ASSERT_TRUE(books[1].readingProgress);
    EXPECT_EQ(books[1].readingProgress->chunkIndex, 3);
    EXPECT_EQ(books[1].readingProgress->characterOffset, 42);
    bool counted = false;
    EXPECT_TRUE(testsupport::runQueuedWork());
    for (const auto& notice : runtime::takeStoreNotices())
      counted |= notice.kind == runtime::StoreNotice::Kind::setAside && notice.kept == 2u;
    EXPECT_TRUE(counted) << "the notice says both books came back";
  }
}

TEST_F(ReaderLibrary, StartDropsBooksWithoutFilesAndCleansTitles) {
  // Opening a library compares the index with the files on disk and tidies titles, and what it
  // changes is saved again at once.
  ReaderLibraryStore store(library());
  auto kept = import(store, folder.write("a.epub", ownBook("A"))).value();
  auto gone = import(store, folder.write("b.epub", ownBook("B"))).value();
  fs::remove(store.storedFileURL(gone));
  auto text = indexText();
  const std::string title = "\"title\":\"A\"";
  // The title becomes the book's own identity, a hyphen and a file name, and a start is expected
  // to cut it down to the file name. The search includes the quotes, so the title "B" is not
  // touched.
  text.replace(text.find(title), title.size(), "\"title\":\"" + kept.id.uuidString() + "-Report.txt\"");
  runtime::writeFileAtomically(library() / "books-v1.json", text).value();

  ReaderLibraryStore restarted(library());
  ASSERT_EQ(restarted.books().size(), 1u);
  EXPECT_EQ(restarted.books()[0].title, "Report.txt");
  EXPECT_EQ(indexText().find(gone.id.uuidString()), std::string::npos);
  // The identity is removed only when a real name follows it. With nothing but blanks after the
  // hyphen, or with no hyphen at all, cutting would leave no title, so the text stays as it is.
  EXPECT_EQ(ReaderLibraryFiles::normalizedTitle(kept.id.uuidString() + "-   "), kept.id.uuidString() + "-   ");
  EXPECT_EQ(ReaderLibraryFiles::normalizedTitle(kept.id.uuidString()), kept.id.uuidString());
}

TEST_F(ReaderLibrary, ReplacingContentKeepsTheOldFileWhenTheNewOneIsNotABook) {
  ReaderLibraryStore store(library());
  auto book = import(store, folder.write("a.epub", ownBook("Old"))).value();
  const auto before = runtime::readWholeFile(store.storedFileURL(book)).value();

  // The new content is checked before it replaces anything. After a refusal both the stored bytes
  // and the entry on the shelf must be the old ones, since the entry's fingerprint describes those
  // bytes.
  auto refused = update(store, book, "not a book");
  ASSERT_FALSE(refused);
  EXPECT_EQ(runtime::readWholeFile(store.storedFileURL(book)).value(), before);
  EXPECT_EQ(store.books().front(), book);

  auto updated = update(store, book, ownBook("New"));
  ASSERT_TRUE(updated) << updated.error().raw();
  EXPECT_EQ(updated->title, "New");
  EXPECT_NE(updated->contentFingerprint, book.contentFingerprint);
  // Replacing the content counts as an access, although this book was never opened in a window.
  EXPECT_TRUE(updated->windowLastAccessedAt);
  const auto stored = runtime::readWholeFile(store.storedFileURL(book)).value();
  EXPECT_NE(stored, before);
  EXPECT_EQ(ReaderLibraryFiles::contentFingerprintOfData(stored), updated->contentFingerprint);
  // The old content goes on a worker.
  TALVO_WAIT_UNTIL(std::ranges::none_of(fs::directory_iterator(library() / "files"), [](const auto& entry) {
    return entry.path().filename().string().starts_with(".validating-");
  }));

  // The content offered here is a good EPUB and the identity is on the shelf; what makes the
  // update fail is the format in the entry handed over.
  ReaderBook text = book;
  text.format = ReaderBookFormat::text;
  EXPECT_EQ(std::get<ReaderLibraryError>(update(store, text, ownBook()).error().reason),
            ReaderLibraryError::missingFile);
}

TEST_F(ReaderLibrary, StreamedUpdateReplacesTheFileOnlyWhenTheNewOneIsABook) {
  ReaderLibraryStore store(library());
  auto book = import(store, folder.write("a.epub", ownBook("Old"))).value();
  const fs::path stored = store.storedFileURL(book);
  const auto before = runtime::readWholeFile(stored).value();
  // The function passed in gets the stored file to read from and a separate staged path to write
  // to, and returns the new title. The stored file keeps its name and bytes until the staged one
  // has been accepted.
  const auto streamed = [&](ReaderLibraryStore::StagedWrite write) {
    return awaitResult<ReaderLibraryStore::Result<ReaderBook>>(
        [&](auto done) { store.updateStoredBook(book, std::move(write), done); });
  };
  const auto leftovers = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(library() / "files"))
      count += entry.path().filename().string().starts_with(".validating-");
    return count;
  };

  // The first writer reports a failure itself. The second claims success and returns a title but
  // leaves bytes that are no archive, so the store has to look at the staged file and not just at
  // the answer.
  const std::function<ReaderLibraryStore::Result<std::string>(const fs::path&)> refusals[] = {
      [](const fs::path&) -> ReaderLibraryStore::Result<std::string> {
        return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
      },
      [](const fs::path& staged) -> ReaderLibraryStore::Result<std::string> {
        (void)runtime::writeFileAtomically(staged, "not an archive");
        return std::string("Broken");
      },
  };
  for (const auto& refusal : refusals) {
    EXPECT_FALSE(streamed([&](const fs::path& from, const fs::path& staged) {
      EXPECT_EQ(from, stored);
      return refusal(staged);
    }));
    EXPECT_EQ(runtime::readWholeFile(stored).value(), before);
    EXPECT_EQ(store.books().front(), book);
    // After a refusal the staged file is already gone when the answer arrives, so this is checked
    // without waiting. After a successful update the old content is removed later, and the end of
    // the test waits for that.
    EXPECT_EQ(leftovers(), 0);
  }

  const auto replacement = ownBook("New");
  auto updated = streamed([&](const fs::path&, const fs::path& staged) -> ReaderLibraryStore::Result<std::string> {
    (void)runtime::writeFileAtomically(staged, replacement);
    return std::string("New");
  });
  ASSERT_TRUE(updated) << updated.error().raw();
  EXPECT_EQ(updated->title, "New");
  EXPECT_EQ(runtime::readWholeFile(stored).value(), replacement);
  EXPECT_EQ(updated->contentFingerprint, ReaderLibraryFiles::contentFingerprintOfData(replacement));
  EXPECT_EQ(store.books().front(), *updated);
  TALVO_WAIT_UNTIL(leftovers() == 0);
}

TEST_F(ReaderLibrary, AnUpdateWhoseStoreGoesFirstLeavesTheBookAsTheIndexDescribesIt) {
  auto store = std::make_unique<ReaderLibraryStore>(library());
  auto book = import(*store, folder.write("a.epub", ownBook("Old"))).value();
  const fs::path stored = store->storedFileURL(book);
  const auto before = runtime::readWholeFile(stored).value();
  // The writer runs on another thread, so both flags are atomic. One holds the writer back until
  // the store is gone, the other says that the new content has been written.
  std::atomic<bool> storeGone = false, written = false;
  store->updateStoredBook(
      book,
      [&](const fs::path&, const fs::path& staged) -> ReaderLibraryStore::Result<std::string> {
        while (!storeGone) std::this_thread::yield();
        (void)runtime::writeFileAtomically(staged, ownBook("New"));
        written = true;
        return std::string("New");
      },
      [](auto) { ADD_FAILURE() << "a store that is gone completes nothing"; });
  // Destroying the store must not wait for the writer: the writer spins until storeGone is set,
  // and that happens only after this line, so waiting here would never end.
  store.reset();
  storeGone = true;
  // The flag is part of the condition because a folder without staged files could also mean that
  // the writer has not begun. The wait also keeps the local variables alive while the writer still
  // uses them.
  TALVO_WAIT_UNTIL(written && std::ranges::none_of(fs::directory_iterator(library() / "files"), [](const auto& entry) {
                     return entry.path().filename().string().starts_with(".validating-");
                   }));
  // With nobody left to record the new content in the index, the stored file has to stay the old
  // one. Otherwise the fingerprint in the index would describe bytes that are no longer there.
  EXPECT_EQ(runtime::readWholeFile(stored).value(), before);
  ReaderLibraryStore reopened(library());
  ASSERT_EQ(reopened.books().size(), 1u);
  EXPECT_EQ(reopened.books().front().contentFingerprint, ReaderLibraryFiles::contentFingerprintOfData(before));
}

// What a run stopped in the middle of an update leaves beside the books: the
// next run's first store puts the book back to what its index records.
TEST_F(ReaderLibrary, TheNextRunPutsRightWhatAnUpdateStoppedMidwayLeft) {
  const auto earlierBytes = ownBook("Earlier"), newerBytes = ownBook("Newer");
  struct Case {
    const char* stoppedAt;
    std::string leftover; // beside the book; {} stands for its stored name
    std::string leftoverBytes;
    bool indexRecordsNewer;
    std::string bookAfter;
  };
  // The index decides. A file marked "-earlier-" with the book's name holds the former content: it
  // goes back while the index still records that content, and is dropped once the index records
  // the newer one. Staged files and those marked "-previous" are removed without touching the
  // book, which is why the last case keeps the newer bytes.
  const std::vector<Case> cases{
      {"while writing the new content", ".validating-1.epub", newerBytes, false, earlierBytes},
      {"after the new content took the book's name", ".validating-2-earlier-{}", earlierBytes, false, earlierBytes},
      {"after the index recorded it", ".validating-3-earlier-{}", earlierBytes, true, newerBytes},
      {"with a second name of an earlier version", ".validating-4-previous.epub", earlierBytes, false, newerBytes},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.stoppedAt);
    // The library is made in one folder and copied to another, so the store opened at the end is
    // the first one in this process to see that path.
    testsupport::TempFolder made, run;
    ReaderLibraryStore::Result<ReaderBook> book;
    {
      ReaderLibraryStore first(made.path() / "lib");
      book = import(first, made.write("a.epub", earlierBytes));
    }
    ASSERT_TRUE(book);
    // The same library as a run that has not opened it yet finds it.
    fs::copy(made.path() / "lib", run.path(), fs::copy_options::recursive);
    const fs::path stored = ReaderLibraryFiles::storedFileURL(*book, run.path());
    std::string leftover = each.leftover;
    // The stored name contains an identity made during the import, so it can be filled in only
    // now.
    if (const auto at = leftover.find("{}"); at != std::string::npos) leftover.replace(at, 2, book->storedFileName);
    (void)runtime::writeFileAtomically(stored.parent_path() / leftover, each.leftoverBytes);
    // In these cases the stop came after the new content had taken the book's name, so the stored
    // file gets the newer bytes. In the first case it keeps the earlier ones.
    if (each.leftover.find("earlier") != std::string::npos || each.leftover.find("previous") != std::string::npos)
      (void)runtime::writeFileAtomically(stored, newerBytes);
    // Exchanging just the fingerprint is enough to make the index record the newer content,
    // because that is what ties an entry to the bytes of its file.
    if (each.indexRecordsNewer) {
      auto text = runtime::readWholeFile(run.path() / "books-v1.json").value();
      const auto old = ReaderLibraryFiles::contentFingerprintOfData(earlierBytes);
      text.replace(text.find(old), old.size(), ReaderLibraryFiles::contentFingerprintOfData(newerBytes));
      (void)runtime::writeFileAtomically(run.path() / "books-v1.json", text);
    }

    ReaderLibraryStore next(run.path());
    TALVO_WAIT_UNTIL(!fs::exists(stored.parent_path() / leftover));
    EXPECT_EQ(runtime::readWholeFile(stored).value(), each.bookAfter);
    // One entry in the folder means that the book itself is all that is left, whether the leftover
    // was put back or removed.
    EXPECT_EQ(std::ranges::distance(fs::directory_iterator(stored.parent_path())), 1);
  }
}

TEST_F(ReaderLibrary, OpeningMarksTheWindowAndNeedsTheFile) {
  ReaderLibraryStore store(library());
  auto book = import(store, folder.write("a.epub", ownBook("A"))).value();
  auto opened = store.markWindowOpened(book.id).value();
  ASSERT_TRUE(opened.windowOpenedAt);
  auto reopened = store.markWindowOpened(book.id).value();
  // The time of the first opening is kept, and a second opening moves only the time of the last
  // access. That one may be equal, since both calls can fall within the same millisecond.
  EXPECT_EQ(reopened.windowOpenedAt, opened.windowOpenedAt);
  EXPECT_GE(*reopened.windowLastAccessedAt, *opened.windowLastAccessedAt);
  // The shelf's own entry, as a window's restore finds it: the change replaces the list it is in.
  EXPECT_TRUE(store.markWindowOpened(store.books().front().id));

  const auto presentation = store.presentation(reopened).value();
  EXPECT_EQ(presentation.kind, ReaderPresentation::Kind::epub);
  EXPECT_EQ(presentation.id(), "epub:" + store.storedFileURL(book).string());
  EXPECT_EQ(presentation.bookID, book.id);

  // The book is still on the shelf, but without its file there is nothing to show, and this is
  // reported as missingFile. An identity the shelf does not know fails as well.
  fs::remove(store.storedFileURL(book));
  EXPECT_EQ(std::get<ReaderLibraryError>(store.presentation(reopened).error().reason), ReaderLibraryError::missingFile);
  EXPECT_FALSE(store.markWindowOpened(foundation::UUID::random()));
}

TEST(ReaderPresentationIdentity, KindAndPathOnly) {
  const auto id = foundation::UUID::random();
  EXPECT_EQ(ReaderPresentation::epub("/a b:c.epub", "T", id).id(), "epub:/a b:c.epub");
  // Title and book identity do not enter the id, so the same file shown under another title counts
  // as the same presentation.
  EXPECT_EQ(ReaderPresentation::epub("/x", "T", id).id(), ReaderPresentation::epub("/x", "Other", std::nullopt).id());
  EXPECT_EQ(ReaderPresentation::archive("/x", "T", ReaderArchiveFormat::zip, id).id(), "zip:/x");
  EXPECT_EQ(ReaderPresentation::archive("/x", "T", ReaderArchiveFormat::rar, id).id(), "rar:/x");
  // The stored name of an archive format has to match exactly, while a file's extension is
  // compared without regard to case. ".text" is not taken for ".txt".
  EXPECT_FALSE(readerArchiveFormatFromRaw("ZIP"));
  EXPECT_EQ(readerBookFormat("Notes.TXT"), ReaderBookFormat::text);
  EXPECT_FALSE(readerBookFormat("notes.text"));
  EXPECT_FALSE(readerBookFormat("noextension"));
}

// Reading never waits on the disk: on a full one a book still opens and keeps
// its place in memory, the shelf says it could not save, and the next change
// once space is back writes what was kept.
TEST_F(ReaderLibrary, ABookOpensAndKeepsItsPlaceWhenTheIndexCannotBeWritten) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  const auto shelf = disk.path() / "lib";
  ReaderLibraryStore store(shelf);
  auto book = import(store, folder.write("a.epub", ownBook("A")));
  ASSERT_TRUE(book);
  // Notices from the import are cleared first, so the comparison further down can expect an exact
  // list.
  ASSERT_TRUE(testsupport::runQueuedWork());
  (void)runtime::takeStoreNotices();

  disk.fill();
  const auto opened = store.markWindowOpened(book->id);
  ASSERT_TRUE(opened) << opened.error().raw();
  EXPECT_TRUE(opened->windowOpenedAt);
  ASSERT_TRUE(store.updateReadingProgress({std::nullopt, 3, 9, {}, 12}, book->id));
  EXPECT_EQ(store.readingProgress(book->id)->chunkIndex, 3);
  // A second store knows only what is in the file, so an empty place here shows that the change
  // lives in the first store's memory alone.
  EXPECT_EQ(ReaderLibraryStore(shelf).readingProgress(book->id), std::nullopt) << "nothing reached the disk";
  ASSERT_TRUE(testsupport::runQueuedWork());
  // Two changes could not be saved, the opening and the place, yet there is a single notice for
  // the bookshelf.
  EXPECT_EQ(
      runtime::takeStoreNotices(),
      (std::vector{runtime::StoreNotice{
          runtime::StoreNotice::Kind::notSaved, runtime::StoredData::bookshelf, runtime::FileError::diskFull, {}}}));
  // Unlike the place in a book, a new title is not kept in memory when it cannot be saved: the
  // call fails and the old title stays. An import is refused in the same way.
  const auto renamed = store.renameBook(book->id, "Refused");
  ASSERT_FALSE(renamed) << "a change of the shelf itself still fails";
  EXPECT_EQ(store.books().front().title, "A");
  // Both say the disk is full, not only that the shelf was not saved.
  const std::string full = storeFailureReason(runtime::FileError::diskFull);
  EXPECT_NE(renamed.error().localizedDescription().find(full), std::string::npos)
      << renamed.error().localizedDescription();
  const auto refused = import(store, folder.write("b.epub", ownBook("B")));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().localizedDescription().find(full), std::string::npos)
      << refused.error().localizedDescription();
  ASSERT_TRUE(testsupport::runQueuedWork());
  (void)runtime::takeStoreNotices();

  disk.giveSpaceBack();
  // Saving the new title writes the whole list, so the place and the opening time kept from before
  // go to disk with it. After that no store is left waiting to be saved.
  ASSERT_TRUE(store.renameBook(book->id, "Renamed"));
  ReaderLibraryStore reread(shelf);
  ASSERT_EQ(reread.books().size(), 1u);
  EXPECT_EQ(reread.books().front().title, "Renamed");
  EXPECT_EQ(reread.readingProgress(book->id)->chunkIndex, 3);
  EXPECT_TRUE(reread.books().front().windowOpenedAt);
  EXPECT_TRUE(runtime::retryUnsavedStores().empty());
}

// A disk with room for part of the book: the copy stops partway, and the
// failure names the full disk; nothing of the copy stays.
TEST_F(ReaderLibrary, AnImportThatFillsTheDiskPartwayNamesTheFullDisk) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  const auto shelf = disk.path() / "lib";
  ReaderLibraryStore store(shelf);
  // A first book goes in while there is room, so the library folder exists and the count at the
  // end has something to start from.
  ASSERT_TRUE(import(store, folder.write("a.epub", ownBook("A"))));
  // All but a little of the disk taken.
  struct statvfs space {};
  ASSERT_EQ(::statvfs(disk.path().c_str(), &space), 0);
  constexpr off_t leftFree = 256 * 1024;
  // The free blocks times their size give the free bytes, and all but 256 KiB of that is taken.
  // The book that follows is 2,000,011 bytes long, so its copy can begin but cannot end.
  const off_t taken = static_cast<off_t>(space.f_bavail * space.f_frsize) - leftFree;
  const int filler = ::open((disk.path() / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(filler, 0);
  // posix_fallocate reserves real blocks, where merely setting the length could leave a sparse
  // file that takes no room. It returns the error number itself, so zero means success.
  ASSERT_EQ(::posix_fallocate(filler, 0, taken), 0);
  ::close(filler);

  const auto refused = import(store, folder.write("long.txt", "Chapter 1\n" + std::string(2'000'000, 'a') + "\n"));
  ASSERT_FALSE(refused);
  const std::string full = storeFailureReason(runtime::FileError::diskFull);
  EXPECT_NE(refused.error().localizedDescription().find(full), std::string::npos)
      << refused.error().localizedDescription();
  ASSERT_EQ(store.books().size(), 1u);
  std::size_t stored = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(shelf / "files")) ++stored;
  // The single file belongs to the book imported before the disk was filled.
  EXPECT_EQ(stored, 1u) << "nothing of the refused copy stays";
  fs::remove(disk.path() / "filler");
  disk.giveSpaceBack();
}
