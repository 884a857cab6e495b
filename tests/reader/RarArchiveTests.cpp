// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "LoadingTestBooks.h"
#include "TestArchives.h"
#include "reader/formats/RarTextArchive.h"

#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

namespace {

using namespace reader;
using readertest::TestEntry;
using Kind = TestEntry::Kind;

// Stands in for the library where real archives cannot say it: compressed
// sizes, negative sizes, records beyond the limits.
class FakeRar final : public RarArchive {
public:
  // Handed out unchanged by records(), whatever extract produces, so a declared size and the real
  // amount of data can disagree.
  std::vector<RarFileRecord> list;
  std::size_t pieceBytes = 1024 * 1024;
  std::size_t totalBytes = 0;
  std::size_t piecesOffered = 0;

  std::expected<std::vector<RarFileRecord>, ReaderLoadError> records() override { return list; }
  // Offers totalBytes of data in blocks of pieceBytes, which must be above 0 for the loop to
  // advance. When the receiver returns false the loop stops and still reports success, as the
  // receiver is the one who knows why it stopped. The entry name plays no part.
  std::expected<void, ReaderLoadError> extract(const std::string&,
                                               const std::function<bool(std::string_view)>& piece) override {
    const std::string block(pieceBytes, 'a');
    for (std::size_t done = 0; done < totalBytes; done += pieceBytes) {
      ++piecesOffered;
      if (!piece(std::string_view(block).substr(0, std::min(pieceBytes, totalBytes - done)))) return {};
    }
    return {};
  }
};

// The path is ignored, so "any.rar" does not have to exist. Each call makes a new archive with its
// own copy of the records, as reopening a file would.
RarArchiveOpener opening(std::vector<RarFileRecord> records) {
  return [records](const std::filesystem::path&) -> std::expected<std::unique_ptr<RarArchive>, ReaderLoadError> {
    auto fake = std::make_unique<FakeRar>();
    fake->list = records;
    return fake;
  };
}

class RarBooks : public ::testing::Test {
protected:
  // Runs before the members are destroyed, so no worker is still reading a book when its temporary
  // folder goes away.
  void TearDown() override { TALVO_WAIT_UNTIL(ReaderDocumentStream::runningWorkers() == 0); }
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
};

TEST_F(RarBooks, StoredArchivesOfBothVersionsListAndExtract) {
  const std::vector<TestEntry> entries{{"books", "", Kind::folder},
                                       {"books/第一章.txt", "正文内容"},
                                       {"books/readme.TXT", "read me"},
                                       {"cover.jpg", "jpg"}};
  // The RAR 4 archive leaves out the entry with the Chinese name. The readme is the last text
  // entry in both, so the same checks serve for both versions.
  for (const auto& [version, bytes] :
       {std::pair{"RAR 4", readertest::rar4Archive({entries[0], entries[2], entries[3]})},
        std::pair{"RAR 5", readertest::rar5Archive(entries)}}) {
    const auto path = folder.write("book.rar", bytes);
    const auto listed = RarTextArchive::entries(path);
    ASSERT_TRUE(listed) << version << " " << listed.error().toRaw();
    ASSERT_FALSE(listed->empty()) << version;
    const auto& last = listed->back();
    // The upper-case extension is accepted as text, and cover.jpg, which comes after it in the
    // archive, is not listed.
    EXPECT_EQ(last.path, "books/readme.TXT") << version;
    EXPECT_EQ(last.size, 7u);
    EXPECT_FALSE(last.checksum);
    auto opened = RarTextArchive::openEntry(last, path);
    ASSERT_TRUE(opened) << version << " " << opened.error().toRaw();
    const auto data = RarTextArchive::extractEntryData(last, **opened);
    ASSERT_TRUE(data) << version << " " << data.error().toRaw();
    EXPECT_EQ(*data, "read me");
  }
  const auto path = folder.write("book5.rar", readertest::rar5Archive(entries));
  const auto listed = RarTextArchive::entries(path);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].path, "books/第一章.txt");
  // The index is the position in the archive and not in this list: the folder record is 0, so the
  // first text file is 1.
  EXPECT_EQ((*listed)[0].index, 1);
}

TEST_F(RarBooks, RefusedArchives) {
  struct Case {
    const char* name;
    std::string bytes;
    ReaderDocumentError error;
  };
  // A repeated name is refused even when it belongs to a file that would not be listed, such as
  // notes.doc next to a good a.txt. An archive that is sound but holds no text has an error of its
  // own.
  const Case cases[] = {
      {"same name twice", readertest::rar5Archive({{"readme.txt", "a"}, {"readme.txt", "b"}}),
       ReaderDocumentError::invalidArchive},
      {"same document twice", readertest::rar5Archive({{"notes.doc", "a"}, {"notes.doc", "b"}, {"a.txt", "c"}}),
       ReaderDocumentError::invalidArchive},
      {"solid", readertest::rar5Archive({{"a.txt", "a"}}, {.solid = true}), ReaderDocumentError::invalidArchive},
      {"volume", readertest::rar4Archive({{"a.txt", "a"}}, {.volume = true}), ReaderDocumentError::invalidArchive},
      {"only images", readertest::rar5Archive({{"a.png", "png"}}), ReaderDocumentError::noTextEntries},
  };
  for (const auto& c : cases) {
    const auto result = RarTextArchive::entries(folder.write("x.rar", c.bytes));
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().is(c.error)) << c.name << " " << result.error().toRaw();
  }
  // The full path counts as the name, so two files called readme.txt in different folders are
  // fine.
  EXPECT_EQ(RarTextArchive::entries(
                folder.write("y.rar", readertest::rar5Archive({{"a/readme.txt", "1"}, {"b/readme.txt", "2"}})))
                ->size(),
            2u);
  const auto notRar = RarTextArchive::entries(folder.write("z.rar", "not an archive at all"));
  ASSERT_FALSE(notRar);
  // A file that is no archive is reported as an error of the archive library, not as one of the
  // ReaderDocumentError values used above.
  EXPECT_EQ(notRar.error().kind, ReaderLoadError::Kind::archiveLibrary);
}

