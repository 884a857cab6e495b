// Opening a downloaded file hands it to the desktop's default application,
// here a handler of the test's own (a desktop entry in a temporary data folder
// that writes what it was given to a marker file). Executables, scripts and
// desktop entries never start: their folder opens instead.
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "downloads/list/DownloadFileLauncher.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

namespace fs = std::filesystem;

// A path that doesn't exist yet gives an empty string, because the stream fails to open and
// nothing is copied. The tests rely on this: they poll the marker file before the handler has
// first written to it.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The unnamed stream closes at the end of its statement, so the text is written out before the
// mode is set and before anything runs the file. The mode becomes 0744: the owner can run it,
// others can only read it.
void writeExecutable(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// GIO reads the data and config folders once per process: this suite points
// them at its own folders before anything asks.
struct DesktopHandler : ::testing::Test {
  // Shared by the whole suite. The path helpers below dereference it, so they work only between
  // SetUpTestSuite and TearDownTestSuite.
  static inline testsupport::TempFolder* home = nullptr;
  static fs::path marker() { return home->path() / "opened.txt"; }
  static fs::path ran() { return home->path() / "ran.txt"; }
  static fs::path downloads() { return home->path() / "Downloads"; }

  static void SetUpTestSuite() {
    home = new testsupport::TempFolder();
    const fs::path data = home->path() / "data", config = home->path() / "config";
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    fs::create_directories(downloads());
    const fs::path handler = home->path() / "record-open.sh";
    // Appends one line per launch, so the number of lines in the marker file counts the openings.
    writeExecutable(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + marker().string() + "'\n");
    // The handler also claims scripts, executables and desktop entries. If such a file were handed
    // over itself, its own path would land in the marker file and the test would see it.
    std::ofstream(data / "applications" / "talvo-test-open.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test Opener\nExec=" << handler.string()
        << " %u\nMimeType=application/pdf;inode/directory;application/x-shellscript;application/x-executable;"
           "application/x-desktop;text/plain;\nNoDisplay=true\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\napplication/pdf=talvo-test-open.desktop\ninode/directory=talvo-test-open.desktop\n"
           "application/x-shellscript=talvo-test-open.desktop\napplication/x-executable=talvo-test-open.desktop\n"
           "application/x-desktop=talvo-test-open.desktop\ntext/plain=talvo-test-open.desktop\n";
    g_setenv("XDG_DATA_HOME", data.c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);
  }
  static void TearDownTestSuite() {
    delete home;
    home = nullptr;
  }

  // Opens the file and waits for the launch's answer.
  bool open(const fs::path& file) {
    // Empty means no answer has come yet, which differs from an answer of false. If the wait gives
    // up, the expectation fails and the caller gets false.
    std::optional<bool> answer;
    downloadlaunch::openWithDesktop(file, [&](bool launched) { answer = launched; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return answer.has_value(); }));
    return answer.value_or(false);
  }
};

} // namespace

TEST(DownloadLaunchTarget, WhatCouldRunOpensItsFolder) {
  using downloadlaunch::LaunchTarget;
  for (const char* type : {"application/x-executable", "application/x-shellscript", "application/x-desktop",
                           "application/x-sharedlib", "application/x-ms-dos-executable", "text/plain", ""})
    EXPECT_EQ(downloadlaunch::launchTargetFor(type), LaunchTarget::containingFolder) << type;
  for (const char* type : {"application/pdf", "image/png", "application/zip", "application/epub+zip"})
    EXPECT_EQ(downloadlaunch::launchTargetFor(type), LaunchTarget::file) << type;
}

TEST_F(DesktopHandler, ADocumentOpensAndNothingThatCouldRunIsStarted) {
  const fs::path pdf = downloads() / "report.pdf";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";
  // If either script were started, it would create ran.txt, which the last check of the test looks
  // for.
  const std::string runs = "#!/bin/sh\necho ran >> '" + ran().string() + "'\n";
  const fs::path script = downloads() / "install.sh";
  writeExecutable(script, runs);
  const fs::path bare = downloads() / "tool";
  writeExecutable(bare, runs);
  const fs::path entry = downloads() / "game.desktop";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Game\nExec=/bin/sh -c 'echo ran >> "
                       << ran().string() << "'\n";
  const fs::path elf = downloads() / "program";
  // The length is passed because the text holds null bytes, at which the constructor would
  // otherwise stop. The literal is split after the first byte since the E of ELF is a hex digit
  // and would be read as part of the escape.
  writeExecutable(elf, std::string("\x7f"
                                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0",
                                   20) +
                           std::string(64, '\0'));

  ASSERT_TRUE(open(pdf));
  // The answer tells only of the launch; the handler is a process of its own and writes its line
  // some time later.
  TALVO_WAIT_UNTIL(lines(readFile(marker())).size() == 1);
  for (const auto& file : {script, bare, entry, elf}) {
    SCOPED_TRACE(file.string());
    // Waiting for one more line before opening the next file keeps the lines in opening order,
    // which the index checks below need.
    const auto before = lines(readFile(marker())).size();
    ASSERT_TRUE(open(file));
    TALVO_WAIT_UNTIL(lines(readFile(marker())).size() == before + 1);
  }
  const auto opened = lines(readFile(marker()));
  ASSERT_EQ(opened.size(), 5u);
  // The handler is given local paths.
  const std::string folder = downloads().string();
  EXPECT_EQ(opened[0], pdf.string());
  for (std::size_t i = 1; i < opened.size(); ++i) EXPECT_EQ(opened[i], folder);
  EXPECT_FALSE(fs::exists(ran()));
}
