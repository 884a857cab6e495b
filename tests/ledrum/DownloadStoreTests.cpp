/*
 * Exercises the store that names downloads, finds and removes their files and keeps their list on
 * disk. A suggested name is cleaned and shortened, then claimed in the files folder, where the
 * claim itself takes the name. A partial file moves to a free final name once it is complete.
 * Tests that touch the disk use temporary folders and look at what lies there after each step,
 * because existing files decide which names are free. The last tests cover the saved list,
 * including two stores that share one folder.
 */
#include <gtest/gtest.h>

#include "LedrumTestValues.h"
#include "ledrum/BrowserDownloadStore.h"
#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

using namespace ledrum;
using namespace ledrumtest;
using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;
namespace fs = std::filesystem;

namespace {

// Builds a record of a 10-byte PDF in which only the id, the local file name and the status vary.
// The local file name ties a record to its file, and nullopt means there is none. The displayed
// name is "report.pdf" in each record until a test changes it.
BrowserDownloadRecord record(const foundation::UUID& id, std::optional<std::string> localFileName,
                             BrowserDownloadStatus status = BrowserDownloadStatus::completed) {
  return BrowserDownloadRecord(id, "report.pdf", url("https://example.org/report.pdf"), "application/pdf", 1.0, 10, 10,
                               status, foundation::Date(1700000000.25), std::move(localFileName), std::nullopt);
}

} // namespace

TEST(BrowserDownloadStore, SuggestedNamesBecomeSafeFileNames) {
  const std::string longStem(300, 'a');
  // Room for "<name>.part.wkdownload~" under the 255-byte file-name limit.
  constexpr std::size_t limit = BrowserDownloadStore::maximumNameBytes;
  // ".part" takes 5 bytes, ".wkdownload" 11 and "~" 1, and 255 - 17 is 238.
  static_assert(limit == 238);
  struct Case {
    std::string suggested;
    std::string expected;
  };
  // Everything up to the last slash or backslash goes, as do leading dots and the blanks and dots
  // at the end. Control characters vanish without leaving a blank. A name with nothing left
  // becomes "download".
  std::vector<Case> cases{
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\notes.txt", "notes.txt"},
      {".bashrc", "bashrc"},
      {"..", "download"},
      {"", "download"},
      {"  spaced name.  ", "spaced name"},
      {"tab\tand\nnewline.txt", "tabandnewline.txt"},
      {"Grüße.txt", "Grüße.txt"},
      // Cut at the length limit right after a blank: no trailing blank either.
      {std::string(limit - 1, 'a') + " bcd", std::string(limit - 1, 'a')},
  };
  std::string longName = longStem;
  longName.append(".tar.gz");
  // Only the last extension outlives the cut: 235 letters and ".gz" make 238 bytes, and ".tar"
  // falls into the part that is dropped.
  std::string shortened(limit - 3, 'a');
  shortened.append(".gz");
  cases.push_back(Case{longName, shortened});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(BrowserDownloadStore::safeFileName(c.suggested), c.expected);
  }
  EXPECT_EQ(BrowserDownloadStore::safeFileName(std::string(300, 'b')).size(), limit);
  // Cutting never splits a character.
  std::string cut = BrowserDownloadStore::safeFileName(std::string(1, 'x') + [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "ü";
    return s;
  }());
  EXPECT_TRUE(g_utf8_validate(cut.c_str(), static_cast<gssize>(cut.size()), nullptr));
}

