/*
 * Gives download tests a web page, a loopback server and a download manager wired together, plus
 * helpers to read the resulting files. A download reaches the manager either through the page's
 * downloadStarted event or through download(), which hands it over directly. It then waits for a
 * question that answerNextQuestion() resolves, after which tests follow it by id with record() and
 * hasStatus(). The manager can be replaced during a test while the page and the folder stay, which
 * shows what was really saved.
 */
#pragma once
// A real page whose downloads go to a download manager over a store in a
// temporary folder, and a loopback server that serves the files.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "downloads/model/BrowserDownloadManager.h"
#include "nembra/WebPageModel.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace downloadtest {

using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

inline LoopbackResponse attachment(std::string body, std::string disposition = "attachment; filename=\"report.txt\"") {
  LoopbackResponse response;
  response.contentType = "application/octet-stream";
  response.headers = {{"Content-Disposition", std::move(disposition)}};
  response.body = std::move(body);
  return response;
}

// Every regular file below a folder, as paths relative to it.
inline std::vector<std::string> filesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code forms do not throw: a folder that does not exist gives an empty list, so tests
  // can ask before anything was stored.
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(std::filesystem::relative(it->path(), folder).string());
  }
  // Directory order is unspecified; sorting makes lists comparable.
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct DownloadTest : ::testing::Test {
  testsupport::TempFolder folder;
  LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  std::unique_ptr<nembra::WebPageModel> page;
  std::unique_ptr<BrowserDownloadManager> manager;
  // Short times keep tests that wait for a notice to go quick. A changed value takes effect with
  // the next makeManager().
  BrowserDownloadManager::Timing timing{std::chrono::milliseconds(20), std::chrono::milliseconds(60),
                                        std::chrono::milliseconds(60)};

  ledrum::BrowserDownloadStore store() const { return ledrum::BrowserDownloadStore(folder.path() / "Downloads"); }
  std::filesystem::path filesFolder() const { return store().filesFolder(); }

  void SetUp() override {
    // The defaults are shared, so a flag left by an earlier test would otherwise show here.
    runtime::UserDefaults::standard().setBool(BrowserDownloadManager::changeFlagKey, false);
    page = std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, true);
    page->events().downloadStarted.connect([this](WebKitDownload* download) {
      // The page outlives the manager in teardown and in some tests, so the event may find none.
      if (manager) manager->beginDownload(download);
    });
    makeManager();
  }
  void TearDown() override {
    manager.reset();
    if (page) page->prepareForDestruction();
    page.reset();
  }

  void makeManager() {
    // Destroys the old manager first; assigning alone would build the new one while the old still
    // lives.
    manager.reset();
    manager = std::make_unique<BrowserDownloadManager>(store(), timing);
  }

  // Starts a download of a server path the way the window does for an address.
  void download(const std::string& path) {
    WebKitDownload* started = webkit_web_view_download_uri(page->webView(), server.url(path).c_str());
    manager->beginDownload(started);
    g_object_unref(started);
  }

  // Waits for the question, answers it and returns its download id.
  foundation::UUID answerNextQuestion(bool answer) {
    EXPECT_TRUE(testsupport::spinUntil([&] { return manager->pendingConfirmation().has_value(); }));
    if (!manager->pendingConfirmation()) return {};
    // Copied before answering, as the question may be gone afterwards.
    const auto id = manager->pendingConfirmation()->id;
    manager->resolveConfirmation(answer);
    return id;
  }

  // Points into the manager's own list, so look it up again after the main loop has run. Null
  // before the question is answered and after deletion.
  const ostrel::BrowserDownloadRecord* record(const foundation::UUID& id) const {
    for (const auto& candidate : manager->downloads()) {
      if (candidate.id == id) return &candidate;
    }
    return nullptr;
  }

  bool hasStatus(const foundation::UUID& id, ostrel::BrowserDownloadStatus status) const {
    const auto* found = record(id);
    return found && found->status == status;
  }
};

} // namespace downloadtest
