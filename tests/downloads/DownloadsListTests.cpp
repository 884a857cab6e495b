// The downloads list's rules (status line, source, availability, routing of
// the open-or-retry action, the new-download address check) and its widgets
// driven through their buttons, menu actions, alerts and the address field.
#include <gtest/gtest.h>

#include "palvik/Tooltip.h"
#include <gtkmm.h>

#include "DownloadsListFixture.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/list/DownloadOpenRoute.h"
#include "downloads/list/DownloadRowText.h"
#include "downloads/list/DownloadTimeLeft.h"
#include "downloads/list/DownloadsSectionButtons.h"
#include "downloads/list/NewDownloadAddress.h"
#include "downloads/list/TalvoNewDownloadOverlay.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

namespace {

using namespace downloadslist;
using testsupport::namedButton;
using testsupport::namedWidget;

// The app language for one test.
struct Language {
  // Writes only the stored tag and emits no change signal, so a widget already on screen keeps its
  // texts until the test emits AppLanguage::signalChanged() itself.
  explicit Language(const std::string& tag) {
    runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, tag);
  }
  // Removes the key instead of putting an earlier value back, so after the scope the app language
  // is whatever applies with no tag stored.
  ~Language() { runtime::UserDefaults::standard().remove(AppLanguage::storedTagKey); }
};

} // namespace

// A record of an earlier version: the reason as text in the language of its day.
BrowserDownloadRecord failedBecause(const std::string& reason) {
  // 10'300'000 bytes is what the table below expects as "10.3 MB" in English and "10,3 MB" in
  // German. Only the free text is set here; the reason code is left as record() makes it.
  auto failed = record(Status::failed, "a", "https://x.example/a", 10'300'000);
  failed.errorDescription = reason;
  return failed;
}

// Builds a failure that carries a reason code, with the free text beside it as an option. Leaving
// out the second argument clears the text, which is how the table tells a known code, an unknown
// code with text and an unknown code without text apart.
BrowserDownloadRecord failedWithCode(std::optional<std::string> code, std::optional<std::string> olderText = {}) {
  auto failed = record(Status::failed, "a", "https://x.example/a", 10'300'000);
  failed.failureReason = std::move(code);
  failed.errorDescription = std::move(olderText);
  return failed;
}

