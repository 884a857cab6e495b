// The saved-page store on a real folder: the index format, what loading
// leaves out, saving and deleting with their failure paths, and the one
// queue per folder that keeps quick saves and other windows' saves.
#include "export/SavedPageStore.h"

#include <regex>

#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

// A file that cannot be read yields "<missing>", so a comparison with the expected content fails
// with that word in the message.
std::string readText(const fs::path& path) { return runtime::readWholeFile(path).value_or("<missing>"); }

// The temp folder is declared before the disk store because the store's initializer reads its
// path. "SavedPages" is a subfolder that does not exist at first, which lets tests check when it
// gets made.
struct SavedPageStoreTest : ::testing::Test {
  testsupport::TempFolder folder;
  SavedPageDiskStore disk{.customDirectory = folder.path() / "SavedPages"};

  fs::path archive(const SavedPageRecord& record) const { return disk.filesDirectory() / record.localFileName; }

  // Turns the callback form of savePage into a plain call: it spins the main loop until the
  // callback fills outcome, then returns the list. The newest page comes first, so pages[0] is the
  // one just saved.
  std::vector<SavedPageRecord> saveSync(SavedPageStore& store, const std::string& title, const std::string& address,
                                        std::string bytes = "MIME-Version: 1.0\r\n\r\nbody") {
    std::optional<std::expected<void, SavedPageStoreError>> outcome;
    store.savePage(title, url(address), std::move(bytes), [&](auto result) { outcome = result; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return outcome.has_value(); }));
    // The first operand checks that the callback ran at all, the second that the save succeeded.
    // Without the first, a timeout would dereference an empty optional.
    EXPECT_TRUE(outcome && *outcome);
    return store.pages();
  }

  // Plants raw index text without going through a store. Tests call this right after removing the
  // whole folder, so they rely on writeFileAtomically making missing parent folders.
  void writeIndex(const std::string& text) { ASSERT_TRUE(runtime::writeFileAtomically(disk.indexPath(), text)); }
  void writeArchive(const std::string& name) {
    ASSERT_TRUE(runtime::writeFileAtomically(disk.filesDirectory() / name, "x"));
  }
};

constexpr const char* goodID = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// Builds a one-page index in the form the first test pins: sorted keys, escaped slashes and whole
// milliseconds. Arguments go in without JSON escaping, so pass only text that needs none. The time
// literal is also a search pattern in the test of unaccepted indexes; change it here alone and
// those replacements match nothing, leaving a valid time.
std::string indexWith(const std::string& fileName, const std::string& id = goodID, int version = 1) {
  return "{\"pages\":[{\"id\":\"" + id + "\",\"localFileName\":\"" + fileName +
         "\",\"savedAt\":1700000000123,\"sourceURL\":\"https:\\/\\/a.example\\/x\",\"title\":\"A\"}],\"version\":" +
         std::to_string(version) + "}";
}

} // namespace

TEST_F(SavedPageStoreTest, FirstSaveMakesTheFolderAndWritesTheIndexInItsExactForm) {
  SavedPageStore store(disk);
  EXPECT_TRUE(store.pages().empty());
  EXPECT_FALSE(fs::exists(disk.directory())) << "nothing is made before the first save";

  const auto pages = saveSync(store, "  Title \n", "https://a.example/p?q=1");
  ASSERT_EQ(pages.size(), 1u);
  const auto& record = pages[0];
  EXPECT_EQ(record.title, "Title");
  EXPECT_EQ(record.localFileName, record.id.uuidString() + ".mhtml");
  EXPECT_EQ(readText(archive(record)), "MIME-Version: 1.0\r\n\r\nbody");

  // Adding 0.5 before the cast rounds to the nearest millisecond. A product such as
  // 1700000000122.9998 would otherwise be cut to 1700000000122 and miss the written value by one.
  const auto millis = static_cast<long long>(record.savedAt.timeIntervalSince1970() * 1000.0 + 0.5);
  // The whole text is compared, so a change in key order, spacing or slash escaping fails here
  // even if the result is equivalent JSON.
  EXPECT_EQ(readText(disk.indexPath()),
            "{\"pages\":[{\"id\":\"" + record.id.uuidString() + "\",\"localFileName\":\"" + record.localFileName +
                "\",\"savedAt\":" + std::to_string(millis) +
                ",\"sourceURL\":\"https:\\/\\/a.example\\/p?q=1\",\"title\":\"Title\"}],\"version\":1}");
  // The time read back equals the one kept in memory.
  EXPECT_EQ(SavedPageStore(disk).pages(), pages);
}

