// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "LoadingTestBooks.h"
#include "reader/chapters/ReaderChapterIndexCache.h"
#include "reader/chapters/ReaderProgressiveChapterLoader.h"

#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

namespace {

using namespace reader;
using Loader = ReaderProgressiveChapterLoader;
using Heading = ReaderChapterDetector::Heading;

// What one call of the loader left behind: the snapshots in the order they were delivered, and the
// outcome it returned at the end.
struct LoadRun {
  std::vector<ReaderDocument> documents;
  std::expected<void, ReaderLoadError> result;
};

// Runs the loader to its end on the calling thread. afterEach is called from inside the delivery
// of a snapshot, which lets a test cancel while the loader is still at work.
LoadRun load(const std::string& text, std::optional<std::string> sourceKey = std::nullopt,
             std::function<void(LoadRun&, runtime::Cancellable&)> afterEach = {}) {
  LoadRun run;
  runtime::Cancellable cancellable;
  // A fresh id for each call, so two loads of the same text can be told apart by their documents.
  const auto id = foundation::UUID::random();
  run.result = Loader::load(
      text, "Book", id, sourceKey,
      [&](ReaderDocument document) {
        // Stored before afterEach runs, so the snapshot that triggers a cancel is still counted.
        run.documents.push_back(std::move(document));
        if (afterEach) afterEach(run, cancellable);
      },
      cancellable);
  return run;
}

std::vector<std::size_t> chapterCounts(const LoadRun& run) {
  std::vector<std::size_t> counts;
  for (const auto& d : run.documents) counts.push_back(d.chapters.size());
  return counts;
}

// The chunks follow each other without gaps or additions, so joining them gives back the text from
// its beginning up to where the snapshot ends.
std::string joined(const ReaderDocument& document) {
  std::string out;
  for (const auto& chunk : document.chunks) out += chunk;
  return out;
}

// Every snapshot: one id, ends incomplete until the last; each one's chapters
// and text begin with those of the one before, and share its chunk texts.
void expectGrowingSnapshots(const LoadRun& run, const std::string& text) {
  // A failed ASSERT leaves this helper but not the test that called it, so the caller's later
  // lines still run.
  ASSERT_FALSE(run.documents.empty());
  for (std::size_t i = 0; i < run.documents.size(); ++i) {
    const auto& d = run.documents[i];
    EXPECT_EQ(d.id, run.documents.front().id);
    EXPECT_EQ(d.isComplete, i + 1 == run.documents.size()) << i;
    EXPECT_EQ(d.inlineImagesByChunk.size(), d.chunks.size());
    EXPECT_TRUE(text.starts_with(joined(d))) << i;
    if (i == 0) continue;
    const auto& before = run.documents[i - 1];
    ASSERT_GE(d.chapters.size(), before.chapters.size());
    // The last chapter of the earlier snapshot is left out of this comparison; the ones before it
    // must be unchanged.
    for (std::size_t c = 0; c + 1 < before.chapters.size(); ++c) EXPECT_EQ(d.chapters[c], before.chapters[c]) << i;
    // Chunks of whole chapters shown before are the same texts, not copies.
    const auto shared = before.chapters.back().chunkIndex;
    // Stops at the chunk where the last earlier chapter begins. After a snapshot of 20 chapters,
    // the chunks of the first 19 are compared.
    for (std::int64_t k = 0; k < shared; ++k)
      EXPECT_EQ(d.chunks.shared(static_cast<std::size_t>(k)), before.chunks.shared(static_cast<std::size_t>(k)));
  }
  // However the snapshots were cut, the last one has to hold the whole text.
  EXPECT_EQ(joined(run.documents.back()), text);
}

// Text before the first heading counts as a chapter of its own. With 45 headings and an opening
// text the book has 46 chapters, shown as 20, 40 and 46; with 20 headings it has 21, so one
// chapter is left for a second snapshot. A book that ends exactly at 20 gets a single, complete
// snapshot and no empty one after it.
TEST(ProgressiveLoader, BatchesOfTwentyChaptersThenTheWholeBook) {
  struct Case {
    const char* name;
    int headings;
    std::int64_t firstOffset;
    std::vector<std::size_t> chapters;
  };
  const Case cases[] = {
      {"45 from the start", 45, 0, {20, 40, 45}},      {"45 after an opening text", 45, 500, {20, 40, 46}},
      {"exactly 20 from the start", 20, 0, {20}},      {"19 after an opening text", 19, 500, {20}},
      {"20 after an opening text", 20, 500, {20, 21}},
  };
  for (const auto& c : cases) {
    const auto text = readertest::chapterBook(c.headings, 2000, c.firstOffset);
    // Makes sure the detector finds each heading written into the text, so that a wrong count
    // further down points to the loader.
    ASSERT_EQ(ReaderDocument::headings(text).size(), static_cast<std::size_t>(c.headings)) << c.name;
    const auto run = load(text);
    ASSERT_TRUE(run.result) << c.name;
    EXPECT_EQ(chapterCounts(run), c.chapters) << c.name;
    expectGrowingSnapshots(run, text);
    // Loading in steps must end with the same chunks and chapters as building the document in one
    // go.
    const auto [chunks, chapters] = readertest::oneShot(text, "Book");
    EXPECT_EQ(run.documents.back().chunks, chunks) << c.name;
    EXPECT_EQ(run.documents.back().chapters, chapters) << c.name;
  }
}

TEST(ProgressiveLoader, ALongBookShowsBatchesWhileItScans) {
  // 300 chapters over about 1.2 million units: several scan passes.
  const auto text = readertest::chapterBook(300, 4000);
  const auto run = load(text);
  ASSERT_TRUE(run.result);
  expectGrowingSnapshots(run, text);
  // A lower bound, because the number of snapshots depends on how the scan passes fall; the first
  // batch of 20 is fixed.
  ASSERT_GE(run.documents.size(), 3u);
  EXPECT_EQ(run.documents.back().chapters.size(), 300u);
  EXPECT_EQ(run.documents.front().chapters.size(), 20u);
}

TEST(ProgressiveLoader, NoHeadingsGivesOneDocumentNamedAfterTheBook) {
  std::string text;
  while (text.size() < 20'000) text += "Just a line of plain running text without any heading.\n";
  const auto run = load(text);
  ASSERT_TRUE(run.result);
  ASSERT_EQ(run.documents.size(), 1u);
  EXPECT_TRUE(run.documents[0].isComplete);
  // The title handed to the loader serves as the name of the one chapter, which starts at chunk 0.
  EXPECT_EQ(run.documents[0].chapters, (std::vector<ReaderNavigationChapter>{{"Book", 0}}));
}

TEST(ProgressiveLoader, UnreadableTextFails) {
  // Control characters alone are not readable text. The load fails before it delivers a document.
  std::string text(600, '\x01');
  const auto run = load(text);
  ASSERT_FALSE(run.result);
  EXPECT_TRUE(run.result.error().is(ReaderDocumentError::noReadableText));
  EXPECT_TRUE(run.documents.empty());
}

TEST(ProgressiveLoader, CancellingAfterTheFirstSnapshotStopsIt) {
  const auto text = readertest::chapterBook(300, 4000);
  // The cancel comes from within the first delivery, with most of the 300 chapters still to come.
  // The loader must report it as an error and deliver nothing more, though the snapshot already
  // given stays.
  const auto run = load(text, std::nullopt, [](LoadRun&, runtime::Cancellable& c) { c.cancel(); });
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().kind, ReaderLoadError::Kind::cancelled);
  EXPECT_EQ(run.documents.size(), 1u);
}

TEST(ProgressiveLoader, ReopeningUsesTheChapterIndex) {
  testsupport::TempTalvoHome home;
  const auto text = readertest::chapterBook(45);
  const std::string sourceKey = "/books/a.txt\n1\n1.0\n";
  const auto first = load(text, sourceKey);
  ASSERT_TRUE(first.result);
  const auto key = ReaderChapterIndexCache::key(sourceKey, text);
  const auto stored = ReaderChapterIndexCache::loadHeadings(key, text);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isComplete);
  EXPECT_EQ(stored->headings.size(), 45u);

