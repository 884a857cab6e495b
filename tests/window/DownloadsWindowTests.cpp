// The library sheet's downloads section in a real window: the Downloads
// command, a loopback download started from the new-download sheet, retry of a
// failed record into its own row, delete and Clear all with their questions,
// and local imports.
#include "window/BrowserRootView.h"

#include "downloads/ComebackServer.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/list/DownloadsSectionButtons.h"
#include "downloads/list/TalvoNewDownloadOverlay.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "language/AppLanguage.h"
#include "ledrum/BrowserDownloadStore.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using Status = ostrel::BrowserDownloadStatus;
using testsupport::namedButton;
using testsupport::namedWidget;

// Emitting the signal runs the handlers even on an insensitive button, so tests that care check
// get_sensitive() themselves.
void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The attachment disposition makes the engine download the response instead of showing it, and
// supplies the file name that the record is later looked up by.
LoopbackResponse attachment(const std::string& name, const std::string& body) {
  auto file = LoopbackResponse::text(body);
  file.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
  return file;
}

struct DownloadsWindow : testsupport::ShownRootView {
  explicit DownloadsWindow(const std::string& scene) : ShownRootView(scene, {900, 760}) {}
  BrowserDownloadManager& downloads() { return root->downloadManager(); }
  BrowserDownloadsSection& section() { return root->screens().downloadsSection(); }
  // Needs both the presentation state and a built list, because callers go on to use shownList()
  // and its rows.
  bool showsDownloads() {
    const auto& shown = root->collectionPresentation();
    return shown && shown->kind == BrowserCollectionPresentation::Kind::downloads && section().shownList();
  }
  // The pointer leads into the manager's own list, so look the record up again after anything that
  // may change that list, and copy the id if it is needed for longer. The first record of that
  // name wins; null means none.
  const ostrel::BrowserDownloadRecord* record(const std::string& name) {
    for (const auto& each : downloads().downloads())
      if (each.fileName == name) return &each;
    return nullptr;
  }
  // Searches by id and returns null while the list is not shown or has no such row. Tests call it
  // again after a change instead of keeping the pointer, since rows may be rebuilt.
  DownloadRowView* row(const foundation::UUID& id) {
    auto* list = section().shownList();
    if (!list) return nullptr;
    for (auto* each : list->shownRows())
      if (each->record()->id == id) return each;
    return nullptr;
  }
  // Waits for an address and the end of loading but does not compare the address, which is enough
  // for the first page of a window.
  void load(const std::string& address) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    TALVO_WAIT_UNTIL(workspace().tabs().selectedPage() && workspace().tabs().selectedPage()->currentURL() &&
                     !workspace().tabs().selectedPage()->isLoading());
  }
  // A download the window started: the sheet has gone, the question is answered.
  void acceptDownload(const std::string& name) {
    // The manager holds the download back until its question is answered, so the record can
    // complete after resolveConfirmation(true) and not before.
    TALVO_WAIT_UNTIL(downloads().pendingConfirmation().has_value());
    EXPECT_FALSE(root->collectionPresentation().has_value());
    EXPECT_EQ(downloads().pendingConfirmation()->fileName, name);
    downloads().resolveConfirmation(true);
    TALVO_WAIT_UNTIL(record(name) && record(name)->status == Status::completed);
  }
};

struct DownloadsWindowTest : ::testing::Test {
  LoopbackServer server;
  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    // Empties the stored list before a window exists. A test that wants earlier downloads saves
    // its own records over this, also before making its window.
    ASSERT_TRUE(ledrum::BrowserDownloadStore().save({}));
    server.handle("/page", LoopbackResponse::html("<title>Page</title><p>page</p>"));
    // The body lengths show up in the rows: "second time lucky" has 17 bytes, which the retry test
    // expects as "Completed · 17 bytes".
    server.handle("/report.pdf", attachment("report.pdf", "%PDF-1.4 report"));
    server.handle("/again.bin", attachment("again.bin", "second time lucky"));
  }
};

} // namespace