TEST_F(SavedPageStoreTest, IndexesThatAreNotAcceptedAreMovedAsideAtStartAndAnnounced) {
  // Each text breaks one rule of the index. The last two hold valid JSON numbers that a signed
  // 64-bit integer, which ends near 9.22e18 on both sides, cannot hold.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"version 2", indexWith(SavedPageRecord::archiveFileName(*foundation::UUID::parse(goodID)), goodID, 2)},
      {"bad UUID", indexWith("0A1B2C3D.mhtml", "not-a-uuid")},
      {"garbage", "{\"pages\":[{"},
      {"missing key", "{\"pages\":[{\"id\":\"" + std::string(goodID) + "\"}],\"version\":1}"},
      {"time past 64 bits", std::regex_replace(indexWith("0A1B2C3D.mhtml"), std::regex("1700000000123"), "1e300")},
      {"time before 64 bits", std::regex_replace(indexWith("0A1B2C3D.mhtml"), std::regex("1700000000123"), "-1e19")},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Each case starts from an empty folder and an empty notice list; notices are not taken per
    // store, so a leftover one would spoil the count below.
    fs::remove_all(disk.directory());
    (void)runtime::takeStoreNotices();
    writeIndex(text);
    // The name is a proper archive name but the content is just "x", with no page address to
    // recover. The rebuild from archives therefore has to skip it.
    writeArchive(SavedPageRecord::archiveFileName(*foundation::UUID::parse(goodID)));
    SavedPageStore store(disk);
    EXPECT_TRUE(store.pages().empty()) << "an archive that names no page is not listed";
    EXPECT_FALSE(fs::exists(disk.indexPath()));
    std::vector<fs::path> asides;
    // Only the start of the new name is fixed, so the moved index is found by its prefix.
    for (const auto& entry : fs::directory_iterator(disk.directory()))
      if (entry.path().filename().string().starts_with("saved-pages-v1.json.unreadable-"))
        asides.push_back(entry.path());
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(readText(asides[0]), text) << "the damaged index is kept byte for byte";
    ASSERT_TRUE(testsupport::runQueuedWork());
    const auto notices = runtime::takeStoreNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (runtime::StoreNotice{runtime::StoreNotice::Kind::setAside, runtime::StoredData::savedPages,
                                                runtime::FileError::ioFailure, asides[0]}));

    // Setting an index aside must leave the store usable: the next save succeeds and lists the new
    // page alone.
    const auto pages = saveSync(store, "New", "https://b.example/");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].title, "New");
  }
}

