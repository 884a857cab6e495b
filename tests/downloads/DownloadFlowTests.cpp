// Downloads started by real pages: the question, the file on disk, the saved
// record, the notices, failures and hostile file names.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "DownloadFixture.h"
#include "downloads/views/DesktopDownloadConfirmationHost.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/BlockingSocketServer.h"

using namespace downloadtest;
using ostrel::BrowserDownloadStatus;

namespace {

// Promises a long body, sends part of it and hangs up when told to; or hangs
// up before any answer.
class CuttingServer {
public:
  // The handler captures its own copy of the shared pointer, so a connection that is still held
  // can read the flag whatever happens to this object. The capture reads the member, so released
  // must stay declared before server.
  explicit CuttingServer(bool answers = true)
      : released(std::make_shared<std::atomic<bool>>(false)),
        server([answers, released = released](GSocketConnection* connection) {
          cutShort(answers, *released, connection);
        }) {}
  // Runs before the members are destroyed, so a handler still waiting in cutShort() gets its
  // signal and ends within a few milliseconds instead of sitting out its longest hold.
  ~CuttingServer() { hangUp(); }
  std::string url() const { return server.url("/files/cut.bin"); }
  void hangUp() { *released = true; }

private:
  // Upper bound for a connection nobody releases, so that a test that forgets hangUp() cannot hold
  // a handler forever.
  static constexpr auto longestHold = std::chrono::seconds(60);

  // Serves one connection with blocking calls: reads the request, then either closes at once or
  // sends the head and a first part, waits for the flag and closes with the body unfinished.
  static void cutShort(bool answers, const std::atomic<bool>& released, GSocketConnection* connection) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string request;
    char buffer[1024];
    // A request may arrive in pieces, so reading goes on until the blank line that ends its
    // headers. End of stream or an error gives up without an answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const gssize read = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      if (read <= 0) return;
      request.append(buffer, static_cast<std::size_t>(read));
    }
    if (!answers) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      return;
    }
    // Announces 1,000,000 bytes while 4,096 are sent, so at the close 995,904 are missing and the
    // client can tell the body was cut.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Disposition: attachment; filename=\"cut.bin\"\r\n"
                             "Content-Length: 1000000\r\nConnection: close\r\n\r\n";
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, head.data(), head.size(), nullptr, nullptr, nullptr);
    const std::string part(4096, 'x');
    g_output_stream_write_all(out, part.data(), part.size(), nullptr, nullptr, nullptr);
    const auto holdUntil = std::chrono::steady_clock::now() + longestHold;
    // The flag is polled every 5 ms, so the close follows hangUp() shortly after, not at once.
    while (!released && std::chrono::steady_clock::now() < holdUntil)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  }

  std::shared_ptr<std::atomic<bool>> released;
  testsupport::BlockingSocketServer server;
};

} // namespace

// The whole path through a real page: a click on a link, the question, the file, the saved record,
// both notices, and then a second manager that has to find the same state again.
TEST_F(DownloadTest, AttachmentLinkDownloadsIntoTheFolderAndTheRecordSurvivesANewManager) {
  server.handle("/", LoopbackResponse::html("<a id='file' href='/report'>report</a>"));
  server.handle("/report", attachment("quarterly figures"));
  page->load(foundation::URL::parse(server.url("/")).value());
  TALVO_WAIT_UNTIL(!page->isLoading() && page->currentURL().has_value());
  // The click makes the page itself report the download, so this test covers the downloadStarted
  // connection that the download() helper goes around.
  page->scripts().evaluateScript("document.getElementById('file').click(); return true;", nlohmann::json::object(),
                                 [](std::optional<nlohmann::json>) {});

  TALVO_WAIT_UNTIL(manager->pendingConfirmation().has_value());
  EXPECT_EQ(manager->pendingConfirmation()->fileName, "report.txt");
  EXPECT_FALSE(manager->pendingConfirmation()->isRedownload);
  EXPECT_TRUE(manager->downloads().empty()) << "no record before the answer";
  const auto id = answerNextQuestion(true);

  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
  const auto file = manager->fileURL(id);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(readFile(*file->filePath()), "quarterly figures");
  EXPECT_EQ(std::filesystem::path(*file->filePath()), filesFolder() / "report.txt");
  EXPECT_EQ(record(id)->progress, 1.0);
  EXPECT_EQ(record(id)->sourceURL.string(), server.url("/report"));
  ASSERT_TRUE(manager->pendingCompletion().has_value());
  EXPECT_EQ(*manager->pendingCompletion(), (BrowserDownloadCompletion{id, "report.txt"}));
  EXPECT_TRUE(manager->hasDownloadChanges());
  EXPECT_TRUE(runtime::UserDefaults::standard().boolValue(BrowserDownloadManager::changeFlagKey));
  TALVO_WAIT_UNTIL(manager->latestStartedDownloadID() == id);
  // The notice goes after its time on its own.
  TALVO_WAIT_UNTIL(!manager->pendingCompletion().has_value());

  // A copy, because makeManager() destroys the manager that owns the record.
  const auto saved = *record(id);
  makeManager();
  // The new manager has seen no download, so what it lists can only come from the store.
  ASSERT_EQ(manager->downloads().size(), 1u);
  EXPECT_EQ(manager->downloads().front(), saved);
  EXPECT_TRUE(manager->hasDownloadChanges()) << "a new window reads the shared flag";
  EXPECT_EQ(manager->fileURL(id), file);
}

