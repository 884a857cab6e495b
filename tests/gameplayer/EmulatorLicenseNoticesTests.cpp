// The notices folder: which files are shown and offered, in which order.
#include <gtest/gtest.h>

#include "gameplayer/EmulatorLicenseNotices.h"
#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

namespace gameplayer {
namespace {

namespace fs = std::filesystem;

// The files are written out of order and include near misses, so both the filters and the sorting
// show.
TEST(EmulatorLicenseNoticesTest, ArchivesAndNoticesByTheirRules) {
  testsupport::TempTalvoHome home;
  const fs::path folder = home.path() / emulatorLicensesFolderName;
  fs::create_directories(folder / "sub");
  fs::create_directories(folder / "y.txt"); // a folder with a notice's name
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"b.zip", "z"},
           {"a.zip", "z"},
           {"c.ZIP", "z"},
           {"sub/d.zip", "z"},
           {"LICENSE.txt", "top notice"},
           {"sub/README.md", "nested notice"},
           {"x.TXT", "upper-case extension"},
           {"NOEXTENSION", "none"},
           {"bad.txt", std::string("\xff\xfe broken", 9)},
           {"empty.md", ""},
       })
    ASSERT_TRUE(runtime::writeFileAtomically(folder / name, text));

  // Archives come from the top level only and need a lower-case extension, which leaves out
  // sub/d.zip and c.ZIP.
  const auto archives = emulatorSourceArchives(folder);
  ASSERT_EQ(archives.size(), 2u);
  EXPECT_EQ(archives[0].filename(), "a.zip");
  EXPECT_EQ(archives[1].filename(), "b.zip");

  // Notices are also found in subfolders, but are listed by bare file name. The order fits the
  // relative paths: sub/README.md comes after empty.md, though "R" alone would sort before "e". An
  // empty notice is kept, while bad.txt, which is not valid UTF-8, is left out.
  const auto notices = emulatorLicenseNotices(folder);
  const std::vector<EmulatorLicenseNotice> expected{
      {"LICENSE.txt", "top notice"}, {"empty.md", ""}, {"README.md", "nested notice"}};
  EXPECT_EQ(notices, expected);
}

TEST(EmulatorLicenseNoticesTest, MissingOrEmptyFolderListsNothing) {
  testsupport::TempTalvoHome home;
  // No folder, a folder that does not exist and an empty one all give an empty list, not an error.
  EXPECT_TRUE(emulatorLicenseNotices(std::nullopt).empty());
  EXPECT_TRUE(emulatorSourceArchives(home.path() / "absent").empty());
  EXPECT_TRUE(emulatorLicenseNotices(home.path() / "absent").empty());
  fs::create_directories(home.path() / "empty");
  EXPECT_TRUE(emulatorLicenseNotices(home.path() / "empty").empty());
}

} // namespace
} // namespace gameplayer
