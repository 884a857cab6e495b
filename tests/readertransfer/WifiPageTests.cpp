// The upload page in WebKit, served by the transfer on 127.0.0.1: files
// dropped and pasted as File objects go up one request each, and every row
// ends in the state the server's answer (or the page's own checks) gives.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "WifiClient.h"
#include "reader/transfer/ReaderWifiImportService.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace fs = std::filesystem;

namespace {

// Shows one page in a real GTK window and lets a test run scripts in it. The constructor only
// starts the load, so a test waits for `loaded` before it calls `evaluate`; both make progress
// while the main loop runs. The load handler holds `this`, so the object has to stay where it was
// built.
struct PageWindow {
  Gtk::Window window;
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  bool loaded = false;

  explicit PageWindow(const std::string& url) {
    // A new GTK widget comes with a floating reference. Sinking it makes this struct an owner, so
    // the view outlives its removal from the window and the destructor's unref has a match.
    g_object_ref_sink(view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       // WebKit reports this event after a failed load too, so `loaded` means that
                       // loading ended; the test checks the subtitle to know that the right page
                       // came.
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<PageWindow*>(self)->loaded = true;
                     }),
                     this);
    window.set_default_size(1000, 800);
    window.set_child(*Glib::wrap(GTK_WIDGET(view)));
    window.present();
    webkit_web_view_load_uri(view, url.c_str());
  }
  ~PageWindow() {
    // The window lets go of the view first; the struct's own reference is dropped after that.
    window.unset_child();
    g_object_unref(view);
  }

  // Makes WebKit's asynchronous call look synchronous: the callback fills `answer` on this stack
  // frame while the main loop spins. The result is the value of the script's last expression as
  // text, which is why the scripts below end in a plain string. It is empty when the wait gives
  // up.
  std::string evaluate(const std::string& script) {
    std::optional<std::string> answer;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* answer = static_cast<std::optional<std::string>*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          // No value means the script failed. The answer is set here as well, because an unset one
          // would keep the wait going to its end, and the message then shows up in the failed
          // comparison.
          if (!value) {
            *answer = std::string("error: ") + (error ? error->message : "");
            g_clear_error(&error);
            return;
          }
          // The text is allocated for the caller, so it is copied into the answer and then freed.
          char* text = jsc_value_to_string(value);
          *answer = text;
          g_free(text);
          g_object_unref(value);
        },
        &answer);
    testsupport::spinUntil([&] { return answer.has_value(); });
    return answer.value_or("");
  }

  // "name=state" for every row, in order.
  std::string rows() {
    return evaluate("Array.from(document.querySelectorAll('.file-row')).map(r => "
                    "r.querySelector('.file-name').textContent + '=' + r.dataset.state).join(',')");
  }
};

} // namespace

TEST(WifiUploadPage, DroppedAndPastedFilesUploadOneByOne) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder shelf;
  ReaderWifiImportService service([] { return std::optional<std::string>("127.0.0.1"); });
  std::set<std::string> received;
  // The name is recorded before the answer is chosen, so `received` lists each file that reached
  // the handler, including the one it refuses.
  service.start(ReaderWifiImportTarget::books, [&](const fs::path& file, auto done) {
    received.insert(file.filename().string());
    if (file.filename() == "refused.txt") done(std::unexpected(std::string("Not today")));
    else done({});
  });
  // The status text is used as the page's address below, which it is only once the service is
  // ready.
  TALVO_WAIT_UNTIL(service.isReady());
  PageWindow page(service.statusText());
  TALVO_WAIT_UNTIL(page.loaded);
  EXPECT_EQ(page.evaluate("document.querySelector('.subtitle').textContent"), "Wi-Fi Book Transfer");

  // A drop of three files: one book, one refused by the importer, one not a book.
  EXPECT_EQ(page.evaluate(R"(
    const files = new DataTransfer();
    files.items.add(new File(["chapter"], "Book.TXT"));
    files.items.add(new File(["x"], "refused.txt"));
    files.items.add(new File(["%PDF"], "paper.pdf"));
    document.getElementById("dropZone").dispatchEvent(
        new DragEvent("drop", {dataTransfer: files, bubbles: true, cancelable: true}));
    "dropped")"),
            "dropped");
  TALVO_WAIT_UNTIL(page.rows() == "Book.TXT=done,refused.txt=failed,paper.pdf=unsupported");
  // Index 1 is refused.txt, the second row; the handler's own words reach it unchanged.
  EXPECT_EQ(page.evaluate("document.querySelectorAll('.file-status')[1].textContent"), "Not today");

  // A paste of two files, one of them over the limit: only the other is sent.
  EXPECT_EQ(page.evaluate(R"(
    const pasted = new DataTransfer();
    pasted.items.add(new File(["story"], "story.epub"));
    pasted.items.add(new File([new Uint8Array(52428801)], "huge.epub"));
    document.dispatchEvent(new ClipboardEvent("paste", {clipboardData: pasted, bubbles: true, cancelable: true}));
    "pasted")"),
            "pasted");
  TALVO_WAIT_UNTIL(page.rows() ==
                   "Book.TXT=done,refused.txt=failed,paper.pdf=unsupported,story.epub=done,huge.epub=tooLarge");
  // paper.pdf and huge.epub (50 × 1024 × 1024 + 1 bytes) are absent: the page turned them away
  // itself and sent no request the handler could see.
  EXPECT_EQ(received, (std::set<std::string>{"Book.TXT", "refused.txt", "story.epub"}));
  // Book.TXT and story.epub count; refused.txt reached the handler but failed there.
  EXPECT_EQ(service.importedCount(), 2);
  // Pasting text alone adds nothing.
  page.evaluate(R"(
    const text = new DataTransfer();
    text.setData("text/plain", "hello");
    document.dispatchEvent(new ClipboardEvent("paste", {clipboardData: text, bubbles: true, cancelable: true}));
    "")");
  // Three rows from the drop and two from the paste, as before the text was pasted.
  EXPECT_EQ(page.evaluate("String(document.querySelectorAll('.file-row').length)"), "5");
}
