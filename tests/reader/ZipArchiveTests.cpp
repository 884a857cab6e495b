// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "LoadingTestBooks.h"
#include "TestArchives.h"
#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"

#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <thread>
#include <utime.h>

namespace {

using namespace reader;
using readertest::TestEntry;
using Kind = TestEntry::Kind;

// Converts a UTF-8 literal to GBK bytes, so a test can store a name the way an archive with legacy
// names would. The buffer is generous and then cut to the length ICU returns: "第一卷.txt" is 13
// bytes in UTF-8, gets a 34-byte buffer, and ends as 10 bytes, two for each Chinese character and
// one for each ASCII one.
std::string toGbk(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(utf8.size() * 2 + 8, '\0');
  const auto n = ucnv_convert("GBK", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                              static_cast<int32_t>(utf8.size()), &status);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Gives each test its own home, where extracted entries are cached, and a separate folder for the
// archives it builds. Both members are destroyed after TearDown, so waiting there for the stream
// workers keeps the directories in place while a worker may still be using them.
class ZipBooks : public ::testing::Test {
protected:
  void TearDown() override { TALVO_WAIT_UNTIL(ReaderDocumentStream::runningWorkers() == 0); }
  std::filesystem::path zip(const std::string& name, const std::vector<TestEntry>& entries) {
    const auto path = folder.path() / name;
    readertest::writeZip(path, entries);
    return path;
  }
  // Counts whatever lies in the cache directory, so a leftover partial file would show up as well
  // as a finished one. The error_code overloads make a directory that does not exist count as 0
  // instead of throwing.
  std::size_t cacheFiles() const {
    std::error_code error;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it(ZipTextArchive::cacheDirectory(), error), end; !error && it != end;
         it.increment(error))
      ++n;
    return n;
  }
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
};

// An entry is listed when it is a regular file whose last extension is txt in either case. The
// folder named like a text file, the .bak file, the symlink and the image drop out, while a text
// file under __MACOSX stays.
TEST_F(ZipBooks, ListsTextFileEntriesWithTheirPositions) {
  const auto path = zip("book.zip", {{"notes.txt/", "", Kind::folder},
                                     {"A.TXT", "first"},
                                     {"b.txt.bak", "no"},
                                     {toGbk("第一卷.txt"), "卷"},
                                     {"link.txt", "A.TXT", Kind::symlink},
                                     {"__MACOSX/._a.txt", "meta"},
                                     {"cover.jpg", "jpg"}});
  const auto entries = ZipTextArchive::entries(path);
  ASSERT_TRUE(entries) << entries.error().toRaw();
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].path, "A.TXT");
  // The index is the position among all entries of the archive, not among the listed ones: the
  // skipped folder holds 0, so A.TXT is 1, and b.txt.bak holds 2, which makes the GBK name 3.
  EXPECT_EQ((*entries)[0].index, 1);
  EXPECT_EQ((*entries)[0].size, 5u);
  EXPECT_EQ((*entries)[0].checksum, readertest::crc32("first"));
  EXPECT_EQ((*entries)[1].path, "第一卷.txt");
  EXPECT_EQ((*entries)[1].index, 3);
  EXPECT_EQ((*entries)[2].path, "__MACOSX/._a.txt");
}