TEST_F(RarBooks, RecordsTheLibraryReportsAreCheckedAgainstTheLimits) {
  std::vector<RarFileRecord> thousand;
  // Exactly 1000 records are accepted. The folder added below is number 1001 and makes the archive
  // invalid, so folders count towards the limit although they are not listed.
  for (int i = 0; i < 1000; ++i) thousand.push_back({"p" + std::to_string(i) + ".txt", false, 10});
  EXPECT_EQ(RarTextArchive::entries("any.rar", opening(thousand))->size(), 1000u);
  auto tooMany = thousand;
  tooMany.push_back({"dir", true, 0});
  EXPECT_TRUE(RarTextArchive::entries("any.rar", opening(tooMany)).error().is(ReaderDocumentError::invalidArchive));

  const std::vector<RarFileRecord> records{
      {"negative.txt", false, -1},
      {"ok.txt", false, 1024 * 1024},
      {"big.txt", false, static_cast<long long>(ReaderDocument::maximumTextBytes) + 1}};
  const auto listed = RarTextArchive::entries("any.rar", opening(records));
  ASSERT_TRUE(listed);
  // The record with the negative size is left out without failing the archive; the other two
  // remain.
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].path, "ok.txt");
  EXPECT_EQ((*listed)[1].path, "big.txt");
  // Declared over the text limit: listed, but refused when opened.
  EXPECT_TRUE(RarTextArchive::openEntry((*listed)[1], "any.rar", opening(records))
                  .error()
                  .is(ReaderDocumentError::invalidArchive));
  // The book replaced in between: another file at the listed position.
  auto replaced = records;
  // ok.txt was listed at position 1. Another name now stands there, and opening has to notice that
  // instead of returning the text of a different file.
  replaced[1].name = "other.txt";
  EXPECT_TRUE(RarTextArchive::openEntry((*listed)[0], "any.rar", opening(replaced))
                  .error()
                  .is(ReaderDocumentError::invalidArchive));

  // Declared 1 MiB, decompresses past the text limit: stops at the piece that crosses.
  auto opened = RarTextArchive::openEntry((*listed)[0], "any.rar", opening(records));
  ASSERT_TRUE(opened);
  // The cast is valid because opening() makes nothing but FakeRar objects. The amount of data is
  // set after the entry was opened, so the check of the declared size has already passed.
  auto& fake = static_cast<FakeRar&>(**opened);
  fake.totalBytes = ReaderDocument::maximumTextBytes + 10 * fake.pieceBytes;
  const auto data = RarTextArchive::extractEntryData((*listed)[0], fake);
  ASSERT_FALSE(data);
  EXPECT_TRUE(data.error().is(ReaderDocumentError::fileTooLarge));
  // The pieces up to the limit are accepted and one more crosses it. If the limit were 3 pieces,
  // the fourth would be offered and refused, and the 10 extra ones would not all be unpacked.
  EXPECT_EQ(fake.piecesOffered, ReaderDocument::maximumTextBytes / fake.pieceBytes + 1);
}

TEST_F(RarBooks, AnEntryStreamsUnderItsFileName) {
  const auto text = readertest::chapterBook(25);
  // The entry name uses a backslash as its separator. The title expected below is the part after
  // it, without the folder.
  const auto path = folder.write("book.rar", readertest::rar5Archive({{"vol1\\ch2.txt", text}}));
  const auto entry = RarTextArchive::entries(path)->front();
  std::vector<ReaderDocument> documents;
  // Two levels on purpose: the outer value says that the finish callback has run, the inner one
  // holds an error or is empty after a success.
  std::optional<std::optional<ReaderLoadError>> finished;
  auto stream = RarTextArchive::loadStream(path, entry,
                                           {[&](ReaderDocument d) { documents.push_back(std::move(d)); },
                                            [&](std::optional<ReaderLoadError> e) { finished = std::move(e); }});
  TALVO_WAIT_UNTIL(finished.has_value());
  ASSERT_FALSE(*finished) << (*finished)->toRaw();
  ASSERT_FALSE(documents.empty());
  for (const auto& d : documents) EXPECT_EQ(d.title, "ch2.txt");
  EXPECT_TRUE(documents.back().isComplete);
}

} // namespace