  // A complete record gives the whole book at once, even headings the
  // detector would not find.
  auto changed = stored->headings;
  // One heading is taken out of the record, which leaves 44. The detector would find 45 in this
  // text, so 44 chapters in the next load prove that the record was used and the text not scanned
  // again.
  changed.erase(changed.begin() + 3);
  ReaderChapterIndexCache::saveComplete(changed, key, text);
  // The source key is a different one, yet the record is found, because the text is the same.
  const auto again = load(text, "/elsewhere/b.txt\n2\n2.0\n");
  ASSERT_TRUE(again.result);
  ASSERT_EQ(again.documents.size(), 1u);
  EXPECT_TRUE(again.documents[0].isComplete);
  EXPECT_EQ(again.documents[0].chapters.size(), 44u);
  EXPECT_NE(again.documents[0].id, first.documents[0].id);
}

TEST(ProgressiveLoader, APartialRecordShowsItsWholeBatchesFirst) {
  testsupport::TempTalvoHome home;
  const auto text = readertest::chapterBook(60);
  const std::string sourceKey = "/books/p.txt\n1\n1.0\n";
  const auto key = ReaderChapterIndexCache::key(sourceKey, text);
  auto headings = ReaderDocument::headings(text);
  // 41 headings are two whole batches and one heading over. The first snapshot therefore jumps
  // straight to 40 chapters, and the 41st waits until the scan has gone on.
  headings.resize(41);
  ReaderChapterIndexCache::savePartial(headings, key, text);
  const auto run = load(text, sourceKey);
  ASSERT_TRUE(run.result);
  ASSERT_GE(run.documents.size(), 2u);
  EXPECT_EQ(run.documents[0].chapters.size(), 40u);
  EXPECT_FALSE(run.documents[0].isComplete);
  // The text shown must stop right where chapter 41 begins, so that chapter 40 is complete.
  EXPECT_EQ(joined(run.documents[0]).size(), text.find("第四十一章"));
  EXPECT_EQ(run.documents.back().chapters.size(), 60u);
  expectGrowingSnapshots(run, text);
}

