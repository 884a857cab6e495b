/*
 * Checks that saved chapter headings are given back only for the text they were made from, and
 * that a poorer record does not displace a better one. A key built from a source string and the
 * text leads to a record path, where savePartial and saveComplete write and loadHeadings reads.
 * When no record fits there, loading turns to the legacy directory and copies what it finds. Raw
 * JSON from the helpers feeds the decoding and legacy tests, while plain heading lists feed the
 * saving tests. The cache keeps its files under the temporary home, so tests that touch the disk
 * create one before their first save or load.
 */
#include "reader/chapters/ReaderChapterIndexCache.h"
#include "runtime/FileStorage.h"

#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <thread>

namespace {

using namespace reader;
using Cache = ReaderChapterIndexCache;
using Heading = ReaderChapterDetector::Heading;

// Fields are written as given, without checks, so that invalid records can be built. An empty
// complete leaves the isComplete key out altogether, which decoding may treat differently from
// false.
std::string record(int version, std::int64_t count, const std::string& digest, const nlohmann::json& headings,
                   std::optional<bool> complete) {
  nlohmann::json r{{"version", version}, {"textUTF16Count", count}, {"textDigest", digest}, {"headings", headings}};
  if (complete) r["isComplete"] = *complete;
  return r.dump();
}

// Titles follow position, H1, H2 and so on. Offsets are not sorted or checked, so a test can pass
// equal or negative ones.
nlohmann::json headingsAt(std::initializer_list<std::int64_t> offsets) {
  auto list = nlohmann::json::array();
  int n = 0;
  for (auto at : offsets) list.push_back({{"title", "H" + std::to_string(++n)}, {"utf16Offset", at}});
  return list;
}

// Heading i starts at i * spacing, so numbered(60) ends at 590. A caller's text must be at least
// that long, because decoding refuses offsets beyond the text.
std::vector<Heading> numbered(int count, std::int64_t spacing = 10) {
  std::vector<Heading> list;
  for (int i = 0; i < count; ++i) list.push_back({"Chapter " + std::to_string(i + 1), i * spacing});
  return list;
}

TEST(ChapterIndexRecord, ValidationTable) {
  const std::string text(100, 'a');
  const auto key = Cache::key("/books/a.txt\n100\n1.5\n", text);
  // This is a reference into key, which therefore has to outlive the table below.
  const auto& d = key.textDigest;
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Cache::Loaded> expected;
  };
  const std::vector<Heading> two{{"H1", 0}, {"H2", 50}};
  // Versions 11 to 13 are accepted, 10 and 14 are not. Version 11 counts as complete even when its
  // flag says false, while version 12 without a flag counts as partial. Offsets must start at 0 or
  // later, rise strictly and not pass the text: with 100 units, 100 is still valid and 101 is not.
  // An empty list is a valid record, distinct from no record.
  const Case cases[] = {
      {"version 13 complete", record(13, 100, d, headingsAt({0, 50}), true), Cache::Loaded{two, true}},
      {"version 12 without flag is partial", record(12, 100, d, headingsAt({0, 50}), std::nullopt),
       Cache::Loaded{two, false}},
      {"version 11 is always complete", record(11, 100, d, headingsAt({0, 50}), false), Cache::Loaded{two, true}},
      {"version 10", record(10, 100, d, headingsAt({0, 50}), true), std::nullopt},
      {"version 14", record(14, 100, d, headingsAt({0, 50}), true), std::nullopt},
      {"other length", record(13, 99, d, headingsAt({0, 50}), true), std::nullopt},
      {"other digest", record(13, 100, std::string(64, '0'), headingsAt({0, 50}), true), std::nullopt},
      {"equal offsets", record(13, 100, d, headingsAt({0, 50, 50}), true), std::nullopt},
      {"negative first offset", record(13, 100, d, headingsAt({-1, 50}), true), std::nullopt},
      {"offset past the text", record(13, 100, d, headingsAt({0, 101}), true), std::nullopt},
      {"offset at the end", record(13, 100, d, headingsAt({0, 100}), true),
       Cache::Loaded{{{"H1", 0}, {"H2", 100}}, true}},
      {"no headings", record(13, 100, d, nlohmann::json::array(), false), Cache::Loaded{{}, false}},
      {"title not a string",
       R"({"version":13,"textUTF16Count":100,"textDigest":")" + d + R"(","headings":[{"title":1,"utf16Offset":0}]})",
       std::nullopt},
      {"version as text", R"({"version":"13","textUTF16Count":100,"textDigest":")" + d + R"(","headings":[]})",
       std::nullopt},
      {"not JSON", "{\"version\":13,", std::nullopt},
  };
  // Broken JSON and fields of the wrong type must come back as an empty result. An exception from
  // decoding would fail the test before the remaining cases ran.
  for (const auto& c : cases) EXPECT_EQ(Cache::decodeRecord(c.bytes, key), c.expected) << c.name;
}

TEST(ChapterIndexCache, RecordsAreNamedByTheTextNotTheFile) {
  testsupport::TempTalvoHome home;
  const std::string text = "Chapter 1\nsome text\nChapter 2\nmore text";
  const auto fromA = Cache::key("/a.txt\n10\n1.0\n", text);
  const auto fromB = Cache::key("/b.txt\n10\n2.0\n", text);
  // The sources differ in path and last number but the text is the same, so both keys share one
  // record. A single added full stop is enough for another path.
  EXPECT_EQ(Cache::recordPath(fromA), Cache::recordPath(fromB));
  EXPECT_NE(Cache::recordPath(fromA), Cache::recordPath(Cache::key("/a.txt\n10\n1.0\n", text + ".")));
  EXPECT_EQ(Cache::recordPath(fromA).parent_path(), home.path() / "data" / "ReaderChapterIndexes")
      << Cache::recordPath(fromA);

  // The second heading starts at 20 because "Chapter 1" and "some text" take ten units each with
  // their line feeds. Saving under one source and loading under the other shows the sharing.
  Cache::saveComplete({{"Chapter 1", 0}, {"Chapter 2", 20}}, fromA, text);
  const auto loaded = Cache::loadHeadings(fromB, text);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->isComplete);
  EXPECT_EQ(loaded->headings, (std::vector<Heading>{{"Chapter 1", 0}, {"Chapter 2", 20}}));
}

