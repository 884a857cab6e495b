// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "LoadingTestBooks.h"
#include "reader/formats/ReaderDocumentStream.h"

#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

using namespace reader;

// Runs real document loads on worker threads and checks what reaches the handlers: snapshots, a
// final result, or nothing after a cancel or a dropped stream. This struct gathers the deliveries
// of one load, and collectInto builds the handlers that fill it. Deliveries need the main loop, so
// the tests wait with macros that keep it turning and then compare. The fixture lets workers
// finish between tests, because the count of running workers is shared by the whole process.
struct Collected {
  std::vector<ReaderDocument> documents;
  // Two layers: the outer optional is empty until the load ends, and the inner one is empty when
  // it ended without an error.
  std::optional<std::optional<ReaderLoadError>> finished;
  // Declared last, so it is destroyed first, while the members the handlers write to still exist.
  std::unique_ptr<ReaderDocumentStream> stream;
};

// The handlers hold a reference, so the target must stay in place and outlive the stream.
ReaderDocumentStream::Handlers collectInto(Collected& out) {
  return {[&out](ReaderDocument d) { out.documents.push_back(std::move(d)); },
          [&out](std::optional<ReaderLoadError> e) { out.finished = std::move(e); }};
}

// TearDown runs after the test's local streams are gone and before these folders are removed, so
// no worker is still reading a file when its folder goes away.
class DocumentStream : public ::testing::Test {
protected:
  // Every worker a test started has let go before the next test begins.
  void TearDown() override { TALVO_WAIT_UNTIL(ReaderDocumentStream::runningWorkers() == 0); }
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
};

TEST_F(DocumentStream, AFileArrivesAsSnapshotsOfOneLoadThenEnds) {
  const auto text = readertest::chapterBook(45);
  const auto path = folder.write("book.txt", text);
  Collected first;
  first.stream = ReaderDocumentStream::file(path, "book", collectInto(first));
  TALVO_WAIT_UNTIL(first.finished.has_value());
  // This looks at the inner optional: the load has ended, and it carries no error.
  EXPECT_FALSE(*first.finished);
  ASSERT_EQ(first.documents.size(), 3u);
  // Each snapshot is a document of its own, but all share one id, which ties them to the same
  // load.
  for (const auto& d : first.documents) EXPECT_EQ(d.id, first.documents[0].id);
  EXPECT_TRUE(first.documents.back().isComplete);
  EXPECT_EQ(first.documents.back().title, "book");

  // The second load has its own id and takes the chapters from the index at once.
  Collected second;
  second.stream = ReaderDocumentStream::file(path, "book", collectInto(second));
  TALVO_WAIT_UNTIL(second.finished.has_value());
  ASSERT_EQ(second.documents.size(), 1u);
  EXPECT_NE(second.documents[0].id, first.documents[0].id);
  EXPECT_EQ(second.documents[0].chapters, first.documents.back().chapters);
}

TEST_F(DocumentStream, BadFilesEndWithTheirError) {
  const auto big = folder.path() / "big.txt";
  { std::ofstream(big).put('a'); }
  // Stretching a one-byte file with truncate gives it a size one byte past the limit without
  // writing that much data.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(ReaderDocument::maximumTextBytes) + 1), 0);
  const auto fifo = folder.path() / "book.txt";
  // A plain open of a named pipe for reading blocks until a writer appears. The load has to report
  // that the path is not a regular file instead of hanging there.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::filesystem::path path;
    ReaderLoadError expected;
  };
  // An empty file and one with nothing but line breaks end with the same error, so having bytes is
  // not enough to count as readable.
  const Case cases[] = {
      {big, ReaderLoadError::of(ReaderDocumentError::fileTooLarge)},
      {folder.write("empty.txt", ""), ReaderLoadError::of(ReaderDocumentError::noReadableText)},
      {folder.write("blank.txt", "\r\n\r\n"), ReaderLoadError::of(ReaderDocumentError::noReadableText)},
      {fifo, ReaderLoadError::ofFile(runtime::FileError::notRegular)},
      {folder.path() / "missing.txt", ReaderLoadError::ofFile(runtime::FileError::notFound)},
  };
  for (const auto& c : cases) {
    Collected out;
    out.stream = ReaderDocumentStream::file(c.path, "x", collectInto(out));
    TALVO_WAIT_UNTIL(out.finished.has_value());
    // Must be an ASSERT, since the lines below read through the inner optional.
    ASSERT_TRUE(*out.finished) << c.path;
    EXPECT_EQ((*out.finished)->kind, c.expected.kind) << c.path;
    EXPECT_EQ((*out.finished)->localizationKey(), c.expected.localizationKey()) << c.path;
    EXPECT_TRUE(out.documents.empty());
  }
}