TEST(BrowserDownloadStore, FilesKeepTheirOwnNamesWithANumberOnAClashAndResolveOnlyWhenPresent) {
  // Stands before the store, which is given no folder and takes its place from this temporary
  // home.
  testsupport::TempTalvoHome home;
  BrowserDownloadStore store;
  // Under TALVO_HOME the files stay inside it, never in the user's own downloads folder.
  EXPECT_EQ(store.filesFolder(), home.path() / "Downloads");
  const auto a = store.claimDestination("../report.pdf");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->fileName, "report.pdf");
  EXPECT_EQ(a->localFileName, "report.pdf");
  EXPECT_EQ(a->fileURL, foundation::URL::fileURL((store.filesFolder() / "report.pdf").string()));
  // The claim holds the name at once: the next download of the name gets a number.
  const auto b = store.claimDestination("report.pdf");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->fileName, "report (1).pdf");
  // A running download's work file holds its name too.
  ASSERT_TRUE(runtime::writeFileAtomically(store.filesFolder() / "report (2).pdf.wkdownload", "running"));
  EXPECT_EQ(store.claimDestination("report.pdf")->fileName, "report (3).pdf");

  const auto downloaded = record(foundation::UUID(), a->localFileName);
  ASSERT_TRUE(runtime::writeFileAtomically(a->fileURL.filePath().value(), "pdf bytes"));
  EXPECT_EQ(store.fileURL(downloaded), a->fileURL);
  ASSERT_TRUE(store.removeFile(downloaded));
  EXPECT_EQ(store.fileURL(downloaded), std::nullopt);
  EXPECT_TRUE(fs::is_directory(store.filesFolder())) << "the downloads folder itself stays";
  EXPECT_TRUE(fs::exists(b->fileURL.filePath().value())) << "another download's file is untouched";
  EXPECT_TRUE(store.removeFile(downloaded)); // nothing left to remove is fine
  // A record without a local file has nothing to remove, which counts as success too.
  EXPECT_TRUE(store.removeFile(record(foundation::UUID(), std::nullopt)));
  EXPECT_EQ(store.claimDestination("report.pdf")->fileName, "report.pdf") << "a removed file's name is free again";

  // An earlier version's file, in a folder of its own in the data folder, is still found and removed with its folder.
  const foundation::UUID earlier;
  const auto legacy = store.legacyFilesFolder() / earlier.uuidString() / "old.zip";
  ASSERT_TRUE(runtime::writeFileAtomically(legacy, "zip"));
  // The earlier form of a stored name is the record's own id, a slash and the file name. A later
  // test shows that other names with a slash are refused.
  const auto old = record(earlier, earlier.uuidString() + "/old.zip");
  EXPECT_EQ(store.fileURL(old), foundation::URL::fileURL(legacy.string()));
  ASSERT_TRUE(store.removeFile(old));
  EXPECT_FALSE(fs::exists(legacy.parent_path()));
  EXPECT_TRUE(fs::is_directory(store.legacyFilesFolder()));
}

TEST(BrowserDownloadStore, AFileTakesAnOlderCopysNameOnlyWhileNothingHoldsIt) {
  testsupport::TempTalvoHome home;
  BrowserDownloadStore store;
  const auto newer = store.claimDestination("report.pdf");
  ASSERT_TRUE(newer && runtime::writeFileAtomically(newer->fileURL.filePath().value(), "v2"));
  // Two names matter here: `localFileName` points to a file that no longer exists, and `fileName`,
  // set on the copies below, is the name the newer download is to take over.
  const auto older = record(foundation::UUID(), "gone.pdf"); // its file was removed just now
  const auto downloaded = record(foundation::UUID(), newer->localFileName);

  // Another program put a file under the name meanwhile: it is left alone.
  auto other = older;
  other.fileName = "taken.pdf";
  ASSERT_TRUE(runtime::writeFileAtomically(store.filesFolder() / "taken.pdf", "theirs"));
  EXPECT_EQ(store.takeNameOf(downloaded, other), std::nullopt);
  EXPECT_EQ(runtime::readWholeFile(store.filesFolder() / "taken.pdf").value(), "theirs");

  auto named = older;
  // The wanted name is cleaned like a suggested one, so "../annual.pdf" ends up as "annual.pdf"
  // inside the files folder.
  named.fileName = "../annual.pdf";
  const auto renamed = store.takeNameOf(downloaded, named);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->localFileName, "annual.pdf");
  EXPECT_EQ(runtime::readWholeFile(store.filesFolder() / "annual.pdf").value(), "v2");
  // The content is found under the new name and the old name is gone, so the file was moved and
  // not copied.
  EXPECT_FALSE(fs::exists(newer->fileURL.filePath().value()));
}

