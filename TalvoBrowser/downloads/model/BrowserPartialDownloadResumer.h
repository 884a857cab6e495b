#pragma once
// Continues a download from the bytes already on disk: one range request for
// the rest, with the page's user agent and cookies. The rest of the same file
// is written straight after the partial file's bytes, so whatever arrived
// before a pause, a quit, a broken connection or a crash stays on disk. A
// server that sends the whole file again writes it to a file of its own beside
// the partial one, which takes the partial file's place once complete, or when
// the transfer stops with more bytes than the partial file had. Main thread
// only; the last sync of a finished file runs on a worker.
//
// Per record: idle, preparing (reading the page's cookies), transferring,
// finishing, idle. Every late event carries its start's token and is dropped
// when another start, a pause or a cancel came in between.
#include <webkit/webkit.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "browser-model/BrowserDownloadRecord.h"
#include "downloads/model/PartialDownloadResumeError.h"
#include "runtime/GLibOwnership.h"
#include "runtime/HttpClient.h"
#include "runtime/LifetimeToken.h"

// What a page lends the request: its own network session, whose cookies go
// with it (the private one for private tabs), and its user agent. The session
// is held, not its cookie manager, which does not keep its session alive.
struct PartialResumeSource {
  runtime::GObjectRef<WebKitNetworkSession> session;
  std::optional<std::string> userAgent;

  static PartialResumeSource of(WebKitWebView* webView);
};

// What the partial file holds once a transfer stopped short of its end.
struct PartialKeptBytes {
  std::int64_t size = 0;
  // The validator of the answer these bytes came from (a later range request's If-Range).
  std::optional<std::string> validator;
  bool operator==(const PartialKeptBytes&) const = default;
};

struct PartialTransferCallbacks {
  // Bytes of the whole file written so far and its expected size; main thread.
  std::function<void(std::int64_t written, std::optional<std::int64_t> total)> progress;
  // The final size, or why it failed; main thread.
  std::function<void(std::expected<std::int64_t, PartialDownloadResumeError>)> completion;
  // Before a failed completion: the bytes the partial file keeps; main thread.
  std::function<void(const PartialKeptBytes&)> kept;
};

class BrowserPartialDownloadResumer {
public:
  struct Options {
    std::chrono::milliseconds progressInterval{250};
    // Nothing arriving for this long fails the transfer; a long one may take as long as it needs.
    std::chrono::milliseconds idleTimeout{60'000};
    int maxRedirects = 10;
    runtime::HttpClient::Options http;
  };
  // A whole file sent again is written beside the partial one under this
  // prefix, the record's id and this suffix.
  static constexpr const char* bodyFilePrefix = ".resume-";
  static constexpr const char* bodyFileSuffix = ".part";

  BrowserPartialDownloadResumer();
  explicit BrowserPartialDownloadResumer(Options options);
  // Stops every transfer; no callback runs afterwards.
  ~BrowserPartialDownloadResumer();
  BrowserPartialDownloadResumer(const BrowserPartialDownloadResumer&) = delete;
  BrowserPartialDownloadResumer& operator=(const BrowserPartialDownloadResumer&) = delete;

  // Stops what ran for the record, then continues it from the partial file's
  // size. Exactly one completion follows unless it is paused, cancelled,
  // started again or the resumer goes first; it runs before resume() returns
  // when the partial file is missing or empty (and nothing is requested then).
  void resume(const ostrel::BrowserDownloadRecord& record, const std::filesystem::path& partialFile,
              const PartialResumeSource& source, PartialTransferCallbacks callbacks);
  // Stops what runs for the id without a completion and gives what the
  // partial file now holds (every byte that arrived), or none.
  std::optional<PartialKeptBytes> pause(const foundation::UUID& id);
  // Stops what runs for the id without a completion; the bytes stay as a pause leaves them.
  void cancel(const foundation::UUID& id);
  bool isRunning(const foundation::UUID& id) const { return jobs.contains(id); }

  struct Job;

private:
  void startTransfer(const std::shared_ptr<Job>& job);
  void transferEnded(const foundation::UUID& id, const foundation::UUID& token, runtime::HttpResult result);
  void fileSynced(const foundation::UUID& id, std::expected<std::int64_t, PartialDownloadResumeError> synced);
  void reportProgress(const Job& job) const;
  void finish(const foundation::UUID& id, std::expected<std::int64_t, PartialDownloadResumeError> result);
  std::shared_ptr<Job> current(const foundation::UUID& id, const foundation::UUID& token) const;
  std::shared_ptr<Job> take(const foundation::UUID& id);

  Options options;
  std::map<foundation::UUID, std::shared_ptr<Job>> jobs;
  runtime::LifetimeToken lifetime;
};