TEST_F(SavedPageStoreTest, PagesWhoseIndexIsLostAreListedAgainFromTheirArchives) {
  const auto first = *foundation::UUID::parse("11111111-2222-4333-8444-555555555555");
  const auto second = *foundation::UUID::parse("66666666-7777-4888-8999-AAAAAAAAAAAA");
  // As the engine writes them: the Subject line has "?" for every non-ASCII letter.
  const std::string quotedPrintable =
      "From: <Saved by WebKit>\r\nSubject: H?llo ?\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n"
      "\ttype=\"text/html\";\r\n\tboundary=\"----=_NextPart_000_1\"\r\n\r\n------=_NextPart_000_1\r\n"
      "Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n"
      "Content-Location: https://a.example/story?id=1\r\n\r\n"
      "<html><head><title>H=C3=A9llo =E4=B9=A6 &amp; a very long =\r\ntitle</title></head></html>\r\n"
      "------=_NextPart_000_1--\r\n";
  // The second archive varies the form: no Subject, an unquoted boundary, and a base64 body whose
  // title is empty.
  const std::string base64 =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n"
      "Content-Transfer-Encoding: base64\r\nContent-Location: http://b.example/\r\n\r\n"
      "PHRpdGxlPjwvdGl0bGU+\r\n--b--\r\n"; // "<title></title>": the host stands in
  ASSERT_TRUE(
      runtime::writeFileAtomically(disk.filesDirectory() / SavedPageRecord::archiveFileName(first), quotedPrintable));
  ASSERT_TRUE(runtime::writeFileAtomically(disk.filesDirectory() / SavedPageRecord::archiveFileName(second), base64));
  // This name is not a UUID, so there is no page id to recover and the count below stays at two.
  writeArchive("notes.mhtml");

  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged index" : "no index");
    if (damaged) writeIndex("{\"pages\":");
    const SavedPageStore store(disk);
    auto pages = store.pages();
    ASSERT_EQ(pages.size(), 2u);
    // Recovered pages take their times from the archive files, which were written moments apart.
    // Sorting by id gives the checks a fixed order.
    std::ranges::sort(pages, {}, [](const SavedPageRecord& page) { return page.id.uuidString(); });
    EXPECT_EQ(pages[0].id, first);
    EXPECT_EQ(pages[0].title, "Héllo 书 & a very long title");
    EXPECT_EQ(pages[0].sourceURL.string(), "https://a.example/story?id=1");
    EXPECT_EQ(pages[1].id, second);
    EXPECT_EQ(pages[1].title, "b.example");
    EXPECT_GT(pages[1].savedAt.timeIntervalSince1970(), 1.7e9) << "the archive's time stands for the saving";
  }

  // The next save writes them into the new index beside the new page.
  SavedPageStore store(disk);
  EXPECT_EQ(saveSync(store, "New", "https://c.example/").size(), 3u);
  EXPECT_EQ(SavedPageStore(disk).pages().size(), 3u);
  (void)runtime::takeStoreNotices();
}

TEST_F(SavedPageStoreTest, EntriesWithUnacceptableNamesOrNoArchiveAreLeftOut) {
  // The names cover a subfolder, an extension in the wrong case, another extension, a climb out of
  // the folder, an absolute path and a missing file. The accepted name, "kept.mhtml", shows that
  // an entry's file name need not match its id.
  const std::vector<std::pair<std::string, bool>> names{
      {"a/b.mhtml", false},    {"x.MHTML", false},    {"x.webarchive", false}, {"../x.mhtml", false},
      {"/tmp/x.mhtml", false}, {"gone.mhtml", false}, {"kept.mhtml", true},
  };
  for (const auto& [name, kept] : names) {
    SCOPED_TRACE(name);
    fs::remove_all(disk.directory());
    writeIndex(indexWith(name));
    // The file really is created at the path each name leads to, so those entries are refused for
    // their names and not for a missing archive. Only "gone.mhtml" tests absence.
    if (name != "gone.mhtml") {
      fs::create_directories((disk.filesDirectory() / name).parent_path());
      std::ofstream(disk.filesDirectory() / name) << "x";
    }
    const SavedPageStore store(disk);
    EXPECT_EQ(store.pages().size(), kept ? 1u : 0u);
    // archivePath must give the same verdict as loading, also for a record built by hand that
    // never went through the index.
    SavedPageRecord record{*foundation::UUID::parse(goodID), "A", url("https://a.example/x"), name, {}};
    EXPECT_EQ(disk.archivePath(record).has_value(), kept);
  }
}

TEST_F(SavedPageStoreTest, TitlesFallBackToTheHostThenTheAddress) {
  // Only the ends are trimmed, so the double space inside "Kept  title" stays. A blank title gives
  // way to the host, and about:blank has no host, so its full address is used.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {" Kept  title ", "https://a.example/", "Kept  title"},
      {" \n\t ", "https://host.example/p", "host.example"},
      {"", "about:blank", "about:blank"},
  };
  for (const auto& [title, address, expected] : cases)
    EXPECT_EQ(SavedPageDiskStore::normalizedTitle(title, url(address)), expected) << title;
}