TEST_F(ZipBooks, EntryNamesInALegacyEncodingAreReadInTheOneTheArchiveUses) {
  // Same conversion as toGbk, with the target encoding as a parameter.
  const auto encoded = [](const char* encoding, const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf8.size() * 2 + 8, '\0');
    const auto n = ucnv_convert(encoding, "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                static_cast<int32_t>(utf8.size()), &status);
    out.resize(static_cast<std::size_t>(n));
    return out;
  };
  // Each name alone is too short for the detector; together they tell Big5 from GB 18030.
  const std::vector<std::string> names = {"第一章 春天來了.txt", "第二章 小明早上起床.txt",
                                          "第三章 推開窗戶看見院子裡的桃花.txt", "第四章 他高興地跑到外面對媽媽說.txt",
                                          "第五章 媽媽笑著點點頭.txt"};
  std::vector<TestEntry> entries;
  for (const auto& name : names) entries.push_back({encoded("Big5", name), "text"});
  const auto listed = ZipTextArchive::entries(zip("big5.zip", entries));
  ASSERT_TRUE(listed) << listed.error().toRaw();
  ASSERT_EQ(listed->size(), names.size());
  // Listing keeps archive order, so names can be compared by position.
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ((*listed)[i].path, names[i]);

  // Other scripts, in ZIP and in RAR 4 (whose names libarchive cannot read as text), extracted by those names.
  struct Case {
    const char* encoding;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"Shift_JIS", {"第一章 春の朝.txt", "第二章 新しい学校.txt", "第三章 桜の花びら.txt"}},
      {"windows-1251", {"Глава первая.txt", "Глава вторая.txt", "Глава третья.txt"}},
      {"windows-1250", {"Rozdział pierwszy – Łódź.txt", "Rozdział drugi – Gdańsk.txt", "Żółta ściana.txt"}},
  };
  for (const auto& c : cases) {
    std::vector<TestEntry> named;
    for (const auto& name : c.names) named.push_back({encoded(c.encoding, name), "text of " + name});
    // Both archives are built from the same entries before the body runs, and each encoding
    // overwrites the files of the one before it.
    for (const auto& [kind, path] : {std::pair{"ZIP", zip("names.zip", named)},
                                     std::pair{"RAR 4", folder.write("names.rar", readertest::rar4Archive(named))}}) {
      SCOPED_TRACE(std::string(c.encoding) + " in " + kind);
      // kind is a plain C string, so it is wrapped in a string_view to compare the characters and
      // not the pointers.
      const bool isZip = std::string_view(kind) == "ZIP";
      const auto list = isZip ? ZipTextArchive::entries(path) : RarTextArchive::entries(path);
      ASSERT_TRUE(list) << list.error().toRaw();
      ASSERT_EQ(list->size(), c.names.size());
      for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ((*list)[i].path, c.names[i]);
      if (isZip) continue;
      // The last entry is chosen so that opening has to get past the others. Its text contains its
      // own name, which shows that the decoded name leads to the right data.
      auto opened = RarTextArchive::openEntry(list->back(), path);
      ASSERT_TRUE(opened) << opened.error().toRaw();
      EXPECT_EQ(RarTextArchive::extractEntryData(list->back(), **opened).value(), "text of " + c.names.back());
    }
  }
}

// Covers three distinct refusals: too many entries, no text among them, and a file the archive
// library cannot read. Each has its own error, so callers can tell them apart.
TEST_F(ZipBooks, ArchivesThatAreRefused) {
  std::vector<TestEntry> thousand;
  for (int i = 0; i < 1000; ++i) thousand.push_back({"part" + std::to_string(i) + ".txt", "x"});
  EXPECT_EQ(ZipTextArchive::entries(zip("full.zip", thousand))->size(), 1000u);
  auto tooMany = thousand;
  // The 1001st entry is a folder, which would never be listed, yet it tips the archive over the
  // limit: the limit counts entries of every kind, not just texts.
  tooMany.push_back({"last/", "", Kind::folder});
  const auto refused = ZipTextArchive::entries(zip("over.zip", tooMany));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ReaderDocumentError::invalidArchive));

  const auto images = ZipTextArchive::entries(zip("images.zip", {{"a.png", "png"}}));
  ASSERT_FALSE(images);
  EXPECT_TRUE(images.error().is(ReaderDocumentError::noTextEntries));

  const auto notZip = ZipTextArchive::entries(folder.write("plain.zip", "just text"));
  ASSERT_FALSE(notZip);
  EXPECT_EQ(notZip.error().kind, ReaderLoadError::Kind::archiveLibrary);
  EXPECT_EQ(notZip.error().localizationKey(), "reader.archiveLibraryError");
}