TEST_F(DownloadsWindowTest, ANewDownloadAndARetryRunFromTheSheetAndDeleteAndClearAskFirst) {
  // A failed download from an earlier run, and news nobody has seen.
  const ostrel::BrowserDownloadRecord failed(foundation::UUID(), "again.bin",
                                             *foundation::URL::parse(server.url("/again.bin")), std::nullopt, 0.2, 4,
                                             20, Status::failed, foundation::Date(0), std::nullopt, std::nullopt);
  // Record and flag must be stored before the window is made, because its manager takes them up as
  // the state left by an earlier run. The record says 4 of 20 bytes, hence the fraction 0.2 and
  // the text "Failed · 4 bytes".
  ASSERT_TRUE(ledrum::BrowserDownloadStore().save({failed}));
  runtime::UserDefaults::standard().setBool(BrowserDownloadManager::changeFlagKey, true);

  DownloadsWindow shown("downloads-1");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(server.url("/page"));
  // Loading a page must leave the news flag standing; it is opening the list that clears it.
  ASSERT_TRUE(shown.downloads().hasDownloadChanges());

  // The Downloads command opens the list; seeing it clears the news.
  ASSERT_TRUE(shown.root->commands().isEnabled(BrowserWindowCommand::showDownloads));
  shown.root->commands().activate(BrowserWindowCommand::showDownloads);
  TALVO_WAIT_UNTIL(shown.showsDownloads() && shown.row(failed.id));
  EXPECT_FALSE(shown.downloads().hasDownloadChanges());
  EXPECT_FALSE(runtime::UserDefaults::standard().boolValue(BrowserDownloadManager::changeFlagKey, true));
  auto* failedRow = shown.row(failed.id);
  EXPECT_EQ(namedWidget<Gtk::Label>(*failedRow, "downloads.desktop.status").get_text(), "Failed · 4 bytes");

  // Retry fetches the address again into the same row, without asking again; the list stays.
  click(namedButton(*failedRow, "downloads.desktop.primary"));
  EXPECT_TRUE(shown.showsDownloads());
  TALVO_WAIT_UNTIL(shown.record("again.bin") && shown.record("again.bin")->status == Status::completed);
  EXPECT_FALSE(shown.downloads().pendingConfirmation().has_value());
  // One record with the old id shows that the retry reused the row and did not add a second
  // download.
  ASSERT_EQ(shown.downloads().downloads().size(), 1u);
  EXPECT_EQ(shown.downloads().downloads().front().id, failed.id);
  // The row is looked up on each pass because it may be replaced while the status changes. The
  // wait for Share lets the row catch up with the record before its text is read.
  TALVO_WAIT_UNTIL(shown.row(failed.id) &&
                   namedButton(*shown.row(failed.id), "downloads.desktop.share").get_sensitive());
  EXPECT_EQ(namedWidget<Gtk::Label>(*shown.row(failed.id), "downloads.desktop.status").get_text(),
            "Completed · 17 bytes");

  // A new download from the add menu: an address typed in its sheet.
  ASSERT_TRUE(shown.section().shownButtons());
  click(shown.section().shownButtons()->item(0));
  auto* sheet = shown.section().newDownloadOverlay();
  ASSERT_TRUE(sheet);
  // The spaces and the line break imitate a pasted address, which must be trimmed before it is
  // parsed.
  sheet->addressField().set_text("  " + server.url("/report.pdf") + "\n");
  g_signal_emit_by_name(sheet->addressField().gobj(), "activate"); // Return
  // Return closes the sheet within the signal, so no wait is needed here.
  EXPECT_FALSE(shown.section().newDownloadOverlay());
  shown.acceptDownload("report.pdf");
  // The list gave way to the question, as acceptDownload() checks, and must come back by itself
  // afterwards.
  TALVO_WAIT_UNTIL(shown.showsDownloads());
  const auto report = shown.record("report.pdf")->id;
  TALVO_WAIT_UNTIL(shown.row(report) && namedButton(*shown.row(report), "downloads.desktop.share").get_sensitive());
  // Kept as a value, because the path is needed once more after the record has been deleted.
  const auto file = shown.downloads().fileURL(report);
  ASSERT_TRUE(file && file->filePath());
  EXPECT_TRUE(std::filesystem::exists(*file->filePath()));

  // Delete asks; Cancel keeps the file, Delete removes it.
  click(namedButton(*shown.row(report), "downloads.desktop.delete"));
  ASSERT_TRUE(shown.section().shownList()->alertForTesting());
  shown.section().shownList()->alertForTesting()->response(Gtk::ResponseType::CANCEL);
  // Waits until the question is settled before looking at the record; checked earlier, the record
  // would be there whatever Cancel did.
  TALVO_WAIT_UNTIL(!shown.section().shownList()->deleteTarget());
  EXPECT_TRUE(shown.record("report.pdf"));
  click(namedButton(*shown.row(report), "downloads.desktop.delete"));
  shown.section().shownList()->alertForTesting()->response(Gtk::ResponseType::ACCEPT);
  TALVO_WAIT_UNTIL(!shown.record("report.pdf"));
  // Deleting takes the file from the disk as well as the record from the list.
  EXPECT_FALSE(std::filesystem::exists(*file->filePath()));

  // Clear all asks, then everything goes and the notice shows.
  auto& clear = namedButton(*shown.section().shownButtons(), "downloads.clear");
  ASSERT_TRUE(clear.get_sensitive());
  click(clear);
  ASSERT_TRUE(shown.section().alertForTesting());
  shown.section().alertForTesting()->response(Gtk::ResponseType::CANCEL);
  TALVO_WAIT_UNTIL(!shown.section().alertForTesting());
  // The report was deleted above, so the one record left is the retried again.bin.
  EXPECT_EQ(shown.downloads().downloads().size(), 1u);
  click(clear);
  ASSERT_TRUE(shown.section().alertForTesting());
  shown.section().alertForTesting()->response(Gtk::ResponseType::ACCEPT);
  TALVO_WAIT_UNTIL(shown.downloads().downloads().empty());
  auto* empty = testsupport::findWidget(*shown.section().shownList(), "downloads.empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->get_visible());
  // With the list empty there is nothing to clear, so the button goes insensitive.
  EXPECT_FALSE(clear.get_sensitive());
}

// The server goes away mid-download: the row says why, and its Retry button
// continues the same row from the bytes it has once the server is back.
TEST_F(DownloadsWindowTest, ACutOffDownloadSaysWhyAndRetryContinuesItsRow) {
  std::string content(600 * 1024, '\0');
  // The i / 311 term keeps the pattern from repeating every 256 bytes, so a continuation joined at
  // a wrong offset shows. Byte 0 is 0; byte 512 would be 0 again from i * 7 alone, but 512 / 311
  // adds 1.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / 311) & 0xff);
  downloadtest::ComebackServer files(content);
  DownloadsWindow shown("downloads-3");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(server.url("/page"));
  shown.section().startDownload(*foundation::URL::parse(files.url()));
  TALVO_WAIT_UNTIL(shown.downloads().pendingConfirmation().has_value());
  shown.downloads().resolveConfirmation(true);
  // A quarter is 153600 of the 614400 bytes: enough to have something to continue from, with
  // plenty still to come when the server stops.
  TALVO_WAIT_UNTIL(shown.record("big.bin") && shown.record("big.bin")->bytesDownloaded.value_or(0) >=
                                                  static_cast<std::int64_t>(content.size() / 4));
  const auto id = shown.record("big.bin")->id;
  files.stop();
  TALVO_WAIT_UNTIL(shown.record("big.bin")->status == Status::failed);
  // Read after the failure, when the count has settled. The range expected further down is built
  // from it.
  const auto kept = shown.record("big.bin")->bytesDownloaded.value_or(0);
  EXPECT_GT(kept, 0);

  shown.root->commands().activate(BrowserWindowCommand::showDownloads);
  TALVO_WAIT_UNTIL(shown.showsDownloads() && shown.row(id));
  auto* row = shown.row(id);
  // The status has two lines: the state with its size, then the reason after the line break.
  const std::string status = namedWidget<Gtk::Label>(*row, "downloads.desktop.status").get_text();
  EXPECT_TRUE(status.starts_with("Failed · ")) << status;
  EXPECT_TRUE(status.ends_with("\n" + AppLanguage::localized("download.resume.connectionLost"))) << status;
  EXPECT_EQ(namedButton(*row, "downloads.desktop.primary").get_label().raw(),
            AppLanguage::localized("collection.retry"));

  // The server has to be back before Retry is clicked, since the click sends the request at once.
  files.start();
  click(namedButton(*row, "downloads.desktop.primary"));
  TALVO_WAIT_UNTIL(shown.record("big.bin")->status == Status::completed);
  ASSERT_EQ(shown.downloads().downloads().size(), 1u);
  EXPECT_EQ(shown.downloads().downloads().front().id, id);
  EXPECT_FALSE(shown.downloads().pendingConfirmation().has_value());
  // The first request has no range and the second starts at the first missing byte: with 153600
  // bytes kept it is "bytes=153600-". This shows that Retry continued and did not start over.
  EXPECT_EQ(files.ranges(), (std::vector<std::string>{"", "bytes=" + std::to_string(kept) + "-"}));
  const auto file = shown.downloads().fileURL(id);
  ASSERT_TRUE(file && file->filePath());
  std::ifstream in(*file->filePath(), std::ios::binary);
  // Compares inside EXPECT_TRUE so that a mismatch does not print 600 KB of binary data.
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == content);
  // With TALVO_HOME set the file is under it, in its Downloads folder, under its own name.
  EXPECT_EQ(std::filesystem::path(*file->filePath()).parent_path().filename(), "Downloads");
  EXPECT_EQ(std::filesystem::path(*file->filePath()).filename(), "big.bin");
  TALVO_WAIT_UNTIL(shown.row(id) && namedButton(*shown.row(id), "downloads.desktop.share").get_sensitive());
  shown.downloads().removeDownloads(std::nullopt);
}

