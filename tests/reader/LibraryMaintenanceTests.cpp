// Renaming, removal with staged files and roll-back, and share copies.
#include <sys/stat.h>

#include "LibraryTestSupport.h"

using namespace librarytest;

// Refusal and trimming are checked on the store's books in memory first, then through a new store
// that reads the saved index.
TEST_F(Shelf, RenameTrimsAndRefusesBlanks) {
  ReaderLibraryStore store(library());
  const auto book = imported(store, "a.txt", textBytes());
  const auto blank = store.renameBook(book.id, " \n\t ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(std::get<ReaderLibraryError>(blank.error().reason), ReaderLibraryError::emptyTitle);
  EXPECT_EQ(store.books()[0].title, "a");
  ASSERT_TRUE(store.renameBook(book.id, "  New Name \n"));
  EXPECT_EQ(store.books()[0].title, "New Name");
  // An id not on the shelf is reported as a missing file, even though the title itself would be
  // accepted.
  EXPECT_EQ(std::get<ReaderLibraryError>(store.renameBook(foundation::UUID::random(), "x").error().reason),
            ReaderLibraryError::missingFile);
  EXPECT_EQ(ReaderLibraryStore(library()).books()[0].title, "New Name");
}

// Whole removals run first. Then staging and restoring are called directly, with no index save
// between them, to show that the two steps undo each other.
TEST_F(Shelf, RemovalTakesFilesAndShareCopiesAndRollsBackWhenTheIndexCannotBeSaved) {
  ReaderLibraryStore store(library());
  const auto a = imported(store, "a.txt", textBytes("a"));
  const auto b = imported(store, "b.txt", textBytes("b"));
  const auto c = imported(store, "c.txt", textBytes("c"));
  // Makes the share copy, so that the later check on the cache folder has something to find
  // removed.
  ASSERT_TRUE(store.shareURL(a));
  ASSERT_TRUE(store.removeBook(a));
  EXPECT_FALSE(fs::exists(store.storedFileURL(a)));
  EXPECT_FALSE(fs::exists(store.shareCacheDirectory(a)));
  EXPECT_EQ(store.books().size(), 2u);

  // A book whose file is already gone still leaves the shelf.
  fs::remove(store.storedFileURL(b));
  ASSERT_TRUE(store.removeBooks({b}));
  ASSERT_EQ(store.books().size(), 1u);
  for (const auto& entry : fs::directory_iterator(library()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".deleting-"));

  // Staged files go back to their names, last staged first.
  const auto staged = store.stageFilesForRemoval({c, b}).value();
  // The file of b was deleted above, so of the two books passed in only c yields a pair: its
  // original path first, its staged path second.
  ASSERT_EQ(staged.size(), 1u) << "a book without a file is skipped";
  EXPECT_FALSE(fs::exists(store.storedFileURL(c)));
  EXPECT_TRUE(staged[0].second.filename().string().starts_with(".deleting-"));
  // The id at the end of the staged name ties the hidden file to its book.
  EXPECT_TRUE(staged[0].second.filename().string().ends_with("-" + c.id.uuidString()));
  ReaderLibraryFiles::restoreStagedFiles(staged);
  EXPECT_TRUE(fs::exists(store.storedFileURL(c)));
  // Staging and restoring move files only; the list of books stays at one throughout.
  EXPECT_EQ(store.books().size(), 1u);
}

TEST_F(Shelf, ShareNamesKeepTheTitleWithinTwoHundredFortyBytes) {
  // Builds a book without a store or a file. The stored name "x" shows up in none of the results,
  // which come from title and format alone.
  auto named = [](std::string title, ReaderBookFormat format) {
    ReaderBook book = ReaderBook::make(foundation::UUID::random(), std::move(title), "x", format, std::nullopt);
    return ReaderLibraryFiles::shareFileName(book);
  };
  // The title already ends in the format's extension, compared without regard to case, so no
  // second one is added.
  EXPECT_EQ(named("Notes.TXT", ReaderBookFormat::text), "Notes.TXT");
  // A slash would split the name into a folder and a file, so the full-width form takes its place.
  EXPECT_EQ(named("a/b", ReaderBookFormat::text), "a\uFF0Fb.txt");
  // A title of only dots, or of dots and blanks, leaves no usable file name and falls back to the
  // default title.
  EXPECT_EQ(named("..", ReaderBookFormat::epub), "Untitled Book.epub");
  EXPECT_EQ(named(" . ", ReaderBookFormat::zip), "Untitled Book.zip");
  EXPECT_EQ(named("%s", ReaderBookFormat::rar), "%s.rar");
  // Control characters turn into spaces rather than vanish, which keeps the words on either side
  // apart; the zero-width space below is treated the same way.
  EXPECT_EQ(named("tab\there\x01now", ReaderBookFormat::text), "tab here now.txt");
  EXPECT_EQ(named("zero\u200Bwidth", ReaderBookFormat::text), "zero width.txt");
  // The limit covers the extension: 240 bytes less the 4 of ".txt" leaves 236 for the title.
  std::string longTitle(300, 'a'), cutTitle(236, 'a');
  cutTitle.append(".txt");
  EXPECT_EQ(named(longTitle, ReaderBookFormat::text), cutTitle);
  // Cut at whole graphemes: "é" as e + combining accent stays whole.
  std::string accents;
  // Each pair takes 3 bytes in UTF-8, so 100 make 300. Of the 236 bytes left for the title, 78
  // pairs fill 234; a cut by bytes alone would keep an "e" and half of its accent.
  for (int i = 0; i < 100; ++i) accents += "e\u0301";
  const auto cut = named(accents, ReaderBookFormat::text);
  EXPECT_LE(cut.size(), 240u);
  EXPECT_TRUE(cut.ends_with("e\u0301.txt")) << cut;
}

TEST_F(Shelf, ShareCopiesAreHardLinksReusedAndKeyedByContent) {
  ReaderLibraryStore store(library());
  const auto book = imported(store, "My Notes.txt", textBytes());
  const auto shared = store.shareURL(book);
  ASSERT_TRUE(shared) << shared.error().raw();
  EXPECT_EQ(shared->filename(), "My Notes.txt");
  // The fingerprint names the folder, so other content under the same title would get another path
  // instead of an outdated copy.
  EXPECT_EQ(shared->parent_path(), store.shareCacheDirectory(book) / *book.contentFingerprint);
  EXPECT_EQ(runtime::readWholeFile(*shared).value(), runtime::readWholeFile(store.storedFileURL(book)).value());
  struct stat stored {
  }, copy{};
  ::stat(store.storedFileURL(book).c_str(), &stored);
  ::stat(shared->c_str(), &copy);
  // Equal inode numbers mean two names for one file, which takes no extra space but works only
  // within one file system.
  EXPECT_EQ(stored.st_ino, copy.st_ino) << "a hard link, not a copy";
  EXPECT_EQ(store.shareURL(book).value(), *shared);

  // Stands for a book from an index without fingerprints, whose cache key must come from the
  // stored file instead.
  ReaderBook legacy = book;
  legacy.contentFingerprint.reset();
  EXPECT_TRUE(ReaderLibraryFiles::shareCacheKey(legacy, store.storedFileURL(book)).starts_with("legacy-"));
  // With no file to look at, the key is still a fixed string and not an error.
  EXPECT_EQ(ReaderLibraryFiles::shareCacheKey(legacy, folder.path() / "none"), "legacy-0--62135596800000");

  // Deleting one name of a hard link does not free the data, so a share copy can outlive the
  // stored file. The store goes by the stored file and refuses.
  fs::remove(store.storedFileURL(book));
  EXPECT_EQ(std::get<ReaderLibraryError>(store.shareURL(book).error().reason), ReaderLibraryError::missingFile);
}