TEST(ChapterIndexCache, PartialRecordsOnlyGrowAndNeverReplaceAComplete) {
  testsupport::TempTalvoHome home;
  const std::string text(1000, 'x');
  const auto key = Cache::key("/k.txt\n1000\n3.0\n", text);
  Cache::savePartial(numbered(21), key, text);
  Cache::savePartial(numbered(40), key, text);
  EXPECT_EQ(Cache::loadHeadings(key, text)->headings.size(), 40u);
  // A shorter partial list arriving late must leave the 40 headings in place.
  Cache::savePartial(numbered(21), key, text);
  EXPECT_EQ(Cache::loadHeadings(key, text)->headings.size(), 40u);
  Cache::saveComplete(numbered(5), key, text);
  // Length decides only between partial records. Sixty partial headings lose to five complete
  // ones.
  Cache::savePartial(numbered(60), key, text);
  const auto loaded = Cache::loadHeadings(key, text);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->isComplete);
  EXPECT_EQ(loaded->headings.size(), 5u);
}

TEST(ChapterIndexCache, AnInvalidRecordIsReplacedNotMovedAside) {
  testsupport::TempTalvoHome home;
  const std::string text(500, 'y');
  const auto key = Cache::key("/k.txt\n500\n3.0\n", text);
  ASSERT_TRUE(runtime::writeFileAtomically(Cache::recordPath(key), "not a record"));
  EXPECT_FALSE(Cache::loadHeadings(key, text));
  // Unreadable bytes count as no record, so even a short partial list may take their place.
  Cache::savePartial(numbered(3), key, text);
  ASSERT_TRUE(Cache::loadHeadings(key, text));
  // One directory entry means that neither a set-aside copy nor a temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Cache::directory()), {}), 1);
}

TEST(ChapterIndexCache, ConcurrentPartialSavesKeepTheLongest) {
  testsupport::TempTalvoHome home;
  const std::string text(10'000, 'z');
  const auto key = Cache::key("/k.txt\n1\n1.0\n", text);
  std::vector<std::thread> threads;
  // n is captured by value because the loop changes it while threads are starting. The other
  // captures are references, which hold because the threads are joined before the test leaves this
  // scope.
  for (int n = 1; n <= 24; ++n) threads.emplace_back([&, n] { Cache::savePartial(numbered(n * 3), key, text); });
  for (auto& t : threads) t.join();
  const auto loaded = Cache::loadHeadings(key, text);
  ASSERT_TRUE(loaded);
  // The longest list has 24 * 3 = 72 headings and must survive whatever order the threads run in.
  // Comparing and writing have to happen as one step, or a shorter list could overwrite it.
  EXPECT_EQ(loaded->headings.size(), 72u);
}

TEST(ChapterIndexCache, LegacyRecordsAreFoundAndCopied) {
  testsupport::TempTalvoHome home;
  const std::string text(300, 'q');
  const auto key = Cache::key("/legacy.txt\n300\n9.0\n", text);
  const auto valid = record(12, 300, key.textDigest, headingsAt({0, 100, 200}), true);
  std::filesystem::create_directories(Cache::legacyDirectory());
  // Hidden files and other extensions are never read, even when they fit.
  ASSERT_TRUE(runtime::writeFileAtomically(Cache::legacyDirectory() / ".hidden.json", valid));
  // The contents would match the key, so only the file name can be the reason that the load below
  // finds nothing.
  ASSERT_TRUE(runtime::writeFileAtomically(Cache::legacyDirectory() / "other.txt", valid));
  EXPECT_FALSE(Cache::loadHeadings(key, text));

  // A record of the same text under any other json name is found.
  const auto otherName = Cache::legacyDirectory() / "renamed.json";
  ASSERT_TRUE(runtime::writeFileAtomically(otherName, valid));
  auto loaded = Cache::loadHeadings(key, text);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->isComplete);
  EXPECT_EQ(loaded->headings.size(), 3u);
  // The legacy file stays where it was: the record is copied, not moved.
  EXPECT_TRUE(std::filesystem::exists(otherName));
  const auto copied = runtime::readWholeFile(Cache::recordPath(key));
  ASSERT_TRUE(copied);
  // The legacy record was version 12, so the copy is written anew in the current version and not
  // byte for byte.
  EXPECT_EQ(nlohmann::json::parse(*copied)["version"], 13);

  // The record named after the source key, with another text's digest, does not count.
  testsupport::TempTalvoHome fresh;
  // The second temporary home starts without the record copied above, which would otherwise answer
  // the next loads.
  std::filesystem::create_directories(Cache::legacyDirectory());
  ASSERT_TRUE(runtime::writeFileAtomically(Cache::legacyRecordPath(key.sourceKey),
                                           record(13, 300, std::string(64, 'f'), headingsAt({0}), true)));
  EXPECT_FALSE(Cache::loadHeadings(key, text));
  // Same path, now with the matching digest. This shows that the digest, and not the file name,
  // caused the refusal above.
  ASSERT_TRUE(runtime::writeFileAtomically(Cache::legacyRecordPath(key.sourceKey), valid));
  EXPECT_TRUE(Cache::loadHeadings(key, text));
}

} // namespace