// Bytes kept under second names stay while their download is in the list, whatever their age.
TEST(BrowserDownloadStore, StrayKeptBytesGoAndOnlyTheirs) {
  testsupport::TempFolder folder;
  BrowserDownloadStore store(folder.path() / "Downloads");
  const foundation::UUID listed;
  const std::string stray = foundation::UUID().uuidString();
  const auto kept = folder.write("Downloads/Files/.kept-" + listed.uuidString(), "bytes");
  const auto resent = folder.write("Downloads/Files/.resume-" + listed.uuidString() + ".part", "bytes");
  std::vector<fs::path> strays;
  for (const std::string& name : {".kept-" + stray, ".paused-" + stray, ".resume-" + stray + ".part"})
    strays.push_back(folder.write("Downloads/Files/" + name, "bytes"));
  // The prefix alone does not mark kept bytes; an id has to follow it. This name has none, so the
  // file has to stay.
  const auto lookalike = folder.write("Downloads/Files/.kept-notes", "mine");
  const auto file = folder.write("Downloads/Files/report.pdf", "mine");
  fs::last_write_time(kept, fs::file_time_type::clock::now() - std::chrono::hours(48));
  // The argument holds the ids still in the list. Kept bytes with any other id go.
  store.removeStrayKeptBytes({listed});
  for (const auto& path : strays) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : {kept, resent, lookalike, file}) EXPECT_TRUE(fs::exists(path)) << path;
  // Works on one id, whether listed or not, and clears both its ".kept-" and its ".resume-" file.
  store.removeKeptBytes(listed);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(resent));
}

TEST(BrowserDownloadStore, APartialFileHasOneNameUntilCompleteThenTheFreeFinalOne) {
  testsupport::TempFolder folder;
  BrowserDownloadStore store(folder.path() / "Downloads");
  // The claim puts a file with the ".part" name on disk, which holds the name for other claims.
  // Nothing appears under the final name yet.
  const auto first = store.claimPartialDestination("../report.pdf");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->fileName, "report.pdf");
  EXPECT_EQ(first->localFileName, "report.pdf.part");
  EXPECT_TRUE(fs::exists(store.filesFolder() / "report.pdf.part"));
  EXPECT_FALSE(fs::exists(store.filesFolder() / "report.pdf"));
  // Another download of the name while the first runs, and one after a file took the final name.
  EXPECT_EQ(store.claimPartialDestination("report.pdf")->localFileName, "report (1).pdf.part");
  ASSERT_TRUE(runtime::writeFileAtomically(store.filesFolder() / "report (2).pdf", "theirs"));
  EXPECT_EQ(store.claimPartialDestination("report.pdf")->localFileName, "report (3).pdf.part");

  ASSERT_TRUE(runtime::writeFileAtomically(store.filesFolder() / "report.pdf.part", "pdf bytes"));
  ASSERT_TRUE(runtime::writeFileAtomically(store.filesFolder() / "report.pdf", "someone else's"));
  // Four names are taken by now: "report.pdf" by the foreign file, (1) and (3) by the partial
  // files claimed above, and (2) by the file written in between. The first free one is therefore
  // (4).
  const auto done = store.completePartialFile(record(foundation::UUID(), first->localFileName), "report.pdf");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->fileName, "report (4).pdf");
  EXPECT_EQ(done->localFileName, "report (4).pdf");
  EXPECT_EQ(runtime::readWholeFile(store.filesFolder() / "report (4).pdf").value(), "pdf bytes");
  EXPECT_EQ(runtime::readWholeFile(store.filesFolder() / "report.pdf").value(), "someone else's");
  EXPECT_FALSE(fs::exists(store.filesFolder() / "report.pdf.part"));
  // A file with its final name already keeps it.
  EXPECT_EQ(store.completePartialFile(record(foundation::UUID(), "report.pdf"), "other.pdf"), std::nullopt);
}