// Serves new content under the same address and downloads it twice. The second question must say
// it is a repeat, and afterwards one record and one file remain, with the new id and the new
// bytes.
TEST_F(DownloadTest, DownloadingAStoredFileAgainAsksAsARedownloadAndReplacesTheOldCopy) {
  server.handle("/report", attachment("v1"));
  download("/report");
  const auto first = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(hasStatus(first, BrowserDownloadStatus::completed));
  // The path is kept as a string of its own, since the first record is gone once the second
  // download has replaced it.
  const auto firstFile = *manager->fileURL(first)->filePath();

  server.handle("/report", attachment("v2"));
  download("/report");
  TALVO_WAIT_UNTIL(manager->pendingConfirmation().has_value());
  EXPECT_TRUE(manager->pendingConfirmation()->isRedownload);
  const auto second = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(hasStatus(second, BrowserDownloadStatus::completed));

  ASSERT_EQ(manager->downloads().size(), 1u);
  EXPECT_EQ(manager->downloads().front().id, second);
  // The new copy takes the old one's name, not a numbered one beside it.
  EXPECT_EQ(*manager->fileURL(second)->filePath(), firstFile);
  EXPECT_EQ(readFile(firstFile), "v2");
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"report.txt"});
}

// Nothing happens after a refusal, and there is no event to wait for, so the test lets the main
// loop run for a fixed time and then checks that records, files, notices and the flag are
// untouched.
TEST_F(DownloadTest, DecliningTheQuestionCancelsAndLeavesNothing) {
  server.handle("/report", attachment("secret"));
  download("/report");
  answerNextQuestion(false);
  // The engine's cancellation report that follows must change nothing.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_TRUE(filesBelow(filesFolder()).empty());
  EXPECT_FALSE(manager->pendingFailureNotice().has_value());
  EXPECT_FALSE(manager->hasDownloadChanges());
}

// The manager holds one question at a time. The second download arrives while the first is
// unanswered; the first is dropped as if refused, so only b.txt is left on disk and in the list.
TEST_F(DownloadTest, ASecondQuestionDeclinesTheFirst) {
  server.handle("/a", attachment("a", "attachment; filename=\"a.txt\""));
  server.handle("/b", attachment("b", "attachment; filename=\"b.txt\""));
  download("/a");
  TALVO_WAIT_UNTIL(manager->pendingConfirmation().has_value());
  const auto first = manager->pendingConfirmation()->id;
  download("/b");
  TALVO_WAIT_UNTIL(manager->pendingConfirmation() && manager->pendingConfirmation()->id != first);
  EXPECT_EQ(manager->pendingConfirmation()->fileName, "b.txt");
  const auto second = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(hasStatus(second, BrowserDownloadStatus::completed));
  ASSERT_EQ(manager->downloads().size(), 1u);
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"b.txt"});
}

// Covers parent steps with slashes, with backslashes and percent-encoded, control characters, a
// leading dot, and a name of dots alone. The exact replacement name is left open; what is checked
// is that the file lies directly in the files folder, has no such characters, and is recorded
// under the name it has on disk.
TEST_F(DownloadTest, HostileFileNamesStayInsideTheDownloadFolder) {
  const std::vector<std::string> dispositions = {
      "attachment; filename=\"../../escaped.txt\"",
      "attachment; filename=\"..\\\\..\\\\escaped.txt\"",
      "attachment; filename*=UTF-8''..%2F..%2Fescaped.txt",
      "attachment; filename*=UTF-8''bad%01%1Fname%7F.txt",
      "attachment; filename=\".hidden\"",
      "attachment; filename=\"..\"",
  };
  for (const auto& disposition : dispositions) {
    // Names the header in each failure message, as the checks below are the same for every round.
    SCOPED_TRACE(disposition);
    server.handle("/hostile", attachment("payload", disposition));
    download("/hostile");
    const auto id = answerNextQuestion(true);
    TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
    const auto path = std::filesystem::path(*manager->fileURL(id)->filePath());
    EXPECT_EQ(path.parent_path(), filesFolder());
    const std::string name = path.filename().string();
    EXPECT_FALSE(name.starts_with(".")) << name;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) {
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count
      // as below 0x20 and fail a harmless name.
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\';
    })) << name;
    EXPECT_EQ(record(id)->fileName, name);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "escaped.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Downloads" / "escaped.txt"));
  // The listed paths are relative to the files folder, so a slash in one would mean that a name
  // had created a subfolder.
  for (const auto& name : filesBelow(filesFolder())) EXPECT_EQ(name.find('/'), std::string::npos) << name;
}

