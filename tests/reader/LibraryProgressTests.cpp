// Reading positions and reader windows: clamping, writes only on change, the
// open-window list's order, closing, and presentations of stored books.
#include <sys/stat.h>

#include "LibraryTestSupport.h"

using namespace librarytest;

namespace {

// When stat fails, the zeroed struct is returned, so two missing files would compare as equal. The
// index must exist before the first call.
struct timespec modificationTime(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mtim;
}

// The nanoseconds count: a rewrite within the same second would otherwise go unnoticed.
bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

TEST_F(Shelf, PositionsAreClampedAndWrittenOnlyWhenTheyChange) {
  ReaderLibraryStore store(library());
  const auto book = imported(store, "a.txt", textBytes());
  struct Case {
    std::int64_t chunk, total;
    std::optional<std::int64_t> stored; // none: refused
  };
  // A chunk is clamped to 0 up to total - 1: 7 of 5 becomes 4 and -3 becomes 0. With a total of 0
  // or less there is no valid chunk, so the position is refused rather than clamped.
  for (const auto& c :
       {Case{7, 5, 4}, Case{-3, 5, 0}, Case{2, 5, 2}, Case{0, 0, std::nullopt}, Case{1, -1, std::nullopt}}) {
    // The values are, in order, the path inside an archive, the chunk, the number of chunks, the
    // time and the character offset.
    const auto saved = store.updateReadingProgress({std::nullopt, c.chunk, c.total, {}, std::nullopt}, book.id);
    ASSERT_EQ(saved.has_value(), c.stored.has_value()) << c.chunk << " of " << c.total;
    if (!c.stored) {
      EXPECT_EQ(std::get<ReaderLibraryError>(saved.error().reason), ReaderLibraryError::missingFile);
      continue;
    }
    EXPECT_EQ(store.readingProgress(book.id)->chunkIndex, *c.stored);
  }
  EXPECT_FALSE(store.updateReadingProgress({std::nullopt, 0, 1, {}, std::nullopt}, foundation::UUID::random()));
  EXPECT_FALSE(store.readingProgress(foundation::UUID::random()));

  ASSERT_TRUE(store.updateReadingProgress({"x.txt", 1, 3, {}, 120}, book.id));
  const auto first = *store.readingProgress(book.id);
  // A remainder of zero shows the time is whole milliseconds, the form the index stores, so the
  // position reads back equal from a new store.
  EXPECT_EQ(std::fmod(first.updatedAt.timeIntervalSince1970() * 1000, 1.0), 0.0);
  // Both the time and the bytes are kept, because rewriting the same content would change only the
  // file's modification time.
  const auto before = modificationTime(indexFile());
  const auto bytes = indexText();
  // The same position with another time writes nothing.
  ASSERT_TRUE(store.updateReadingProgress({"x.txt", 1, 3, foundation::Date(5), 120}, book.id));
  EXPECT_EQ(indexText(), bytes);
  EXPECT_TRUE(sameTime(modificationTime(indexFile()), before));
  // One more UTF-16 unit is a new position.
  ASSERT_TRUE(store.updateReadingProgress({"x.txt", 1, 3, {}, 121}, book.id));
  EXPECT_EQ(store.readingProgress(book.id)->characterOffset, 121);
  // Not strictly greater, since both saves can fall within the same millisecond.
  EXPECT_GE(store.readingProgress(book.id)->updatedAt, first.updatedAt);
  ReaderLibraryStore reopened(library());
  EXPECT_EQ(reopened.readingProgress(book.id), store.readingProgress(book.id));
}

TEST_F(Shelf, OpenWindowsAreListedNewestFirstAndCloseOneOrAll) {
  ReaderLibraryStore store(library());
  const auto a = imported(store, "a.txt", textBytes("a"));
  const auto b = imported(store, "b.txt", textBytes("b"));
  const auto c = imported(store, "c.txt", textBytes("c"));
  EXPECT_TRUE(store.booksWithOpenWindows().empty());

  const auto before = modificationTime(indexFile());
  ASSERT_TRUE(store.markAllWindowsClosed());
  EXPECT_TRUE(sameTime(modificationTime(indexFile()), before)) << "nothing open: nothing written";

  // Keeps the book as it was returned, to compare its dates after the second opening.
  const auto openedA = store.markWindowOpened(a.id).value();
  const auto openedB = store.markWindowOpened(b.id);
  ASSERT_TRUE(openedB);
  // Opening again keeps the first date and moves the book forward: a later
  // millisecond than b's, so the two dates cannot tie.
  TALVO_WAIT_UNTIL(wholeMillisecondsNow() > *openedB->windowLastAccessedAt);
  const auto again = store.markWindowOpened(a.id).value();
  EXPECT_EQ(again.windowOpenedAt, openedA.windowOpenedAt);
  EXPECT_GT(*again.windowLastAccessedAt, *openedA.windowLastAccessedAt);
  // The shelf lists newest imports first, so b would come before a there; this order comes from
  // the last access instead. The book c was never opened and is left out.
  auto open = store.booksWithOpenWindows();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].id, a.id);
  EXPECT_EQ(open[1].id, b.id);

  // Equal activity dates keep shelf order.
  ReaderBook x = c, y = b;
  x.windowOpenedAt = y.windowOpenedAt = foundation::Date(100);
  x.windowLastAccessedAt = y.windowLastAccessedAt = foundation::Date(100);
  // Neither may count as more recent when the dates are equal. A sort needs such a strict
  // comparison, and a tie must not depend on which book is passed first.
  EXPECT_FALSE(ReaderLibraryFiles::isMoreRecentlyActive(x, y));
  EXPECT_FALSE(ReaderLibraryFiles::isMoreRecentlyActive(y, x));

  ASSERT_TRUE(store.markWindowClosed(a.id));
  ASSERT_EQ(store.booksWithOpenWindows().size(), 1u);
  // Closing a book that was never opened still writes; an unknown one does nothing.
  const auto beforeClose = indexText();
  ASSERT_TRUE(store.markWindowClosed(c.id));
  ASSERT_TRUE(store.markWindowClosed(foundation::UUID::random()));
  // Opening an unknown book fails because there is no book to return, while closing one counts as
  // success, as nothing is left open.
  EXPECT_FALSE(store.markWindowOpened(foundation::UUID::random()));

  // A new store on the same folder plays the next start of the program: it knows only what the
  // index holds.
  ReaderLibraryStore relaunched(library());
  EXPECT_EQ(relaunched.booksWithOpenWindows().size(), 1u) << "windows open at quit are still listed";
  ASSERT_TRUE(relaunched.markAllWindowsClosed());
  EXPECT_TRUE(relaunched.booksWithOpenWindows().empty());
  // One search covers both window dates, as their keys share this beginning. Closing takes the
  // keys out of the index instead of leaving them with a null.
  EXPECT_EQ(indexText().find("window"), std::string::npos);
}