TEST(BrowserDownloadStore, NumberedNamesKeepTheExtensionAndTheLengthLimit) {
  // The number goes before the extension. ".tar.gz" counts as one extension, the dot in "v1.2"
  // does not start one, and a very long ending is treated as part of the name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.pdf", "report (2).pdf"},
      {"backup.tar.gz", "backup (2).tar.gz"},
      {"README", "README (2)"},
      {"v1.2 notes.txt", "v1.2 notes (2).txt"},
      {"a.verylongextensionthatisnotone", "a.verylongextensionthatisnotone (2)"},
  };
  for (const auto& [name, numbered] : cases) EXPECT_EQ(BrowserDownloadStore::numberedFileName(name, 2), numbered);
  // 236 letters and ".gz" make 239 bytes, one over the limit. " (12).gz" needs 8 bytes, so 230
  // letters remain and the result has exactly 238.
  const std::string longName = std::string(BrowserDownloadStore::maximumNameBytes - 2, 'x') + ".gz";
  const auto cut = BrowserDownloadStore::numberedFileName(longName, 12);
  EXPECT_EQ(cut.size(), BrowserDownloadStore::maximumNameBytes);
  EXPECT_TRUE(cut.ends_with(" (12).gz"));
  // A name at the limit that carries the number already still changes.
  for (const std::string extension : {"", ".txt"}) {
    // The name is exactly 238 bytes long. Cutting 4 bytes off the stem and adding " (1)" would
    // give the same name again, and a claim that is looking for a free name would get no further
    // with that number.
    const std::string numbered =
        std::string(BrowserDownloadStore::maximumNameBytes - 4 - extension.size(), 'y') + " (1)" + extension;
    SCOPED_TRACE(numbered);
    const auto again = BrowserDownloadStore::numberedFileName(numbered, 1);
    EXPECT_NE(again, numbered);
    EXPECT_TRUE(again.ends_with(" (1)" + extension));
    EXPECT_LE(again.size(), BrowserDownloadStore::maximumNameBytes);
  }
}

TEST(BrowserDownloadStore, NamesAtTheFileNameLimitAreClaimedShortenedWithTheirExtension) {
  testsupport::TempTalvoHome home;
  BrowserDownloadStore store;
  // Every cleaned length up to the file system's limit, in bytes of two-byte characters too.
  for (const std::size_t length : {237u, 238u, 250u, 251u, 253u, 255u}) {
    for (const std::string& stemUnit : {std::string("n"), std::string("ü")}) {
      // Filled with whole characters as long as ".pdf" still fits, so with "ü" the name can end
      // one byte short: for 237 the stem stops at 232 bytes and the name has 236.
      std::string stem;
      while (stem.size() + stemUnit.size() + 4 <= length) stem += stemUnit;
      const std::string suggested = stem + ".pdf";
      SCOPED_TRACE(suggested.size());
      // The second round finds the first one's name taken, so a long name also goes through
      // numbering.
      for (int copy = 0; copy < 2; ++copy) {
        const auto claimed = store.claimPartialDestination(suggested);
        ASSERT_TRUE(claimed) << "copy " << copy;
        EXPECT_TRUE(claimed->fileName.ends_with(".pdf"));
        EXPECT_TRUE(g_utf8_validate(claimed->fileName.c_str(), static_cast<gssize>(claimed->fileName.size()), nullptr));
        EXPECT_TRUE(fs::exists(store.filesFolder() / claimed->localFileName));
        // Adds both suffixes to the partial name to get the longest name the download needs while
        // it runs. A claimed name of 238 bytes comes to 255.
        const auto workFile = claimed->localFileName + BrowserDownloadStore::engineWorkSuffix +
                              BrowserDownloadStore::engineWorkBackupSuffix;
        EXPECT_LE(workFile.size(), BrowserDownloadStore::fileNameLimitBytes);
      }
    }
  }
}

TEST(BrowserDownloadStore, StoredNamesCannotReachOutsideTheFilesFolder) {
  testsupport::TempFolder folder;
  const fs::path victim = folder.write("victim.txt", "keep me");
  BrowserDownloadStore store(folder.path() / "Downloads");
  // The files folder is "Downloads/Files", so "../../victim.txt" would lead exactly to the file
  // above. The other names try an absolute path, a detour through a subfolder, a plain subfolder,
  // and an id folder that starts like the earlier form of stored name.
  for (const std::string& name :
       {std::string("../../victim.txt"), victim.string(), std::string("a/../../../victim.txt"),
        std::string("sub/victim.txt"), foundation::UUID().uuidString() + "/../../victim.txt"}) {
    SCOPED_TRACE(name);
    const auto hostile = record(foundation::UUID(), name);
    EXPECT_EQ(store.fileURL(hostile), std::nullopt);
    // True means there was nothing of this record's to remove, as with a file already gone. The
    // next line shows that the outside file was left alone.
    EXPECT_TRUE(store.removeFile(hostile));
    EXPECT_TRUE(fs::exists(victim));
  }
}

