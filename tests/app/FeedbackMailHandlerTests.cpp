/*
 * Sends feedback along the desktop's real route and checks that the text survives it. A global
 * object registers a small script as the mailto handler before main; the form's default opener
 * then leads to that script, which stores the URL it was given for the test to read and decode.
 */
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <filesystem>
#include <fstream>

#include "app/panels/TalvoFeedbackView.h"
#include "support/MainLoopWait.h"

namespace {
namespace fs = std::filesystem;

// A mail handler that writes the URL it receives to a file, registered as the
// default "mailto" handler in a private XDG data and config folder. Set up
// before main, so GIO reads these folders from the start.
struct FakeMailHandler {
  fs::path root;
  fs::path received;

  FakeMailHandler() {
    gchar* dir = g_dir_make_tmp("talvo-mail-XXXXXX", nullptr);
    root = dir;
    g_free(dir);
    received = root / "received";
    fs::create_directories(root / "data" / "applications");
    fs::create_directories(root / "config");
    const fs::path script = root / "handler.sh";
    // The URL is written under another name and then renamed in the same folder, so once
    // "received" exists it is complete and the waiting test cannot read half of it.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << received.string() << ".tmp\" && mv \""
                          << received.string() << ".tmp\" \"" << received.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // The %u field passes the URL as one argument, which the script sees as $1.
    std::ofstream(root / "data" / "applications" / "talvo-test-mail.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test Mail\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n";
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=talvo-test-mail.desktop\n";
    g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (root / "config").c_str(), TRUE);
  }
  ~FakeMailHandler() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, which would end the
    // process from within a destructor.
    fs::remove_all(root, ignored);
  }
};

FakeMailHandler handler;

std::string readReceived() {
  std::ifstream in(handler.received, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FeedbackMailHandler, TheDesktopsMailHandlerReceivesTheMessageIntact) {
  const std::string body = "Hello & welcome = yes #tag 50% off\nzweite Zeile: grüße, 你好";
  // No opener is passed here, so the form uses its own.
  TalvoFeedbackView form([] {}, std::string(defaultFeedbackAddress), palvik::ColorScheme::light);
  form.setFeedbackText(body);
  form.sendFeedback();
  TALVO_WAIT_UNTIL(fs::exists(handler.received));
  const std::string url = readReceived();
  ASSERT_EQ(url.rfind("mailto:feedback@talvobrowser.example?", 0), 0u) << url;
  gchar* decoded = nullptr;
  const auto bodyStart = url.find("&body=");
  ASSERT_NE(bodyStart, std::string::npos);
  // Skips the six characters of "&body=" and takes all the rest, so anything added after the body
  // would fail the comparison.
  decoded = g_uri_unescape_string(url.substr(bodyStart + 6).c_str(), nullptr);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(std::string(decoded), body);
  g_free(decoded);
  EXPECT_FALSE(form.isShowingNoEmail());
}

} // namespace