TEST_F(DocumentStream, CancellingAfterTheFirstSnapshotEndsItQuietly) {
  Collected out;
  std::size_t atCancel = 0;
  out.stream = ReaderDocumentStream::data(readertest::chapterBook(300, 4000), "long", std::nullopt,
                                          {[&](ReaderDocument d) {
                                             out.documents.push_back(std::move(d));
                                             atCancel = out.documents.size();
                                             // Cancels from inside the delivery itself. The stream
                                             // pointer is already set here because snapshots
                                             // arrive through the main loop, after data() has
                                             // returned.
                                             out.stream->cancel();
                                           },
                                           [&](std::optional<ReaderLoadError> e) { out.finished = std::move(e); }});
  TALVO_WAIT_UNTIL(!out.documents.empty());
  TALVO_WAIT_UNTIL(ReaderDocumentStream::runningWorkers() == 0);
  // With the worker gone, a delivery could still be waiting in the main loop. Turning the loop a
  // little longer gives it the chance to show up.
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(out.documents.size(), atCancel);
  // A load its owner cancels does not report an end at all, not even a cancelled one.
  EXPECT_FALSE(out.finished.has_value());
}

TEST_F(DocumentStream, DroppingTheStreamDeliversNothingMore) {
  bool called = false;
  auto stream = ReaderDocumentStream::data(
      readertest::chapterBook(45), "t", std::nullopt,
      {[&](ReaderDocument) { called = true; }, [&](std::optional<ReaderLoadError>) { called = true; }});
  // Dropped before the main loop has turned once, so even a first snapshot that is already
  // prepared must not be delivered.
  stream.reset();
  TALVO_WAIT_UNTIL(ReaderDocumentStream::runningWorkers() == 0);
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
}

// The process end drops its streams and waits without a main loop: a long
// scan stops at its next cancellation check.
TEST_F(DocumentStream, WaitingForWorkersAfterDroppingALongLoadEndsWithNoneRunning) {
  auto stream = ReaderDocumentStream::data(readertest::chapterBook(300, 4000), "long", std::nullopt, {});
  // The worker counts as running as soon as data() returns, so a wait that starts right afterwards
  // cannot miss it.
  EXPECT_EQ(ReaderDocumentStream::runningWorkers(), 1);
  stream.reset();
  // The 30 seconds are an upper limit. The result is true when the last worker ended within it.
  EXPECT_TRUE(ReaderDocumentStream::waitForWorkers(std::chrono::seconds(30)));
  EXPECT_EQ(ReaderDocumentStream::runningWorkers(), 0);
}

// Quitting with a book still loading: the load is cancelled and its thread
// joined, however long the book, instead of a fixed wait for threads nobody holds.
TEST_F(DocumentStream, TheProcessEndCancelsAndJoinsLoadsStillOwned) {
  std::optional<ReaderLoadError> ended;
  // Kept apart from the error, so that an end without an error would still be noticed and then
  // fail the assertion below.
  bool finished = false;
  auto book = readertest::chapterBook(300, 4000);
  // Copied before the first load moves the text away.
  auto secondBook = book;
  auto stream =
      ReaderDocumentStream::data(std::move(book), "long", std::nullopt, {{}, [&](std::optional<ReaderLoadError> error) {
                                                                           finished = true;
                                                                           ended = std::move(error);
                                                                         }});
  auto another = ReaderDocumentStream::data(std::move(secondBook), "another", std::nullopt, {});
  EXPECT_EQ(ReaderDocumentStream::runningWorkers(), 2);
  ReaderDocumentStream::endAllWorkers();
  // Already zero without turning the main loop, because endAllWorkers joins the threads before it
  // returns.
  EXPECT_EQ(ReaderDocumentStream::runningWorkers(), 0);
  // The streams are still owned here, so the end is reported with the kind cancelled, unlike after
  // a call to cancel(). That report comes through the main loop and has to be waited for.
  TALVO_WAIT_UNTIL(finished);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->kind, ReaderLoadError::Kind::cancelled);
}

} // namespace