// Calls the formatter directly, with the language as an argument, so neither a widget nor the
// stored app language takes part.
TEST(DownloadRowText, StatusLineTakesTheRightCountAndFormatsItInTheAppLanguage) {
  struct Case {
    BrowserDownloadRecord record;
    // Whether the file is still there comes from outside the record: the same completed record
    // reads "Completed" with true and "File removed" with false.
    bool fileAvailable;
    std::string tag;
    std::string expected;
  };
  // Sizes use decimal units, so 2'000 bytes is "2 kB" and 1'500'000 is "1.5 MB". Zero is a real
  // count and reads "0 bytes", while a missing count or a negative one such as -1 drops the size
  // and its separator altogether. One byte takes the singular.
  const std::vector<Case> cases = {
      {record(Status::downloading, "a", "https://x.example/a", 1'500'000), false, "en", "Downloading · 1.5 MB"},
      {record(Status::downloading, "a", "https://x.example/a", std::nullopt), false, "en", "Downloading"},
      // A finished download counts its total, not what arrived.
      {record(Status::completed, "a", "https://x.example/a", 10, 2'000), true, "en", "Completed · 2 kB"},
      {record(Status::completed, "a", "https://x.example/a", 10, std::nullopt), true, "en", "Completed"},
      {record(Status::completed, "a", "https://x.example/a", 10, 2'000), false, "en", "File removed · 2 kB"},
      {record(Status::fileRemoved, "a", "https://x.example/a", 3'000, 9'000'000), false, "en", "File removed · 3 kB"},
      {record(Status::failed, "a", "https://x.example/a", 0), false, "en", "Failed · 0 bytes"},
      {record(Status::completed, "a", "https://x.example/a", 64, 64), true, "en", "Completed · 64 bytes"},
      {record(Status::downloading, "a", "https://x.example/a", 1), false, "en", "Downloading · 1 byte"},
      {record(Status::cancelled, "a", "https://x.example/a", -1), false, "en", "Cancelled"},
      {record(Status::paused, "a", "https://x.example/a", 2'500'000'000), false, "en", "Paused · 2.5 GB"},
      // The app language decides, not the process locale.
      {record(Status::downloading, "a", "https://x.example/a", 1'500'000), false, "de",
       "Wird heruntergeladen · 1,5 MB"},
      {record(Status::downloading, "a", "https://x.example/a", 1'500'000), false, "zh-Hans", "正在下载 · 1.5 MB"},
      {record(Status::failed, "a", "https://x.example/a", 592), false, "zh-Hans", "失败 · 592字节"},
      {record(Status::failed, "a", "https://x.example/a", 1), false, "en", "Failed · 1 byte"},
      // A stopped download says what arrived; "of <total>" belongs to one that runs.
      {record(Status::failed, "a", "https://x.example/a", 1'200'000, 5'000'000), false, "en", "Failed · 1.2 MB"},
      {record(Status::cancelled, "a", "https://x.example/a", 1'200'000, 5'000'000), false, "zh-Hans",
       "已取消 · 1.2 MB"},
      // A failed download says why on a line of its own.
      {failedBecause("Could not connect to the server"), false, "en",
       "Failed · 10.3 MB\nCould not connect to the server"},
      // A reason code is worded in the language the list is shown in, whatever it was when it failed.
      {failedWithCode("cannotConnect"), false, "en", "Failed · 10.3 MB\nCould not connect to the server"},
      {failedWithCode("cannotConnect"), false, "zh-Hans", "失败 · 10.3 MB\n无法连接到服务器"},
      {failedWithCode("diskFull", "Plus de place"), false, "de",
       "Fehlgeschlagen · 10,3 MB\nAuf dem Datenträger ist nicht genug Platz, um den Download abzuschließen"},
      {failedWithCode("destinationUnavailable"), false, "en",
       "Failed · 10.3 MB\nThe file could not be created in the downloads folder"},
      // A code of a later version falls back to the text beside it, else to none.
      {failedWithCode("solarFlare", "Server gone"), false, "en", "Failed · 10.3 MB\nServer gone"},
      {failedWithCode("solarFlare"), false, "en", "Failed · 10.3 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The optional time left is not passed here, so these lines have no such part even for a
    // running download.
    EXPECT_EQ(downloadrows::statusText(c.record, c.fileAvailable, c.tag), c.expected);
  }
}

TEST(DownloadRowText, ARunningDownloadSaysItsSizeTotalAndTimeLeft) {
  // The progress of 0.15 matches 1.5 MB of 10 MB, but the line is built from the byte counts and
  // shows no percentage.
  const auto running = record(Status::downloading, "a", "https://x.example/a", 1'500'000, 10'000'000, 0.15);
  const auto paused = record(Status::paused, "a", "https://x.example/a", 1'500'000, 10'000'000, 0.15);
  struct Case {
    BrowserDownloadRecord record;
    std::optional<std::int64_t> secondsLeft;
    std::string tag;
    std::string expected;
  };
  // The time is rounded to one unit: 150 seconds is 2.5 minutes and reads "3 minutes", and 5399
  // seconds is just under 90 minutes and reads "90 minutes" instead of moving on to hours. By 7200
  // seconds the unit is hours. One second takes the singular.
  const std::vector<Case> cases = {
      {running, std::nullopt, "en", "Downloading · 1.5 MB of 10 MB"},
      {running, 1, "en", "Downloading · 1.5 MB of 10 MB · 1 second left"},
      {running, 45, "en", "Downloading · 1.5 MB of 10 MB · 45 seconds left"},
      {running, 150, "en", "Downloading · 1.5 MB of 10 MB · 3 minutes left"},
      {running, 5399, "en", "Downloading · 1.5 MB of 10 MB · 90 minutes left"},
      {running, 7200, "en", "Downloading · 1.5 MB of 10 MB · 2 hours left"},
      {running, 150, "de", "Wird heruntergeladen · 1,5 MB von 10 MB · noch 3 Minuten"},
      {running, 150, "zh-Hans", "正在下载 · 1.5 MB / 10 MB · 剩余 3 分钟"},
      // A paused download needs no time; a total under the count is not shown.
      {paused, 150, "en", "Paused · 1.5 MB of 10 MB"},
      {record(Status::downloading, "a", "https://x.example/a", 2'000, 1'000), 3, "en",
       "Downloading · 2 kB · 3 seconds left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(downloadrows::statusText(c.record, false, c.tag, c.secondsLeft), c.expected);
  }
  // Arabic writes its own digits.
  const auto arabic = downloadrows::statusText(running, false, "ar", 150);
  // U+0663 is the Arabic-Indic digit three. The 150 seconds round to 3 minutes, and neither 1.5
  // nor 10 contains a three, so finding it shows that the time left was written in Arabic digits
  // without fixing the rest of the wording.
  EXPECT_NE(arabic.find("\u0663"), std::string::npos) << arabic;
}

TEST(DownloadTimeLeft, FollowsThePaceOfARunningDownloadOnly) {
  using namespace std::chrono_literals;
  // The object remembers earlier observations, so each expectation below depends on the calls
  // before it and their order must stay. Time is passed in, which lets seconds go by without
  // waiting.
  DownloadTimeLeft timeLeft;
  auto running = record(Status::downloading, "a", "https://x.example/a", 1'000'000, 11'000'000);
  // An hour past the clock's epoch, so the first observation does not carry the same value as a
  // default-made time point.
  const auto start = DownloadTimeLeft::Clock::time_point{} + 1h;
  EXPECT_EQ(timeLeft.observe(running, start), std::nullopt) << "no pace yet";
  running.bytesDownloaded = 1'100'000;
  // The 100'000 bytes in 100 ms would already give 1 MB a second, yet no estimate is expected
  // because the step is too brief.
  EXPECT_EQ(timeLeft.observe(running, start + 100ms), std::nullopt) << "too short a step to measure";
  running.bytesDownloaded = 2'000'000; // 1 MB a second
  // 9'000'000 bytes remain at 1'000'000 a second, which gives 9 seconds.
  EXPECT_EQ(timeLeft.observe(running, start + 1s), 9);
  running.bytesDownloaded = 2'500'000; // half as fast: the estimate moves towards it
  // This step brought 500'000 bytes in one second and leaves 8'500'000. The new pace alone would
  // say 17 seconds and the old one about 9, so a result strictly between the two shows that the
  // paces are blended.
  const auto slower = timeLeft.observe(running, start + 2s);
  ASSERT_TRUE(slower);
  EXPECT_GT(*slower, 9);
  EXPECT_LT(*slower, 17);
  // Paused, then running again from a smaller file: a new pace.
  running.status = Status::paused;
  // A pause yields no estimate and also drops the pace, which is why the first observation after
  // resuming has none either.
  EXPECT_EQ(timeLeft.observe(running, start + 3s), std::nullopt);
  running.status = Status::downloading;
  EXPECT_EQ(timeLeft.observe(running, start + 4s), std::nullopt);
  running.bytesDownloaded = 3'500'000;
  // Counted from the resumed observation, 1'000'000 bytes came in one second and 7'500'000 remain.
  // That is 7.5 seconds, shown as 8.
  EXPECT_EQ(timeLeft.observe(running, start + 5s), 8);
  // Without a total there is nothing to count down to.
  running.totalBytes.reset();
  EXPECT_EQ(timeLeft.observe(running, start + 6s), std::nullopt);
}

// Covers the pure rules behind a row: the source text, which buttons may act and which title the
// delete question gets.
TEST(DownloadRowText, SourceAvailabilityAndDeleteTitleFollowTheRecord) {
  EXPECT_EQ(downloadrows::sourceLabel(record(Status::completed, "a", "file:///tmp/a.txt"), "en"), "Imported file");
  // A web address is cut down to its host, without the port and with its capitals kept. An address
  // with no host, such as the data: one below, is shown whole.
  EXPECT_EQ(downloadrows::sourceLabel(record(Status::completed, "a", "https://Files.example:8080/a"), "en"),
            "Files.example");
  EXPECT_EQ(downloadrows::sourceLabel(record(Status::completed, "a", "data:text/plain,hi"), "en"),
            "data:text/plain,hi");

  struct Case {
    Status status;
    std::string source;
    bool fileAvailable, primary, share;
  };
  // Sharing needs both a completed status and a file on disk. The primary action needs the file
  // when completed, but a failed, cancelled or removed download can be fetched again without one,
  // provided its source is not a file: address. Running and paused downloads offer neither, even
  // with a file present.
  const std::vector<Case> cases = {
      {Status::completed, "https://x.example/a", true, true, true},
      {Status::completed, "https://x.example/a", false, false, false},
      {Status::failed, "https://x.example/a", false, true, false},
      {Status::cancelled, "https://x.example/a", true, true, false},
      {Status::fileRemoved, "https://x.example/a", false, true, false},
      // An imported file cannot be fetched again.
      {Status::failed, "file:///tmp/a", false, false, false},
      {Status::downloading, "https://x.example/a", true, false, false},
      {Status::paused, "https://x.example/a", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ostrel::toRaw(c.status)) + " " + c.source);
    const auto r = record(c.status, "a", c.source);
    EXPECT_EQ(downloadrows::canPerformPrimaryAction(r, c.fileAvailable), c.primary);
    EXPECT_EQ(downloadrows::canShare(r, c.fileAvailable), c.share);
  }
  // Only a completed download is asked about as a file. Every other status, including a removed
  // file, is asked about as a record.
  EXPECT_EQ(downloadrows::deleteTitleKey(Status::completed), "collection.deleteFileTitle");
  for (const auto status :
       {Status::downloading, Status::paused, Status::failed, Status::cancelled, Status::fileRemoved})
    EXPECT_EQ(downloadrows::deleteTitleKey(status), "collection.deleteRecordTitle");
}

TEST(DownloadOpenRoute, OpenOrRetryGoesWhereTheRecordSays) {
  using namespace downloadrows;
  // The check goes by the last extension and ignores case, so "pack.tar.zip" counts through its
  // zip. A bare "txt" counts as well and a trailing dot is skipped, but a name made of dots alone
  // has no extension to match.
  EXPECT_TRUE(isReaderBook("Novel.TXT"));
  EXPECT_TRUE(isReaderBook("pack.tar.zip"));
  EXPECT_TRUE(isReaderBook("txt"));
  EXPECT_TRUE(isReaderBook("comic.rar."));
  EXPECT_FALSE(isReaderBook("book.epub"));
  EXPECT_FALSE(isReaderBook("..."));
  EXPECT_EQ(openRoute("Game.GBA"), DownloadOpenRoute::game);
  EXPECT_EQ(openRoute("book.epub"), DownloadOpenRoute::file);
  // Unlike the reader check, which takes a bare "txt", the game route needs a real extension: a
  // file named just "gba" opens as an ordinary file.
  EXPECT_EQ(openRoute("gba"), DownloadOpenRoute::file);

  const auto file = url("file:///downloads/x");
  // A game still arriving is not opened; another paused file with a local copy is.
  EXPECT_TRUE(std::holds_alternative<DoNothing>(primaryAction(record(Status::paused, "game.nes"), file)));
  // The row does not offer a primary action while paused, as the availability table shows, but the
  // routing itself still opens a paused file when it is called with a local copy.
  const auto pausedPDF = primaryAction(record(Status::paused, "notes.pdf"), file);
  ASSERT_TRUE(std::holds_alternative<OpenDownloadedFile>(pausedPDF));
  EXPECT_EQ(std::get<OpenDownloadedFile>(pausedPDF).file, file);
  // No local file: nothing.
  EXPECT_TRUE(std::holds_alternative<DoNothing>(primaryAction(record(Status::completed, "a.pdf"), std::nullopt)));
  // A retry carries the source address on in full, query included, because the query can decide
  // which file the server sends.
  const auto retry = primaryAction(record(Status::failed, "a", "https://x.example/a?b=1"), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<RetryDownload>(retry));
  EXPECT_EQ(std::get<RetryDownload>(retry).address.string(), "https://x.example/a?b=1");
  // The file: source settles this case even though a local file is passed in: a cancelled import
  // is neither opened nor retried.
  EXPECT_TRUE(std::holds_alternative<ImportedFileMissing>(
      primaryAction(record(Status::cancelled, "a", "file:///tmp/a"), file)));
}

TEST(NewDownloadAddress, OnlyHttpAddressesWithAHostAndAUsablePortPass) {
  struct Case {
    std::string typed;
    std::optional<std::string> accepted;
  };
  // Whitespace around the address is trimmed, but the rest is kept as typed, so "HTTP" stays in
  // capitals and a user name stays in place. Ports run from 1 to 65535: 0 and 65536 both fail,
  // also after a bracketed IPv6 host. A host that is empty, holds a space, plain or as %20, or has
  // a broken percent escape is refused.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {" \n\t", std::nullopt},
      {"example.com/f.zip", std::nullopt},
      {"ftp://x/f", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
      {"http://%20/x", std::nullopt},
      {"http://%zz/x", std::nullopt},
      {"http:///x", std::nullopt},
      {"http://a b/x", std::nullopt},
      {"http://x:0/f", std::nullopt},
      {"http://x:65536/f", std::nullopt},
      {"http://x:70000/f", std::nullopt},
      {"HTTP://example.com/f", "HTTP://example.com/f"},
      {"  https://example.com:8080/f.zip \n", "https://example.com:8080/f.zip"},
      {"http://user@example.com:65535/", "http://user@example.com:65535/"},
      {"http://[::1]:8080/a", "http://[::1]:8080/a"},
      {"http://[::1]:0/a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto url = validatedDownloadURL(c.typed);
    // This has to be an ASSERT: once both sides agree, a present url means that c.accepted can be
    // dereferenced below.
    ASSERT_EQ(url.has_value(), c.accepted.has_value());
    if (url) {
      EXPECT_EQ(url->string(), *c.accepted);
    }
  }
}

TEST(NewDownloadSheet, StartsOnlyAnAcceptableAddressAndNeverClosesItself) {
  // The width stops at 560 in a wide area and is otherwise the area less 36, so 400 gives 364. The
  // height leaves 50, so 300 gives 250, and an area too small for the margins gives 0 and not a
  // negative size.
  EXPECT_EQ(NewDownloadCardSize::forArea(900, 700).width, 560);
  EXPECT_EQ(NewDownloadCardSize::forArea(900, 300).height, 250);
  EXPECT_EQ(NewDownloadCardSize::forArea(400, 200).width, 364);
  EXPECT_EQ(NewDownloadCardSize::forArea(30, 20).height, 0);

  // Starts with a value that is not the sheet's empty text, so a later match can only come from
  // the change callback.
  std::string address = "seed";
  std::vector<std::string> started;
  int dismissed = 0;
  TalvoNewDownloadOverlay sheet(
      "", [&](const std::string& text) { address = text; }, [&] { ++dismissed; },
      [&](const foundation::URL& url) { started.push_back(url.string()); });
  ShownWidget shown(sheet);
  auto& field = sheet.addressField();
  // The entry has a focus child once its inner text widget holds the focus, so this waits for the
  // sheet to focus the address field without a click.
  TALVO_WAIT_UNTIL(gtk_widget_get_focus_child(GTK_WIDGET(field.gobj())) != nullptr);
  EXPECT_FALSE(namedButton(sheet, "downloads.newDownload.start").get_sensitive());
  // Emits the entry's own signal for Return. This path does not pass through the Start button, so
  // a disabled button does not stop it and the sheet has to check the address here too.
  const auto pressReturn = [&] { g_signal_emit_by_name(field.gobj(), "activate"); };
  field.set_text("ftp://x/f");
  pressReturn();
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(namedButton(sheet, "downloads.newDownload.start").get_sensitive());

  field.set_text("  HTTP://example.com:8080/f.zip ");
  // The change callback gets the text exactly as typed, spaces included. Trimming happens only for
  // the address that is started.
  EXPECT_EQ(address, "  HTTP://example.com:8080/f.zip ");
  ASSERT_TRUE(namedButton(sheet, "downloads.newDownload.start").get_sensitive());
  pressReturn();
  click(namedButton(sheet, "downloads.newDownload.start"));
  // Return and the button each start the download once, both with the trimmed address. The sheet
  // stays open after the first start, so the second goes through as well.
  EXPECT_EQ(started, (std::vector<std::string>{"HTTP://example.com:8080/f.zip", "HTTP://example.com:8080/f.zip"}));
  EXPECT_EQ(dismissed, 0);
  EXPECT_EQ(field.get_text(), "  HTTP://example.com:8080/f.zip ");

  auto* close = testsupport::findWidget(sheet, "downloads.newDownload.close");
  ASSERT_TRUE(close);
  click(*close);
  // Closing is left to the owner: the sheet only reports the click, and this is the first
  // dismissal after two starts.
  EXPECT_EQ(dismissed, 1);
}

TEST(DownloadsList, RowsShowTheirRecordsAndTheirButtonsCallTheList) {
  ListCalls calls;
  auto done = record(Status::completed, "report.pdf", "https://files.example/report.pdf", 10, 2'000);
  auto running = record(Status::downloading, "movie.mkv", "https://media.example/m", 500, 1'000, 0.5);
  auto failed = record(Status::failed, "broken.zip", "https://files.example/broken.zip", 0);
  auto imported = record(Status::cancelled, "mine.txt", "file:///home/me/mine.txt");
  // Only this record gets a local file, so the row for report.pdf is the only one that can open or
  // share.
  calls.files[done.id] = url("file:///downloads/report.pdf");

  BrowserDownloadsContent list({}, calls);
  ShownWidget shown(list);
  EXPECT_TRUE(testsupport::findWidget(list, "downloads.empty")->get_visible());

  list.update({done, running, failed, imported});
  EXPECT_FALSE(testsupport::findWidget(list, "downloads.empty")->get_visible());
  // The rows appear as the main loop runs, so they are looked up only after all four are there.
  TALVO_WAIT_UNTIL(list.shownRows().size() == 4);
  auto* doneRow = rowOf(list, done.id);
  auto* runningRow = rowOf(list, running.id);
  auto* failedRow = rowOf(list, failed.id);
  auto* importedRow = rowOf(list, imported.id);
  ASSERT_TRUE(doneRow && runningRow && failedRow && importedRow);
  EXPECT_EQ(doneRow->get_name().raw(), "downloads.desktop.row." + done.id.uuidString());
  EXPECT_EQ(namedWidget<Gtk::Label>(*doneRow, "downloads.desktop.status").get_text(), "Completed · 2 kB");
  EXPECT_FALSE(namedWidget<Gtk::ProgressBar>(*doneRow, "downloads.desktop.progress").get_visible());
  EXPECT_TRUE(namedWidget<Gtk::ProgressBar>(*runningRow, "downloads.desktop.progress").get_visible());
  // The bar takes the record's progress value as it is, here 0.5 for 500 of 1'000 bytes.
  EXPECT_DOUBLE_EQ(namedWidget<Gtk::ProgressBar>(*runningRow, "downloads.desktop.progress").get_fraction(), 0.5);
  EXPECT_TRUE(namedButton(*runningRow, "downloads.desktop.pause").get_visible());
  EXPECT_FALSE(namedButton(*runningRow, "downloads.desktop.primary").get_visible());
  EXPECT_EQ(palvik::tooltipText(namedButton(*runningRow, "downloads.desktop.pause")), "Pause Download");
  EXPECT_EQ(namedButton(*failedRow, "downloads.desktop.primary").get_label(), "Retry");
  EXPECT_FALSE(namedButton(*failedRow, "downloads.desktop.share").get_sensitive());
  // A cancelled web download could be retried, but this one came from a file: address, so its
  // button stays visible for the layout of the row and cannot be pressed.
  EXPECT_FALSE(namedButton(*importedRow, "downloads.desktop.primary").get_sensitive());

  click(namedButton(*doneRow, "downloads.desktop.primary"));
  click(namedButton(*doneRow, "downloads.desktop.share"));
  click(namedButton(*runningRow, "downloads.desktop.pause"));
  click(namedButton(*failedRow, "downloads.desktop.primary"));
  // One log for all callbacks checks the order as well as the targets: opening and sharing get the
  // local file, while the retry gets the web address.
  EXPECT_EQ(calls.log,
            (std::vector<std::string>{"open file:///downloads/report.pdf", "share file:///downloads/report.pdf",
                                      "pause", "retry https://files.example/broken.zip"}));

  // The imported file's Retry, were it reached, says why it cannot be fetched.
  list.performPrimaryAction(imported);
  ASSERT_TRUE(list.openError().has_value());
  EXPECT_EQ(*list.openError(), AppLanguage::localized("download.importedFileMissing"));
  ASSERT_TRUE(list.alertForTesting());
  list.alertForTesting()->response(Gtk::ResponseType::CANCEL);
  // The error stays set until the alert has been answered, and it is cleared on a later turn of
  // the main loop.
  TALVO_WAIT_UNTIL(!list.openError());

  // A progress tick draws only that row again.
  running.progress = 0.75;
  running.bytesDownloaded = 750;
  list.update({done, running, failed, imported});
  TALVO_WAIT_UNTIL(
      rowOf(list, running.id) &&
      namedWidget<Gtk::ProgressBar>(*rowOf(list, running.id), "downloads.desktop.progress").get_fraction() == 0.75);
  // Comparing the pointers shows that the finished download kept its row widget while another
  // record changed.
  EXPECT_EQ(rowOf(list, done.id), doneRow);
  // Only the start is compared, because a running download may add the time left once its pace is
  // known.
  EXPECT_TRUE(namedWidget<Gtk::Label>(*rowOf(list, running.id), "downloads.desktop.status")
                  .get_text()
                  .raw()
                  .starts_with("Downloading · 750 bytes of 1 kB"));
}

TEST(DownloadsList, ContextMenuOffersTheRowsActionsWithTheirConditions) {
  ListCalls calls;
  auto paused = record(Status::paused, "movie.mkv", "https://media.example/m", 500, 1'000, 0.5);
  auto done = record(Status::completed, "gone.pdf", "https://files.example/gone.pdf", 10, 20); // no local file
  BrowserDownloadsContent list({paused, done}, calls);
  ShownWidget shown(list);
  TALVO_WAIT_UNTIL(list.shownRows().size() == 2);
  auto* pausedRow = rowOf(list, paused.id);
  auto* doneRow = rowOf(list, done.id);
  ASSERT_TRUE(pausedRow && doneRow);

  using Item = DownloadRowView::MenuItem;
  // Turns each item into its title key, marked when disabled, so that one comparison covers the
  // order, the presence and the state of the items.
  const auto describe = [](const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.titleKey + (item.enabled ? "" : " (off)"));
    return out;
  };
  EXPECT_EQ(describe(pausedRow->menuItems()),
            (std::vector<std::string>{"collection.open (off)", "collection.resumeDownload", "collection.share (off)",
                                      "common.delete"}));
  // A completed download has no pause or resume item at all, whereas open and share stay in the
  // menu and are only switched off when the file is missing.
  EXPECT_EQ(describe(doneRow->menuItems()),
            (std::vector<std::string>{"collection.open (off)", "collection.share (off)", "common.delete"}));
  EXPECT_EQ(namedWidget<Gtk::Label>(*doneRow, "downloads.desktop.status").get_text(), "File removed · 20 bytes");

  // Items go through the row's action group, as the menu's clicks do.
  gtk_widget_activate_action(GTK_WIDGET(pausedRow->gobj()), "row.pause", nullptr);
  gtk_widget_activate_action(GTK_WIDGET(doneRow->gobj()), "row.share", nullptr); // disabled: nothing
  EXPECT_EQ(calls.log, std::vector<std::string>{"pause"});

  // Delete asks with the record's title and the file name, and Cancel keeps it.
  gtk_widget_activate_action(GTK_WIDGET(pausedRow->gobj()), "row.delete", nullptr);
  ASSERT_TRUE(list.alertForTesting());
  EXPECT_EQ(list.alertForTesting()->property_text().get_value().raw(),
            AppLanguage::localized("collection.deleteRecordTitle"));
  EXPECT_EQ(list.alertForTesting()->property_secondary_text().get_value().raw(), "movie.mkv");
  list.alertForTesting()->response(Gtk::ResponseType::CANCEL);
  // The delete target is what the open question is about, so its clearing marks the question as
  // settled before the log is read.
  TALVO_WAIT_UNTIL(!list.deleteTarget());
  EXPECT_EQ(calls.log, std::vector<std::string>{"pause"});

  // Escape (the dialog's close) keeps it too, and GTK has nothing to complain about.
  int criticals = 0;
  // A plain C callback cannot capture, so the counter travels through the user data pointer.
  // Warnings count along with criticals.
  const guint handler = g_log_set_handler(
      "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }, &criticals);
  gtk_widget_activate_action(GTK_WIDGET(pausedRow->gobj()), "row.delete", nullptr);
  ASSERT_TRUE(list.alertForTesting());
  // Closes the window without sending a response of the test's own, a different way out from the
  // Cancel button above.
  gtk_window_close(GTK_WINDOW(list.alertForTesting()->gobj()));
  // Waits for the alert itself to go too, so that messages logged while it is torn down are still
  // counted before the handler is removed.
  TALVO_WAIT_UNTIL(!list.deleteTarget() && !list.alertForTesting());
  g_log_remove_handler("Gtk", handler);
  EXPECT_EQ(criticals, 0);
  EXPECT_EQ(calls.log, std::vector<std::string>{"pause"});

  // A finished download asks with the file's title; Delete removes it.
  click(namedButton(*doneRow, "downloads.desktop.delete"));
  ASSERT_TRUE(list.alertForTesting());
  EXPECT_EQ(list.alertForTesting()->property_text().get_value().raw(),
            AppLanguage::localized("collection.deleteFileTitle"));
  list.alertForTesting()->response(Gtk::ResponseType::ACCEPT);
  TALVO_WAIT_UNTIL(!list.deleteTarget());
  // Exactly one delete is logged for three questions, so neither Cancel nor closing the window
  // removed anything.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"pause", "delete"}));
}

TEST(DownloadsList, TextsFollowTheAppLanguage) {
  ListCalls calls;
  const auto done = record(Status::failed, "a.bin", "https://x.example/a", 1'500'000);
  BrowserDownloadsContent list({done}, calls);
  ShownWidget shown(list);
  TALVO_WAIT_UNTIL(list.shownRows().size() == 1);
  {
    Language chinese("zh-Hans");
    AppLanguage::signalChanged().emit();
    // The row is fetched anew on every check because a language change may replace it, and the
    // size is tested first so that index 0 exists.
    TALVO_WAIT_UNTIL(list.shownRows().size() == 1 &&
                     namedWidget<Gtk::Label>(*list.shownRows()[0], "downloads.desktop.status").get_text() ==
                         "失败 · 1.5 MB");
    EXPECT_EQ(namedButton(*list.shownRows()[0], "downloads.desktop.primary").get_label(), "重试");
  }
  // The stored tag is gone by now, but the list learns of it only through this signal. The texts
  // are then expected in English again.
  AppLanguage::signalChanged().emit();
  TALVO_WAIT_UNTIL(list.shownRows().size() == 1 &&
                   namedWidget<Gtk::Label>(*list.shownRows()[0], "downloads.desktop.status").get_text() ==
                       "Failed · 1.5 MB");
}

TEST(DownloadsSectionButtons, AddMenuAndClearFollowTheSectionsState) {
  // A section without the Wi-Fi transfer.
  struct Section : DownloadsSectionButtonsOwner {
    std::vector<std::string> log;
    // Refuses one action, which the menu must still show but keep disabled.
    bool offers(DownloadsSectionAction action) const override { return action != DownloadsSectionAction::wifiTransfer; }
    void run(DownloadsSectionAction action) override {
      static const std::map<DownloadsSectionAction, std::string> names{
          {DownloadsSectionAction::newDownload, "new"},
          {DownloadsSectionAction::importLocalFile, "import"},
          {DownloadsSectionAction::clearDownloads, "clear"}};
      // The map has no entry for the Wi-Fi transfer, so at() would throw if that action were ever
      // run.
      log.push_back(names.at(action));
    }
  } section;
  auto& log = section.log;
  DownloadsSectionButtons buttons(section);
  ShownWidget shown(buttons);
  // With both flags false there is nothing to clear and the add menu is open to use. With both
  // true, further down, the two buttons swap.
  buttons.setState(false, false);
  EXPECT_FALSE(namedButton(buttons, "downloads.clear").get_sensitive());
  EXPECT_TRUE(testsupport::namedWidget<Gtk::MenuButton>(buttons, "downloads.add").get_sensitive());
  buttons.setState(true, true);
  EXPECT_TRUE(namedButton(buttons, "downloads.clear").get_sensitive());
  EXPECT_FALSE(testsupport::namedWidget<Gtk::MenuButton>(buttons, "downloads.add").get_sensitive());
  EXPECT_FALSE(buttons.item(2).get_sensitive()); // Wi-Fi: present, off
  EXPECT_EQ(buttons.item(2).get_name().raw(), "downloads.add.wifi");
  // The items are clicked directly, without opening the menu, so they reach the owner even though
  // the add button is disabled at this point.
  click(buttons.item(0));
  click(buttons.item(1));
  click(namedButton(buttons, "downloads.clear"));
  EXPECT_EQ(log, (std::vector<std::string>{"new", "import", "clear"}));
}