// A cut transfer keeps its record and the bytes that came. The server stays silent after its first
// part until hangUp(), so the download is surely still running when the test looks at its
// progress.
TEST_F(DownloadTest, AServerThatHangsUpMidBodyRecordsAFailure) {
  CuttingServer cutting;
  WebKitDownload* started = webkit_web_view_download_uri(page->webView(), cutting.url().c_str());
  manager->beginDownload(started);
  g_object_unref(started);
  const auto id = answerNextQuestion(true);
  // The server hangs up only once the part it sent is in the file.
  TALVO_WAIT_UNTIL(record(id) && record(id)->bytesDownloaded.value_or(0) >= 4096);
  cutting.hangUp();
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::failed));
  ASSERT_TRUE(store().fileURL(*record(id)).has_value());
  // The reason is stored as a fixed key rather than a sentence, so a saved record does not depend
  // on the language in use when it failed.
  EXPECT_EQ(record(id)->failureReason, "connectionLost");
  EXPECT_EQ(record(id)->errorDescription, std::nullopt) << "no text in the language of the moment";
  EXPECT_TRUE(manager->pendingFailureNotice().has_value());
  EXPECT_FALSE(manager->pendingCompletion().has_value());
  EXPECT_TRUE(manager->hasDownloadChanges());
  // The part that arrived stays for a later resume; the record is saved as failed.
  EXPECT_EQ(std::filesystem::file_size(*store().fileURL(*record(id))->filePath()), 4096u);
  // Read through a separate store object, so this checks the disk and not the manager's list.
  EXPECT_EQ(store().load().front().status, BrowserDownloadStatus::failed);
  // The failure notice goes after its time.
  TALVO_WAIT_UNTIL(!manager->pendingFailureNotice().has_value());
}

namespace {

// Waits for a condition while this thread's main loop stands still, as on a
// busy machine where the engine's processes run on while ours waits its turn.
bool holdsWithoutMainLoop(const std::function<bool()>& condition) {
  // The steady clock keeps the limit right if the system time is changed meanwhile. On timeout the
  // result is false and the caller's ASSERT_TRUE ends the test.
  const auto deadline = std::chrono::steady_clock::now() + testsupport::defaultWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace

// Fixes an order of events that is otherwise rare: the engine is finished with its file before the
// first of its signals is handled here. The bytes received must survive that, and the late signals
// must still lead to a failed record with the right count.
TEST_F(DownloadTest, BytesStayWhenTheEngineEndsBeforeThisProcessHearsOfItsFile) {
  CuttingServer cutting;
  WebKitDownload* started = webkit_web_view_download_uri(page->webView(), cutting.url().c_str());
  manager->beginDownload(started);
  g_object_unref(started);
  // Last place where the main loop runs before the wait at the end. A spinning wait in between
  // would deliver the engine's signals and lose the order this test is about.
  const auto id = answerNextQuestion(true);
  // From the answer on this process handles nothing: the engine opens its file, fills it, loses the
  // server and removes its own names before the first of its signals is handled here.
  const auto workFile = filesFolder() / "cut.bin.part.wkdownload";
  ASSERT_TRUE(holdsWithoutMainLoop([&] {
    std::error_code ec;
    // On an error file_size returns the largest possible value, which passes the size check, so a
    // file that does not exist yet would count as filled without the test of ec.
    return std::filesystem::file_size(workFile, ec) >= 4096 && !ec;
  }));
  cutting.hangUp();
  // The work file vanishing is the sign that the engine has dealt with the lost connection; from
  // here on the main loop may run again.
  ASSERT_TRUE(holdsWithoutMainLoop([&] { return !std::filesystem::exists(workFile); }));

  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::failed));
  EXPECT_EQ(record(id)->failureReason, "connectionLost");
  EXPECT_EQ(record(id)->bytesDownloaded, 4096);
  // The part is still readable under the .part name although the engine's own .wkdownload name is
  // gone.
  EXPECT_EQ(readFile(filesFolder() / "cut.bin.part"), std::string(4096, 'x'));
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"cut.bin.part"}) << "nothing else is left beside it";
}

