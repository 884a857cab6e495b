/*
 * Continues a partly fetched download over HTTP from the bytes on disk, with one job per download
 * id in the jobs map. resume() measures the partial file, gathers cookies and starts a range
 * request; the answer's status decides whether accept() opens the partial file or a separate body
 * file for write(). After the transfer, a worker syncs the file, fileSynced() checks its length
 * and finish() reports. finish(), pause(), cancel() and the destructor go through Job::stop(),
 * which settles what the partial file holds. Late answers are dropped when their id and token no
 * longer match a job in the map.
 */
#include "downloads/model/BrowserPartialDownloadResumer.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "downloads/model/PartialDownloadMerge.h"
#include "downloads/model/PartialResponseCheck.h"
#include "foundation/AsciiText.h"
#include "foundation/Date.h"
#include "Sorvane/SessionCookies.h"
#include "nembra/WebViewOperations.h"
#include "runtime/BackgroundWork.h"
#include "runtime/MainLoop.h"
#include "web/cookies/CookieURLMatcher.h"

namespace {

using CookieList = sorvane::SessionCookies;

enum class Phase { preparing, transferring, finishing };

} // namespace

// One start of one download. The jobs map owns it and the client's and cookie reader's callbacks
// hold it weakly, so a job taken out of the map goes away once the calls using it return.
struct BrowserPartialDownloadResumer::Job {
  foundation::UUID id;
  // current() compares this as well as the id before it lets an answer reach the job.
  foundation::UUID token;
  std::filesystem::path partialFile;
  std::string sourceURL;
  // The partial file as the transfer started: its size, validator and announced total.
  PartialResponseCheck start;
  PartialResumeSource source;
  PartialTransferCallbacks callbacks;
  Phase phase = Phase::preparing;

  // Stops the cookie read and the last sync.
  runtime::Cancellable cancellable;
  // Shared with the request's hopHeaders, which can still be called when the job is gone.
  std::shared_ptr<CookieList> cookies = std::make_shared<CookieList>();
  std::unique_ptr<runtime::HttpClient> client;
  runtime::SourceHandle progressTask;

  std::optional<PartialResponseFacts> head;
  // Describes the bytes this answer sends, while start.validator describes those on disk before
  // it. keepBytes() must return the one that fits the bytes it leaves in the partial file.
  std::optional<std::string> headValidator;
  // 206: the partial file, written from its end; 200: the body file.
  int fd = -1;
  std::filesystem::path bodyFile;
  // The bytes the answer may add: the rest of the range for a 206.
  std::int64_t writeLimit = std::numeric_limits<std::int64_t>::max();
  std::int64_t received = 0;                         // bytes written through fd
  std::optional<PartialDownloadResumeError> refused; // the answer or the disk said no mid-way

  // A body file that was not moved over the partial file is removed with the job; keepBytes() and
  // fileSynced() clear bodyFile after their rename so nothing is removed then.
  ~Job() {
    closeFile();
    dropBodyFile();
  }

  bool continuesPartial() const { return head && head->status == 206; }