TEST(BrowserDownloadStore, ImportCopiesTheFileAsACompletedDownload) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder outside;
  // The text is 12 bytes long, which the imported record's totalBytes has to match.
  const fs::path source = outside.write("notes.txt", "twelve bytes");
  BrowserDownloadStore store;

  const auto imported = store.importFile(foundation::URL::fileURL(source.string()), std::nullopt);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->fileName, "notes.txt");
  EXPECT_EQ(imported->status, BrowserDownloadStatus::completed);
  EXPECT_EQ(imported->progress, 1.0);
  EXPECT_EQ(imported->totalBytes, std::optional<std::int64_t>(12));
  EXPECT_EQ(imported->mimeType, std::optional<std::string>("text/plain"));
  EXPECT_EQ(imported->sourceURL, foundation::URL::fileURL(source.string()));
  const auto copy = store.fileURL(*imported);
  ASSERT_TRUE(copy);
  EXPECT_EQ(runtime::readWholeFile(copy->filePath().value()).value(), "twelve bytes");
  EXPECT_TRUE(fs::exists(source));

  EXPECT_EQ(store.importFile(foundation::URL::fileURL((outside.path() / "missing").string()), std::nullopt).error(),
            StoreError::sourceNotFound);
  // A web address is no file to copy, and it is reported with the same error as a missing file.
  EXPECT_EQ(store.importFile(url("https://example.org/x"), std::nullopt).error(), StoreError::sourceNotFound);
}

TEST(BrowserDownloadStore, ListRoundTripsAndGarbageIsSetAside) {
  testsupport::TempFolder folder;
  BrowserDownloadStore store(folder.path());
  // This record leaves several optional fields empty, so the round trip covers missing values as
  // well as set ones.
  auto failed = record(foundation::UUID(), std::nullopt, BrowserDownloadStatus::failed);
  failed.errorDescription = "Connection lost";
  failed.mimeType.reset();
  failed.bytesDownloaded.reset();
  const std::vector<BrowserDownloadRecord> list{record(foundation::UUID(), "x/report.pdf"), failed};
  ASSERT_TRUE(store.save(list));
  // Loads through a new store, so the list has to come from the disk and not from the store that
  // saved it.
  EXPECT_EQ(BrowserDownloadStore(folder.path()).load(), list);

  // This text is not a valid list. Loading gives an empty one, notes an issue and leaves one
  // set-aside file in the folder.
  ASSERT_TRUE(runtime::writeFileAtomically(store.filePath(), "downloads: none"));
  BrowserDownloadStore fresh(folder.path());
  EXPECT_TRUE(fresh.load().empty());
  ASSERT_TRUE(fresh.lastIssue());
  EXPECT_EQ(setAsideFiles(folder.path()).size(), 1u);
}

TEST(BrowserDownloadStore, ClearingAllInOneWindowKeepsADownloadAnotherWindowJustAdded) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(BrowserDownloadStore(folder.path()).save({record(foundation::UUID(), std::nullopt)}));
  BrowserDownloadStore windowA(folder.path());
  BrowserDownloadStore windowB(folder.path());
  // Both stores load the same single record before either writes. What A has seen at this point
  // decides what its later save may remove.
  windowA.load();
  auto b = windowB.load();

  const auto added = record(foundation::UUID(), std::nullopt, BrowserDownloadStatus::downloading);
  b.insert(b.begin(), added);
  ASSERT_TRUE(windowB.save(b));
  // A's empty list means that the record it loaded is to go, not that the file is to be emptied.
  // B's record was not in what A loaded, so it stays; simply writing A's list over the file would
  // lose it.
  ASSERT_TRUE(windowA.save({})); // A clears its list

  EXPECT_EQ(BrowserDownloadStore(folder.path()).load(), std::vector<BrowserDownloadRecord>{added});
}