// The announced length counts gzipped bytes while the file receives decoded ones. Comparing the
// two directly would make a complete file of 20,000 bytes look cut short, so the download has to
// end as completed.
TEST_F(DownloadTest, AnEncodedBodyLongerThanTheFileIsNotTakenForACutOne) {
  // Random bytes grow when gzipped: the announced length is more than the file.
  std::string original(20000, '\0');
  // The upper bound is exclusive, so this yields 0 to 255.
  for (auto& byte : original) byte = static_cast<char>(g_random_int_range(0, 256));
  GConverter* gzip = G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9));
  // Room for 41,024 bytes, far more than gzip adds to 20,000 random ones, so a single convert call
  // with the input marked as ended can finish.
  std::string encoded(original.size() * 2 + 1024, '\0');
  gsize read = 0, written = 0;
  ASSERT_EQ(g_converter_convert(gzip, original.data(), original.size(), encoded.data(), encoded.size(),
                                G_CONVERTER_INPUT_AT_END, &read, &written, nullptr),
            G_CONVERTER_FINISHED);
  g_object_unref(gzip);
  // Drops the unused rest of the buffer; otherwise its zero bytes would be sent after the gzip
  // data.
  encoded.resize(written);
  // Guards the premise: if the encoded body were not longer, the test would pass without trying
  // the case.
  ASSERT_GT(encoded.size(), original.size());

  auto response = attachment(encoded, "attachment; filename=\"noise.bin\"");
  response.headers.emplace_back("Content-Encoding", "gzip");
  server.handle("/noise", response);
  download("/noise");
  const auto id = answerNextQuestion(true);
  // Waits for the end of the download, whichever it is, so a wrong failure shows in the next check
  // at once and not as a timeout.
  TALVO_WAIT_UNTIL(record(id) && record(id)->status != BrowserDownloadStatus::downloading);
  EXPECT_EQ(record(id)->status, BrowserDownloadStatus::completed);
  EXPECT_EQ(readFile(*manager->fileURL(id)->filePath()), original);
}

// The connection closes after the request without a response, so there is no suggested name and no
// question. The record takes cut.bin from the end of the address, and has no local file name
// because nothing was stored.
TEST_F(DownloadTest, AFailureBeforeAnyAnswerRecordsAFailedDownloadNamedAfterTheAddress) {
  CuttingServer silent(false);
  WebKitDownload* started = webkit_web_view_download_uri(page->webView(), silent.url().c_str());
  manager->beginDownload(started);
  g_object_unref(started);
  TALVO_WAIT_UNTIL(!manager->downloads().empty());
  const auto& failed = manager->downloads().front();
  EXPECT_EQ(failed.status, BrowserDownloadStatus::failed);
  EXPECT_EQ(failed.fileName, "cut.bin");
  EXPECT_EQ(failed.sourceURL.string(), silent.url());
  EXPECT_FALSE(failed.localFileName.has_value());
  EXPECT_FALSE(manager->pendingConfirmation().has_value());
  EXPECT_TRUE(manager->pendingFailureNotice().has_value());
  TALVO_WAIT_UNTIL(manager->latestStartedDownloadID() == failed.id);
}

// The answer does arrive here, so the record carries report.txt from its header, unlike the
// failure above, which has just the address to go by.
TEST_F(DownloadTest, NoPlaceForTheFileRecordsAFailureWithoutAsking) {
  // A plain file where the files folder belongs: no download folder can be made.
  std::filesystem::create_directories(filesFolder().parent_path());
  // The stream creates a file but no folders, hence the parent folder is made first.
  std::ofstream(filesFolder()) << "in the way";
  server.handle("/report", attachment("x"));
  download("/report");
  // Waits for a record and not through answerNextQuestion(), as no question is expected and that
  // call would run into its time limit.
  TALVO_WAIT_UNTIL(!manager->downloads().empty());
  const auto& failed = manager->downloads().front();
  EXPECT_EQ(failed.status, BrowserDownloadStatus::failed);
  EXPECT_EQ(failed.fileName, "report.txt");
  EXPECT_EQ(failed.failureReason, "destinationUnavailable");
  EXPECT_FALSE(manager->pendingConfirmation().has_value());
  EXPECT_TRUE(manager->pendingFailureNotice().has_value());
  EXPECT_EQ(store().load().size(), 1u);
}