TEST(ProgressiveLoader, DeliveredHeadingsAreNeverTakenBack) {
  using H = Heading;
  // These stand for headings a reader has already been shown. merge keeps them all and takes from
  // the final list what lies behind the last of them, at 20: X at 15 is dropped, D at 30 and E at
  // 25 are added, and B stays even where the final list lacks it.
  const std::vector<H> published{{"A", 0}, {"B", 10}, {"C", 20}};
  struct Case {
    std::vector<H> final;
    std::vector<H> merged;
  };
  const Case cases[] = {
      {{{"A", 0}, {"B", 10}, {"C", 20}, {"D", 30}}, {{"A", 0}, {"B", 10}, {"C", 20}, {"D", 30}}},
      {{{"A", 0}, {"X", 15}, {"D", 30}}, {{"A", 0}, {"B", 10}, {"C", 20}, {"D", 30}}},
      {{{"A", 0}, {"C", 20}, {"E", 25}}, {{"A", 0}, {"B", 10}, {"C", 20}, {"E", 25}}},
      {{}, {{"A", 0}, {"B", 10}, {"C", 20}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Loader::merge(c.final, published), c.merged);
  // With nothing published yet, the final list is taken as it is.
  EXPECT_EQ(Loader::merge({{"Z", 5}}, {}), (std::vector<H>{{"Z", 5}}));
  // The comparison ends at the first difference. B has moved from 10 to 11, so C is not kept
  // although it is equal in both lists.
  EXPECT_EQ(Loader::commonPrefix({{"A", 0}, {"B", 10}, {"C", 20}}, {{"A", 0}, {"B", 11}, {"C", 20}}),
            (std::vector<H>{{"A", 0}}));
  // An opening text before "Chapter 1" adds one chapter. Before "Preface" it adds none, and a
  // heading at offset 0 leaves no text in front of it.
  EXPECT_EQ(Loader::leadingChapterCount({{"Chapter 1", 5}}, "text"), 1);
  EXPECT_EQ(Loader::leadingChapterCount({{"Preface", 5}}, "text"), 0);
  EXPECT_EQ(Loader::leadingChapterCount({{"Chapter 1", 0}}, "text"), 0);
}

} // namespace