TEST_F(ZipBooks, ExtractsOnceIntoTheCachesFolder) {
  const auto path = zip("book.zip", {{"vol1/ch1.txt", "chapter one text"}});
  const auto entry = ZipTextArchive::entries(path)->front();
  const auto first = ZipTextArchive::extractEntry(entry, path);
  ASSERT_TRUE(first) << first.error().toRaw();
  EXPECT_EQ(first->parent_path(), home.path() / "cache" / "ReaderArchiveEntries");
  EXPECT_EQ(readertest::readBytes(*first), "chapter one text");

  // A file of the right size is taken as it is; one of the wrong size is made again.
  readertest::writeBytes(*first, "CHAPTER ONE TEXT");
  // Both texts are 16 bytes long, so the altered file passes the size check and comes back
  // unchanged, proving that nothing was extracted again. "short" has 5 bytes and is replaced.
  EXPECT_EQ(readertest::readBytes(*ZipTextArchive::extractEntry(entry, path)), "CHAPTER ONE TEXT");
  readertest::writeBytes(*first, "short");
  EXPECT_EQ(readertest::readBytes(*ZipTextArchive::extractEntry(entry, path)), "chapter one text");
  EXPECT_EQ(cacheFiles(), 1u);
}

TEST_F(ZipBooks, ConcurrentExtractionsOfOneEntryAllSucceed) {
  const auto path = zip("book.zip", {{"a.txt", std::string(200'000, 'a')}});
  const auto entry = ZipTextArchive::entries(path)->front();
  // Sized up front and never resized, because each thread writes through a reference to its own
  // element. Separate elements need no lock, and the joins come before any result is read.
  std::vector<std::expected<std::filesystem::path, ReaderLoadError>> results(6);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back([&] { result = ZipTextArchive::extractEntry(entry, path); });
  for (auto& t : threads) t.join();
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error().toRaw();
    EXPECT_EQ(*result, results[0].value());
  }
  // A single file means that all six calls settled on one path and left no temporary files beside
  // it.
  EXPECT_EQ(cacheFiles(), 1u);
  EXPECT_EQ(std::filesystem::file_size(results[0].value()), 200'000u);
}

TEST_F(ZipBooks, DamagedEntriesLeaveNothingBehind) {
  const std::string body = "a plain chapter body that is long enough";
  {
    // Declared over the text limit: refused before the cache is touched.
    const auto path = zip("big.zip", {{"a.txt", body}});
    // The size is one byte over the limit, the smallest value that must be refused. Listing still
    // succeeds; the refusal comes from extractEntry.
    readertest::patchCentralField(path, "a.txt", readertest::centralUncompressedSize,
                                      static_cast<std::uint32_t>(ReaderDocument::maximumTextBytes + 1));
    const auto entries = ZipTextArchive::entries(path);
    ASSERT_TRUE(entries);
    const auto result = ZipTextArchive::extractEntry(entries->front(), path);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is(ReaderDocumentError::fileTooLarge));
    // This holds only while nothing has created the cache yet, so this block has to run before the
    // others, which share the same home.
    EXPECT_FALSE(std::filesystem::exists(ZipTextArchive::cacheDirectory()));
  }
  {
    // A flipped byte of the stored text fails its CRC-32.
    const auto path = zip("crc.zip", {{"a.txt", body}});
    const auto entry = ZipTextArchive::entries(path)->front();
    auto bytes = readertest::readBytes(path);
    // Finding the body in the raw bytes relies on the entry being stored uncompressed. The flip
    // turns the "l" of "plain" into "L", so the length stays right and just the checksum can
    // reveal the damage.
    bytes[bytes.find(body) + 3] ^= 0x20;
    readertest::writeBytes(path, bytes);
    const auto result = ZipTextArchive::extractEntry(entry, path);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ReaderLoadError::Kind::archiveLibrary);
    EXPECT_EQ(cacheFiles(), 0u);
  }
  {
    // A declared size larger than the data.
    const auto path = zip("size.zip", {{"a.txt", body}});
    // The body has 40 bytes and the directory now claims 50.
    readertest::patchCentralField(path, "a.txt", readertest::centralUncompressedSize,
                                  static_cast<std::uint32_t>(body.size() + 10));
    const auto entries = ZipTextArchive::entries(path);
    ASSERT_TRUE(entries);
    const auto result = ZipTextArchive::extractEntry(entries->front(), path);
    ASSERT_FALSE(result);
    EXPECT_EQ(cacheFiles(), 0u);
  }
  {
    // The book replaced between listing and opening by one with fewer entries.
    const auto path = zip("swap.zip", {{"a/", "", Kind::folder}, {"b/", "", Kind::folder}, {"c.txt", body}});
    // The entry remembers index 2, after the two folders. The replacement has an entry of the same
    // name but at index 0, so extraction must fail rather than fall back on the name.
    const auto entry = ZipTextArchive::entries(path)->front();
    zip("swap.zip", {{"c.txt", body}});
    const auto result = ZipTextArchive::extractEntry(entry, path);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is(ReaderDocumentError::invalidArchive));
  }
}

TEST_F(ZipBooks, TheCacheIsTrimmedLeastRecentlyUsedFirst) {
  const auto dir = folder.path() / "cache";
  std::filesystem::create_directories(dir);
  const std::vector<std::string> names{"old.txt", "middle.txt", "new.txt", "made.txt"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    readertest::writeBytes(dir / names[i], std::string(100, 'x'));
    // Access and modification times are set alike, one second apart from file to file, so the
    // order of age is explicit and does not depend on how fast the files were written.
    const timeval times[2] = {{static_cast<time_t>(1000 + i), 0}, {static_cast<time_t>(1000 + i), 0}};
    ::utimes((dir / names[i]).c_str(), times);
  }
  // The file just made is kept even though it is the oldest here.
  ::utimes((dir / "made.txt").c_str(), nullptr);
  const timeval oldest[2] = {{10, 0}, {10, 0}};
  ::utimes((dir / "made.txt").c_str(), oldest);
  // With a time of 10 against 1000 and later, made.txt would be the first to go by age; passing it
  // as the last argument is what protects it.
  ZipTextArchive::trimCache(dir, 250, dir / "made.txt");
  EXPECT_FALSE(std::filesystem::exists(dir / "old.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "middle.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "new.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "made.txt"));
}

// The title is the last component of the entry path, whether the archive separates folders with
// slashes or backslashes.
TEST_F(ZipBooks, AnEntryStreamsUnderItsFileName) {
  const auto text = readertest::chapterBook(25);
  for (const std::string name : {"vol1/ch2.txt", "vol1\\ch2.txt"}) {
    const auto path = zip("stream.zip", {{name, text}});
    const auto entry = ZipTextArchive::entries(path)->front();
    std::vector<ReaderDocument> documents;
    // The outer optional tells whether the finish callback has run, the inner one whether it
    // brought an error. The wait looks at the outer, the assertion after it at the inner.
    std::optional<std::optional<ReaderLoadError>> finished;
    auto stream = ZipTextArchive::loadStream(path, entry,
                                             {[&](ReaderDocument d) { documents.push_back(std::move(d)); },
                                              [&](std::optional<ReaderLoadError> e) { finished = std::move(e); }});
    TALVO_WAIT_UNTIL(finished.has_value());
    ASSERT_FALSE(*finished) << (*finished)->toRaw();
    ASSERT_FALSE(documents.empty());
    for (const auto& d : documents) EXPECT_EQ(d.title, "ch2.txt");
    // Documents arrive one after another as the text is read, so the full chapter count is
    // expected of the last one, while the title must be right in all of them.
    EXPECT_EQ(documents.back().chapters.size(), 25u);
  }
}

} // namespace