TEST_F(DownloadTest, DeletingARunningDownloadStopsItAndRemovesItsFile) {
  LoopbackResponse endless = attachment("");
  // Sends 40 times 8,192 bytes, 327,680 in all, and then keeps the response open, so the download
  // has progress to show and cannot complete before it is deleted.
  endless.chunks = std::vector<std::string>(40, std::string(8192, 'z'));
  endless.neverFinish = true;
  server.handle("/endless", endless);
  download("/endless");
  const auto id = answerNextQuestion(true);
  // Progress is polled while it runs.
  TALVO_WAIT_UNTIL(record(id) && record(id)->bytesDownloaded.value_or(0) > 0);
  manager->deleteDownload(id);
  // Record and saved entry must be gone as soon as deleteDownload() returns; the file may go a
  // little later, so that is waited for.
  EXPECT_EQ(record(id), nullptr);
  EXPECT_TRUE(store().load().empty());
  TALVO_WAIT_UNTIL(filesBelow(filesFolder()).empty());
  testsupport::spinFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(manager->downloads().empty()) << "the engine's cancellation report adds nothing";
  EXPECT_FALSE(manager->pendingFailureNotice().has_value());
}

// Ends the manager with one download running and another still waiting for its answer. The running
// one was accepted and keeps its saved record; the unanswered one must leave none, hence exactly
// one entry.
TEST_F(DownloadTest, ClosingTheWindowCancelsItsDownloadsAndLaterEngineReportsReachNothing) {
  LoopbackResponse endless = attachment("");
  endless.chunks = std::vector<std::string>(40, std::string(8192, 'z'));
  endless.neverFinish = true;
  server.handle("/endless", endless);
  server.handle("/report", attachment("x"));
  download("/endless");
  const auto running = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(record(running) && record(running)->bytesDownloaded.value_or(0) > 0);
  download("/report");
  TALVO_WAIT_UNTIL(manager->pendingConfirmation().has_value());

  // The page stays alive past this point, so the engine can still send its reports while no
  // manager exists to receive them.
  manager.reset();
  // The engine's cancellation reports arrive after the manager is gone.
  testsupport::spinFor(std::chrono::milliseconds(300));
  const auto saved = store().load();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().id, running);
}

TEST_F(DownloadTest, ClearingTheChangeFlagRemovesTheCompletionNotice) {
  // With an hour to go the notice cannot expire by itself during the test, so its disappearance
  // must come from clearDownloadChanges().
  timing.completionNotice = std::chrono::hours(1);
  makeManager();
  server.handle("/report", attachment("x"));
  download("/report");
  const auto id = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(manager->pendingCompletion().has_value());
  EXPECT_EQ(manager->pendingCompletion()->id, id);
  manager->clearDownloadChanges();
  EXPECT_FALSE(manager->pendingCompletion().has_value());
  EXPECT_FALSE(manager->hasDownloadChanges());
  EXPECT_FALSE(runtime::UserDefaults::standard().boolValue(BrowserDownloadManager::changeFlagKey, true));
}

// Follows the question through its widgets: the prompt appears with the manager's question, the
// content behind it takes no input meanwhile, and activating the start button answers and brings
// the content back.
TEST_F(DownloadTest, TheHostLaysTheQuestionOverItsContentAndAnswersThroughTheManager) {
  Gtk::Button content("library");
  DesktopDownloadConfirmationHost host(*manager, content);
  Gtk::Window window;
  window.set_default_size(600, 500);
  window.set_child(host);
  window.present();
  EXPECT_EQ(host.prompt(), nullptr);
  EXPECT_TRUE(content.get_sensitive());

  server.handle("/report", attachment("x"));
  download("/report");
  TALVO_WAIT_UNTIL(host.prompt() != nullptr);
  EXPECT_EQ(host.prompt()->confirmation(), *manager->pendingConfirmation());
  EXPECT_FALSE(content.get_sensitive());

  // Taken while the question is open; after the answer there is none to read it from.
  const auto id = manager->pendingConfirmation()->id;
  // The start button, found by its name inside the card.
  std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& root) -> Gtk::Widget* {
    // Searches depth first, the widget itself before its children, and gives null if no name
    // matches. It is a std::function because the lambda has to call itself.
    if (root.get_name() == "download.confirm.start") return &root;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
      if (auto* found = find(*child)) return found;
    }
    return nullptr;
  };
  find(*host.prompt())->activate();
  TALVO_WAIT_UNTIL(host.prompt() == nullptr);
  EXPECT_TRUE(content.get_sensitive());
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
  // The host is a local variable that the window does not own, so it is taken out of the window
  // before both go out of scope.
  window.unset_child();
}