TEST_F(SavedPageStoreTest, EmptyArchiveBytesWriteNothing) {
  SavedPageStore store(disk);
  std::optional<std::expected<void, SavedPageStoreError>> outcome;
  store.savePage("T", url("https://a.example/"), "", [&](auto result) { outcome = result; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, std::unexpected(SavedPageStoreError::emptyArchive));
  EXPECT_FALSE(fs::exists(disk.directory()));
  EXPECT_TRUE(store.pages().empty());
}

TEST_F(SavedPageStoreTest, QuickSavesAndAnotherWindowsSavesAreAllKept) {
  SavedPageStore first(disk);
  SavedPageStore second(disk);
  // Both stores change the same index. If a save wrote out just its own store's list, it would
  // drop the pages the other had added.
  int done = 0;
  // Started together, without waiting for one another.
  for (int i = 0; i < 3; ++i)
    first.savePage("first " + std::to_string(i), url("https://a.example/"), "bytes", [&](auto) { ++done; });
  second.savePage("second", url("https://b.example/"), "bytes", [&](auto) { ++done; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return done == 4; }));

  const auto reloaded = SavedPageStore(disk).pages();
  ASSERT_EQ(reloaded.size(), 4u);
  // Each store's list also holds the pages saved through the other one by the time all four
  // callbacks have run.
  EXPECT_EQ(first.pages(), reloaded);
  EXPECT_EQ(second.pages(), reloaded);
  EXPECT_EQ(reloaded.front().title, "second") << "the last save is first";
}

TEST_F(SavedPageStoreTest, DeleteRemovesArchiveAndEntryAndLeavesNoParkedFile) {
  SavedPageStore store(disk);
  saveSync(store, "One", "https://a.example/1");
  const auto pages = saveSync(store, "Two", "https://a.example/2");
  const auto removed = pages[0];

  std::optional<std::expected<void, SavedPageStoreError>> outcome;
  store.deletePage(removed.id, [&](auto result) { outcome = result; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(*outcome);
  ASSERT_EQ(store.pages().size(), 1u);
  EXPECT_EQ(store.pages()[0].title, "One");
  EXPECT_FALSE(fs::exists(archive(removed)));
  // During a delete the archive is parked under a ".deleting-" name; one left here would mean the
  // delete never finished.
  for (const auto& entry : fs::directory_iterator(disk.directory()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".deleting-")) << entry.path();
  EXPECT_EQ(SavedPageStore(disk).pages(), store.pages());

  // An id the list does not hold: nothing to do, no error.
  outcome.reset();
  store.deletePage(foundation::UUID::random(), [&](auto result) { outcome = result; });
  // There is no spinning here on purpose: for an unknown id the callback has to run before
  // deletePage returns.
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(*outcome);
}

TEST_F(SavedPageStoreTest, AFailedIndexWriteDuringDeleteMovesTheArchiveBack) {
  SavedPageStore writer(disk);
  const auto pages = saveSync(writer, "Kept", "https://a.example/");
  // The copy works on the same folder but fails every index write. Loading is unaffected, so the
  // store below starts with the page that the writer saved.
  auto failing = disk;
  failing.writeIndexFile = [](const fs::path&, std::string_view) -> std::expected<void, runtime::FileError> {
    return std::unexpected(runtime::FileError::ioFailure);
  };
  SavedPageStore store(failing);
  const auto indexBefore = readText(disk.indexPath());

  std::optional<std::expected<void, SavedPageStoreError>> outcome;
  store.deletePage(pages[0].id, [&](auto result) { outcome = result; });
  ASSERT_TRUE(testsupport::spinUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, std::unexpected(SavedPageStoreError::fileFailure));
  // The list in memory, the archive and the index on disk must all be as they were before the
  // delete.
  EXPECT_EQ(store.pages(), pages);
  EXPECT_EQ(readText(archive(pages[0])), "MIME-Version: 1.0\r\n\r\nbody");
  EXPECT_EQ(readText(disk.indexPath()), indexBefore);
}

TEST_F(SavedPageStoreTest, ACraftedEntryOutsideTheFilesFolderIsNeverTouched) {
  // This is where "../x.mhtml" leads when it is resolved from the files folder.
  const auto outside = disk.directory() / "x.mhtml";
  writeIndex(indexWith("../x.mhtml"));
  ASSERT_TRUE(runtime::writeFileAtomically(outside, "not ours"));
  SavedPageStore store(disk);
  ASSERT_TRUE(store.pages().empty());
  // The call goes straight to the disk store, because deletePage does nothing for an id its list
  // does not hold. The index still names this id, yet remove must report success and leave the
  // outside file alone.
  const auto result = disk.remove(*foundation::UUID::parse(goodID));
  EXPECT_TRUE(result.has_value());
  EXPECT_EQ(readText(outside), "not ours");
}