  // Can be called repeatedly. With fd at -1, write() refuses further pieces, so a late chunk
  // cannot change a file that was already measured.
  void closeFile() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  void dropBodyFile() {
    if (bodyFile.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(bodyFile, ignored);
    bodyFile.clear();
  }

  // What the partial file holds now: every byte of a continued range, or a
  // whole file sent again when it got further than the partial one.
  PartialKeptBytes keepBytes() {
    closeFile();
    // With 1000 bytes at the start and 500 received, a 206 leaves 1500 in the partial file. A
    // refused 206 has received nothing and gives the old 1000 back.
    if (continuesPartial()) return {start.offset + received, start.validator ? start.validator : headValidator};
    // For a whole file sent again over 1000 partial bytes, 1500 received bytes replace the partial
    // file and bring their own validator. With only 800 received the body file is dropped, and the
    // old 1000 bytes stay with their old validator.
    if (!bodyFile.empty() && received > start.offset && ::rename(bodyFile.c_str(), partialFile.c_str()) == 0) {
      bodyFile.clear();
      return {received, headValidator};
    }
    dropBodyFile();
    return {start.offset, start.validator};
  }

  // Stops everything still running for this start, keeping what arrived.
  PartialKeptBytes stop() {
    cancellable.cancel();
    progressTask.cancel();
    // The client may be the caller right now: it goes on the next turn.
    if (client) runtime::postToMainLoop([client = std::shared_ptr<runtime::HttpClient>(std::move(client))] {});
    return keepBytes();
  }

  // The answer's head: where its body goes.
  void accept(const runtime::HttpResponse& answer) {
    // Stored before the answer is judged, because keepBytes(), reportProgress() and
    // transferEnded() all read it, also after a refusal.
    head = PartialResponseFacts::of(answer);
    headValidator = PartialResponseCheck::validatorOf(answer);
    refused = start.refusal(answer);
    if (refused) return;
    if (continuesPartial()) {
      const auto range = PartialDownloadMerge::contentRange(head->contentRange.value_or(""));
      // Both ends of the range are inclusive: bytes 1000-4999 give 4999 - 1000 + 1 = 4000. Without
      // a readable range the limit stays at its maximum.
      if (range) writeLimit = range->last - range->first + 1;
      // Opened without O_CREAT, so a partial file that has disappeared is an error and not a new
      // file with a hole at its start. Without O_TRUNC the earlier bytes stay, and the seek puts
      // the first new byte right after them.
      fd = ::open(partialFile.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0 && ::lseek(fd, start.offset, SEEK_SET) != start.offset) closeFile();
    } else {
      bodyFile = partialFile.parent_path() / (std::string(bodyFilePrefix) + id.uuidString() + bodyFileSuffix);
      // The name depends only on the download id, so O_TRUNC clears whatever an earlier start left
      // under it.
      fd = ::open(bodyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) bodyFile.clear();
    }
    if (fd < 0) refused = PartialDownloadResumeError::fileWriteFailed;
  }

  // Writes a piece of the body; false stops the transfer.
  bool write(std::string_view chunk) {
    if (refused || fd < 0) return false;
    // A server that sends past the end of its range: the range is all there is.
    const bool overflows = static_cast<std::uint64_t>(writeLimit - received) < chunk.size();
    // With a limit of 4000 and 3990 received, a chunk of 16 is cut to 10. Those 10 are still
    // written, and the false at the end stops the transfer.
    if (overflows) chunk = chunk.substr(0, static_cast<std::size_t>(writeLimit - received));
    const char* data = chunk.data();
    std::size_t left = chunk.size();
    while (left > 0) {
      const ssize_t written = ::write(fd, data, left);
      if (written < 0) {
        // An interrupted call wrote nothing and is repeated. A short write is not an error either:
        // the loop goes on with the rest, and received counts just the bytes that were really
        // taken.
        if (errno == EINTR) continue;
        refused = errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? PartialDownloadResumeError::diskFull
                                                                       : PartialDownloadResumeError::fileWriteFailed;
        return false;
      }
      data += written;
      left -= static_cast<std::size_t>(written);
      received += written;
    }
    return !overflows;
  }
};

namespace {

// Puts a finished file's bytes on the disk and gives its size; on a worker.
std::expected<std::int64_t, PartialDownloadResumeError> syncedSize(const std::filesystem::path& file) {
  // A read-only descriptor is enough, since fsync works on the file and so covers the bytes
  // written through the job's closed descriptor.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(PartialDownloadResumeError::fileWriteFailed);
  const bool synced = ::fsync(fd) == 0;
  // Saved at once, because close() may change errno.
  const int error = errno;
  ::close(fd);
  if (!synced) {
    return std::unexpected(error == ENOSPC || error == EDQUOT ? PartialDownloadResumeError::diskFull
                                                              : PartialDownloadResumeError::fileWriteFailed);
  }
  return PartialDownloadMerge::fileSize(file);
}

} // namespace

// Without a web view the source stays empty; resume() then sends no cookies and uses the user
// agent from the options. The session is retained, so the source does not depend on the view
// staying open.
PartialResumeSource PartialResumeSource::of(WebKitWebView* webView) {
  PartialResumeSource source;
  if (!webView) return source;
  if (WebKitNetworkSession* session = sorvane::networkSessionOf(webView)) {
    source.session = runtime::GObjectRef<WebKitNetworkSession>::retain(session);
  }
  source.userAgent = nembra::viewUserAgent(webView);
  return source;
}

BrowserPartialDownloadResumer::BrowserPartialDownloadResumer() : BrowserPartialDownloadResumer(Options{}) {}

BrowserPartialDownloadResumer::BrowserPartialDownloadResumer(Options options) : options(std::move(options)) {}

BrowserPartialDownloadResumer::~BrowserPartialDownloadResumer() {
  // Ended first, so callbacks that arrive later do not touch this object. The jobs are then
  // stopped without running their callbacks; an owner that needs the kept sizes must call pause()
  // before.
  lifetime.end();
  for (auto& [id, job] : jobs) (void)job->stop();
}

void BrowserPartialDownloadResumer::resume(const ostrel::BrowserDownloadRecord& record,
                                           const std::filesystem::path& partialFile, const PartialResumeSource& source,
                                           PartialTransferCallbacks callbacks) {
  // Must come before the size is read: stopping an earlier job for this id can move its body file
  // over the partial file and so change the size. The earlier job's callbacks are not run.
  cancel(record.id);
  auto offset = PartialDownloadMerge::fileSize(partialFile);
  if (!offset) {
    // Here completion runs before resume() returns, and no job exists.
    if (callbacks.completion) callbacks.completion(std::unexpected(offset.error()));
    return;
  }
  auto job = std::make_shared<Job>();
  job->id = record.id;
  job->start.offset = *offset;
  job->partialFile = partialFile;
  job->sourceURL = record.sourceURL.string();
  job->start.validator = record.resumeValidator;
  // A total of zero or less counts as unknown.
  if (record.totalBytes && *record.totalBytes > 0) job->start.knownTotal = record.totalBytes;
  job->source = source;
  job->callbacks = std::move(callbacks);
  jobs[record.id] = job;

  auto start = [](BrowserPartialDownloadResumer* resumer, const std::shared_ptr<Job>& job) {
    resumer->startTransfer(job);
  };
  if (!source.session) {
    runtime::postToMainLoop([this, alive = lifetime.weak(), weak = std::weak_ptr<Job>(job), start] {
      auto job = weak.lock();
      if (alive.isAlive() && job && current(job->id, job->token)) start(this, job);
    });
    return;
  }
  // The cookies are in the shared list before startTransfer() hands that list to the request.
  sorvane::readSessionCookies(source.session.get(), job->cancellable.gobj(),
                              [this, alive = lifetime.weak(), weak = std::weak_ptr<Job>(job)](CookieList cookies) {
                                auto job = weak.lock();
                                if (!job) return;
                                for (auto& cookie : cookies) job->cookies->push_back(std::move(cookie));
                                if (alive.isAlive() && current(job->id, job->token)) startTransfer(job);
                              });
}

void BrowserPartialDownloadResumer::startTransfer(const std::shared_ptr<Job>& job) {
  job->phase = Phase::transferring;
  runtime::HttpClient::Options http = options.http;
  if (job->source.userAgent) http.userAgent = *job->source.userAgent;
  job->client = std::make_unique<runtime::HttpClient>(http);

  runtime::HttpRequest request;
  request.url = job->sourceURL;
  // With 1000 bytes on disk this asks for "bytes=1000-", everything from the 1001st byte on. The
  // identity encoding is needed because a compressed body could not be joined to the plain bytes
  // already there.
  request.headers = {{"Range", "bytes=" + std::to_string(job->start.offset) + "-"}, {"Accept-Encoding", "identity"}};
  // A file that changed since comes whole (200) instead of its new end.
  if (job->start.validator) request.headers.emplace_back("If-Range", *job->start.validator);
  request.timeout = std::chrono::milliseconds(0);
  request.idleTimeout = options.idleTimeout;
  request.maxBodyBytes = std::numeric_limits<std::uint64_t>::max();
  request.maxRedirects = options.maxRedirects;
  // Cookies are chosen again for every hop, so none reaches a host it was not set for.
  request.hopHeaders = [cookies = job->cookies](const std::string& address) {
    runtime::HttpHeaders headers;
    const auto url = foundation::URL::parse(address);
    // An address that cannot be parsed gets no Cookie header.
    if (!url) return headers;
    std::vector<SoupCookie*> candidates;
    candidates.reserve(cookies->size());
    // Borrowed pointers; the shared list keeps the cookies alive during the matching.
    for (const auto& cookie : *cookies) candidates.push_back(cookie.get());
    if (auto value =
            CookieURLMatcher::headerValue(CookieURLMatcher::cookies(*url, candidates, foundation::Date::now()))) {
      headers.emplace_back("Cookie", *value);
    }
    return headers;
  };
  // The client may outlive its job by a turn of the main loop.
  std::weak_ptr<Job> weak = job;
  request.onHead = [weak](const runtime::HttpResponse& head) {
    if (auto raw = weak.lock()) raw->accept(head);
  };
  request.onChunk = [weak](std::string_view chunk) {
    // False stops the transfer, which covers a job that is gone as well as a refused answer or a
    // failed write.
    auto raw = weak.lock();
    return raw && raw->write(chunk);
  };

  // The raw job pointer relies on stop() and transferEnded() cancelling this task before the job
  // is released.
  job->progressTask = runtime::runEvery(options.progressInterval, [this, raw = job.get()] {
    reportProgress(*raw);
    return true;
  });
  // Takes the id and token instead of the job, so the result of a paused or replaced start finds
  // nothing in current().
  job->client->send(std::move(request),
                    [this, alive = lifetime.weak(), id = job->id, token = job->token](runtime::HttpResult result) {
                      if (alive.isAlive()) transferEnded(id, token, std::move(result));
                    });
}

void BrowserPartialDownloadResumer::reportProgress(const Job& job) const {
  if (!job.callbacks.progress) return;
  // A server that ignores the range sends the whole file again: count from 0.
  const std::int64_t base = job.head && !job.continuesPartial() ? 0 : job.start.offset;
  // The total of Content-Range when there is one, else the body's length after the base.
  std::optional<std::int64_t> total;
  if (job.head) total = PartialDownloadMerge::expectedFileLength(*job.head, base);
  // With 1000 bytes at the start and 500 received, a 206 reports 1500 and a whole file sent again
  // reports 500. Before the head arrives it is 1000 without a total.
  job.callbacks.progress(base + job.received, total);
}

void BrowserPartialDownloadResumer::transferEnded(const foundation::UUID& id, const foundation::UUID& token,
                                                  runtime::HttpResult result) {
  auto job = current(id, token);
  if (!job) return;
  job->progressTask.cancel();
  // Closed before the worker opens the same file to sync and measure it.
  job->closeFile();
  if (job->client) runtime::postToMainLoop([client = std::shared_ptr<runtime::HttpClient>(std::move(job->client))] {});
  if (!result) {
    finish(id, std::unexpected(resumeErrorFromHttp(result.error())));
    return;
  }
  if (job->refused || !job->head) {
    finish(id, std::unexpected(job->refused.value_or(PartialDownloadResumeError::invalidResponse)));
    return;
  }
  // Every byte is written: it reaches the disk on a worker before the file counts as complete.
  job->phase = Phase::finishing;
  runtime::runInBackground(
      [file = job->continuesPartial() ? job->partialFile : job->bodyFile] { return syncedSize(file); },
      [this, alive = lifetime.weak(), id, token](std::expected<std::int64_t, PartialDownloadResumeError> synced) {
        if (alive.isAlive() && current(id, token)) fileSynced(id, synced);
      },
      job->cancellable);
}

void BrowserPartialDownloadResumer::fileSynced(const foundation::UUID& id,
                                               std::expected<std::int64_t, PartialDownloadResumeError> synced) {
  // The caller has just checked current() on the same thread, so the id is in the map.
  auto job = jobs.at(id);
  if (!synced) {
    finish(id, synced);
    return;
  }
  const bool continued = job->continuesPartial();
  // A 206 that adds 4000 bytes to 1000 must give a file of 5000; a whole file is measured from 0.
  // When the answer names no length, the size on disk is accepted as it is.
  const auto expected = PartialDownloadMerge::expectedFileLength(*job->head, continued ? job->start.offset : 0);
  if (expected && *expected != *synced) {
    finish(id, std::unexpected(PartialDownloadResumeError::incompleteDownload));
    return;
  }
  if (!continued) {
    // Renamed only after the sync and the length check, so a short or unsynced body does not take
    // the place of the partial file here.
    if (::rename(job->bodyFile.c_str(), job->partialFile.c_str()) != 0) {
      finish(id, std::unexpected(PartialDownloadResumeError::fileWriteFailed));
      return;
    }
    job->bodyFile.clear();
    // The rename itself reaches the disk too.
    const int folder = ::open(job->partialFile.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
  finish(id, synced);
}

void BrowserPartialDownloadResumer::finish(const foundation::UUID& id,
                                           std::expected<std::int64_t, PartialDownloadResumeError> result) {
  // Taken out of the map before the callbacks run, so a callback may call resume() for the same
  // id. On failure kept runs before completion, so the owner knows the remaining bytes when it
  // hears of the error.
  auto job = take(id);
  if (!job) return;
  auto callbacks = std::move(job->callbacks);
  const PartialKeptBytes kept = job->stop();
  if (!result && callbacks.kept) callbacks.kept(kept);
  if (callbacks.completion) callbacks.completion(result);
}

std::shared_ptr<BrowserPartialDownloadResumer::Job>
BrowserPartialDownloadResumer::current(const foundation::UUID& id, const foundation::UUID& token) const {
  auto found = jobs.find(id);
  if (found == jobs.end() || found->second->token != token) return nullptr;
  return found->second;
}

// Once this returns, current() no longer finds the job, and answers still on their way are
// ignored.
std::shared_ptr<BrowserPartialDownloadResumer::Job> BrowserPartialDownloadResumer::take(const foundation::UUID& id) {
  auto found = jobs.find(id);
  if (found == jobs.end()) return nullptr;
  auto job = std::move(found->second);
  jobs.erase(found);
  return job;
}

// Runs no callbacks: the caller gets the kept bytes as the result, or nothing when no job runs for
// the id.
std::optional<PartialKeptBytes> BrowserPartialDownloadResumer::pause(const foundation::UUID& id) {
  auto job = take(id);
  if (!job) return std::nullopt;
  return job->stop();
}

// Stops like pause() but discards the result; the partial file itself stays on disk.
void BrowserPartialDownloadResumer::cancel(const foundation::UUID& id) {
  if (auto job = take(id)) (void)job->stop();
}