TEST_F(DownloadsWindowTest, LocalImportTakesTheFirstFileOnceAndAFailureSaysSo) {
  // The folder is declared before the window and so outlives it; the imports read from files that
  // stay in place throughout.
  testsupport::TempFolder files;
  const auto first = files.write("first.txt", "one");
  const auto second = files.write("second.txt", "two");
  const auto third = files.write("third.txt", "three");
  DownloadsWindow shown("downloads-2");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->commands().activate(BrowserWindowCommand::showDownloads);
  TALVO_WAIT_UNTIL(shown.showsDownloads());

  // Three picked: the first only; a second pick while it runs is dropped.
  shown.section().handleImportResult({foundation::URL::fileURL(first.string()),
                                      foundation::URL::fileURL(second.string()),
                                      foundation::URL::fileURL(third.string())});
  // The flag is set within the call, so the second pick below falls into the running import.
  EXPECT_TRUE(shown.section().isImporting());
  ASSERT_TRUE(testsupport::findWidget(*shown.root, "downloads.importProgress"));
  EXPECT_FALSE(
      testsupport::namedWidget<Gtk::MenuButton>(*shown.section().shownButtons(), "downloads.add").get_sensitive());
  // Dropped and not queued: after the run the list still has one record, first.txt.
  shown.section().handleImportResult({foundation::URL::fileURL(second.string())});
  TALVO_WAIT_UNTIL(!shown.section().isImporting());
  EXPECT_FALSE(testsupport::findWidget(*shown.root, "downloads.importProgress"));
  ASSERT_EQ(shown.downloads().downloads().size(), 1u);
  EXPECT_EQ(shown.downloads().downloads().front().fileName, "first.txt");
  EXPECT_TRUE(
      testsupport::namedWidget<Gtk::MenuButton>(*shown.section().shownButtons(), "downloads.add").get_sensitive());
  EXPECT_FALSE(shown.section().alertForTesting());

  // A cancelled picker changes nothing.
  shown.section().handleImportResult({});
  // An empty result must not start a run, or the add button would be disabled for nothing.
  EXPECT_FALSE(shown.section().isImporting());

  // A file that is not there: the failure alert, closed by Done.
  shown.section().handleImportResult({foundation::URL::fileURL((files.path() / "missing.txt").string())});
  // The missing file is found out during the import and not at the call, so the alert has to be
  // waited for.
  TALVO_WAIT_UNTIL(shown.section().alertForTesting());
  EXPECT_EQ(shown.section().alertForTesting()->property_text().get_value().raw(),
            AppLanguage::localized("download.importFailedTitle"));
  // Done answers with the CANCEL response, as the alert has nothing to accept.
  shown.section().alertForTesting()->response(Gtk::ResponseType::CANCEL);
  TALVO_WAIT_UNTIL(!shown.section().alertForTesting());
  // The failed import leaves no record behind; the one counted is still first.txt.
  EXPECT_EQ(shown.downloads().downloads().size(), 1u);
}