// One book of each format is shelved, since the kind of presentation follows the stored format.
// ZIP and RAR share the archive kind and differ only in the archive format.
TEST_F(Shelf, PresentationsFollowTheFormatAndNeedTheFile) {
  ReaderLibraryStore store(library());
  const auto zip = imported(store, "a.zip", zipBytes());
  const auto rar = imported(store, "b.rar", rarBytes({{"b.txt", "A rar book with text."}}));
  const auto text = imported(store, "c.txt", textBytes());
  const auto epub = imported(store, "d.epub", epubBytes("D"));

  const auto zipShown = store.presentation(zip).value();
  EXPECT_EQ(zipShown.kind, ReaderPresentation::Kind::archive);
  EXPECT_EQ(zipShown.archiveFormat, ReaderArchiveFormat::zip);
  EXPECT_EQ(zipShown.bookID, zip.id);
  // The id joins the format and the stored file's path, so two books cannot share one.
  EXPECT_EQ(zipShown.id(), "zip:" + store.storedFileURL(zip).string());
  EXPECT_EQ(store.presentation(rar)->archiveFormat, ReaderArchiveFormat::rar);
  EXPECT_EQ(store.presentation(text)->kind, ReaderPresentation::Kind::text);
  EXPECT_EQ(store.presentation(epub)->kind, ReaderPresentation::Kind::epub);

  // The book is still on the shelf; only its file is gone, and that alone makes the presentation
  // fail.
  fs::remove(store.storedFileURL(zip));
  EXPECT_EQ(std::get<ReaderLibraryError>(store.presentation(zip).error().reason), ReaderLibraryError::missingFile);
}
