#include "downloads/model/BrowserPartialDownloadResumer.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "downloads/model/PartialDownloadMerge.h"
#include "foundation/AsciiText.h"
#include "foundation/Date.h"
#include "runtime/BackgroundWork.h"
#include "runtime/MainLoop.h"
#include "web/cookies/CookieURLMatcher.h"

namespace {

struct CookieFree {
  void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using CookieList = std::vector<std::unique_ptr<SoupCookie, CookieFree>>;

enum class Phase { preparing, transferring, merging };

} // namespace

struct BrowserPartialDownloadResumer::Job {
  foundation::UUID id;
  foundation::UUID token;
  std::int64_t offset = 0;
  std::filesystem::path partialFile;
  std::string sourceURL;
  std::optional<std::string> validator;
  std::optional<std::int64_t> knownTotal; // the whole file's length as first announced
  PartialResumeSource source;
  PartialTransferCallbacks callbacks;
  Phase phase = Phase::preparing;

  // Stops the cookie read and the merge (before its rename).
  runtime::Cancellable cancellable;
  std::shared_ptr<CookieList> cookies = std::make_shared<CookieList>();
  std::unique_ptr<runtime::HttpClient> client;
  runtime::SourceHandle progressTask;

  std::filesystem::path bodyFile;
  int bodyFD = -1;
  std::optional<PartialResponseFacts> head;
  std::int64_t received = 0;
  std::optional<PartialDownloadResumeError> refused; // the answer or the disk said no mid-way

  ~Job() { closeBody(); }

  void closeBody() {
    if (bodyFD >= 0) ::close(bodyFD);
    bodyFD = -1;
  }

  // Stops everything still running for this start. The merge's worker removes
  // the body file itself once it is done with it.
  void stop() {
    cancellable.cancel();
    progressTask.cancel();
    // The client may be the caller right now: it goes on the next turn.
    if (client) runtime::postToMainLoop([client = std::shared_ptr<runtime::HttpClient>(std::move(client))] {});
    closeBody();
    if (phase != Phase::merging && !bodyFile.empty()) {
      std::error_code ignored;
      std::filesystem::remove(bodyFile, ignored);
    }
  }
};

namespace {

struct CookieRead {
  runtime::LifetimeToken::Weak alive;
  BrowserPartialDownloadResumer* resumer;
  std::weak_ptr<BrowserPartialDownloadResumer::Job> job;
  std::function<void(BrowserPartialDownloadResumer*, const std::shared_ptr<BrowserPartialDownloadResumer::Job>&)> start;
};

// Whether the answer's head lets the body continue the partial file. A 206
// must be the rest of the same file: from the offset to its last byte, of the
// length first announced; any doubt fails it rather than join two files.
std::optional<PartialDownloadResumeError> refusal(const runtime::HttpResponse& head, std::int64_t offset,
                                                  std::optional<std::int64_t> knownTotal) {
  if (head.status != 206 && head.status != 200) return PartialDownloadResumeError::invalidResponse;
  if (auto encoding = head.header("Content-Encoding");
      encoding && !foundation::equalsIgnoringAsciiCase(foundation::trimmingCharacters(*encoding, " \t"), "identity")) {
    return PartialDownloadResumeError::invalidResponse;
  }
  if (head.status != 206) return std::nullopt;
  const auto header = head.header("Content-Range");
  const auto range = header ? PartialDownloadMerge::contentRange(*header) : std::nullopt;
  if (!range || range->first != offset) return PartialDownloadResumeError::invalidResponse;
  if (range->total && (range->last + 1 != *range->total || (knownTotal && *knownTotal != *range->total)))
    return PartialDownloadResumeError::invalidResponse;
  const auto facts = PartialResponseFacts::of(head);
  if (facts.contentLength && *facts.contentLength != range->last - range->first + 1)
    return PartialDownloadResumeError::invalidResponse;
  return std::nullopt;
}

} // namespace

PartialResumeSource PartialResumeSource::of(WebKitWebView* webView) {
  PartialResumeSource source;
  if (!webView) return source;
  if (WebKitNetworkSession* session = webkit_web_view_get_network_session(webView)) {
    source.session = runtime::GObjectRef<WebKitNetworkSession>::retain(session);
  }
  if (WebKitSettings* settings = webkit_web_view_get_settings(webView)) {
    if (const char* agent = webkit_settings_get_user_agent(settings); agent && *agent) source.userAgent = agent;
  }
  return source;
}

BrowserPartialDownloadResumer::BrowserPartialDownloadResumer() : BrowserPartialDownloadResumer(Options{}) {}

BrowserPartialDownloadResumer::BrowserPartialDownloadResumer(Options options) : options(std::move(options)) {}

BrowserPartialDownloadResumer::~BrowserPartialDownloadResumer() {
  lifetime.end();
  for (auto& [id, job] : jobs) job->stop();
}

void BrowserPartialDownloadResumer::resume(const ostrel::BrowserDownloadRecord& record,
                                           const std::filesystem::path& partialFile, const PartialResumeSource& source,
                                           PartialTransferCallbacks callbacks) {
  cancel(record.id);
  auto offset = PartialDownloadMerge::fileSize(partialFile);
  if (!offset) {
    if (callbacks.completion) callbacks.completion(std::unexpected(offset.error()));
    return;
  }
  auto job = std::make_shared<Job>();
  job->id = record.id;
  job->offset = *offset;
  job->partialFile = partialFile;
  job->sourceURL = record.sourceURL.string();
  job->validator = record.resumeValidator;
  if (record.totalBytes && *record.totalBytes > 0) job->knownTotal = record.totalBytes;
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
  webkit_cookie_manager_get_all_cookies(
      webkit_network_session_get_cookie_manager(source.session.get()), job->cancellable.gobj(),
      [](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<CookieRead> read(static_cast<CookieRead*>(data));
        GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(object), result, nullptr);
        auto job = read->job.lock();
        for (GList* each = cookies; each; each = each->next) {
          if (job)
            job->cookies->emplace_back(static_cast<SoupCookie*>(each->data));
          else
            soup_cookie_free(static_cast<SoupCookie*>(each->data));
        }
        g_list_free(cookies);
        if (!read->alive.isAlive() || !job || !read->resumer->current(job->id, job->token)) return;
        read->start(read->resumer, job);
      },
      new CookieRead{lifetime.weak(), this, job, start});
}

void BrowserPartialDownloadResumer::startTransfer(const std::shared_ptr<Job>& job) {
  job->phase = Phase::transferring;
  job->bodyFile = job->partialFile.parent_path() / (std::string(PartialDownloadMerge::temporaryPrefix) +
                                                    foundation::UUID().uuidString() + bodyFileSuffix);
  job->bodyFD = ::open(job->bodyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (job->bodyFD < 0) {
    job->bodyFile.clear();
    finish(job->id, std::unexpected(PartialDownloadResumeError::fileWriteFailed));
    return;
  }

  runtime::HttpClient::Options http = options.http;
  if (job->source.userAgent) http.userAgent = *job->source.userAgent;
  job->client = std::make_unique<runtime::HttpClient>(http);

  runtime::HttpRequest request;
  request.url = job->sourceURL;
  request.headers = {{"Range", "bytes=" + std::to_string(job->offset) + "-"}, {"Accept-Encoding", "identity"}};
  // A file that changed since comes whole (200) instead of its new end.
  if (job->validator) request.headers.emplace_back("If-Range", *job->validator);
  request.timeout = std::chrono::milliseconds(0);
  request.idleTimeout = options.idleTimeout;
  request.maxBodyBytes = std::numeric_limits<std::uint64_t>::max();
  request.maxRedirects = options.maxRedirects;
  // Cookies are chosen again for every hop, so none reaches a host it was not set for.
  request.hopHeaders = [cookies = job->cookies](const std::string& address) {
    runtime::HttpHeaders headers;
    const auto url = foundation::URL::parse(address);
    if (!url) return headers;
    std::vector<SoupCookie*> candidates;
    candidates.reserve(cookies->size());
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
    auto raw = weak.lock();
    if (!raw) return;
    raw->head = PartialResponseFacts::of(head);
    raw->refused = refusal(head, raw->offset, raw->knownTotal);
  };
  request.onChunk = [weak](std::string_view chunk) {
    auto raw = weak.lock();
    if (!raw || raw->refused || raw->bodyFD < 0) return false;
    const char* data = chunk.data();
    std::size_t left = chunk.size();
    while (left > 0) {
      const ssize_t written = ::write(raw->bodyFD, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        raw->refused = errno == ENOSPC || errno == EDQUOT || errno == EFBIG
                           ? PartialDownloadResumeError::diskFull
                           : PartialDownloadResumeError::fileWriteFailed;
        return false;
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    raw->received += static_cast<std::int64_t>(chunk.size());
    return true;
  };

  job->progressTask = runtime::runEvery(options.progressInterval, [this, raw = job.get()] {
    reportProgress(*raw);
    return true;
  });
  job->client->send(std::move(request),
                    [this, alive = lifetime.weak(), id = job->id, token = job->token](runtime::HttpResult result) {
                      if (alive.isAlive()) transferEnded(id, token, std::move(result));
                    });
}

void BrowserPartialDownloadResumer::reportProgress(const Job& job) const {
  if (!job.callbacks.progress) return;
  // A server that ignores the range sends the whole file again: count from 0.
  const std::int64_t base = job.head && job.head->status == 200 ? 0 : job.offset;
  // The total of Content-Range when there is one, else the body's length after the base.
  std::optional<std::int64_t> total;
  if (job.head) total = PartialDownloadMerge::expectedFileLength(*job.head, base);
  job.callbacks.progress(base + std::max<std::int64_t>(0, job.received), total);
}

void BrowserPartialDownloadResumer::transferEnded(const foundation::UUID& id, const foundation::UUID& token,
                                                  runtime::HttpResult result) {
  auto job = current(id, token);
  if (!job) return;
  job->progressTask.cancel();
  job->closeBody();
  if (job->client) runtime::postToMainLoop([client = std::shared_ptr<runtime::HttpClient>(std::move(job->client))] {});
  if (!result) {
    finish(id, std::unexpected(resumeErrorFromHttp(result.error())));
    return;
  }
  if (job->refused || !job->head) {
    finish(id, std::unexpected(job->refused.value_or(PartialDownloadResumeError::invalidResponse)));
    return;
  }
  job->phase = Phase::merging;
  runtime::runInBackground(
      [body = job->bodyFile, partial = job->partialFile, offset = job->offset, head = *job->head,
       cancellable = job->cancellable] {
        auto merged = PartialDownloadMerge::merge(body, partial, offset, head, cancellable);
        std::error_code ignored;
        std::filesystem::remove(body, ignored);
        return merged;
      },
      [this, alive = lifetime.weak(), id, token](std::expected<std::int64_t, PartialDownloadResumeError> merged) {
        if (alive.isAlive() && current(id, token)) finish(id, merged);
      },
      job->cancellable);
}

void BrowserPartialDownloadResumer::finish(const foundation::UUID& id,
                                           std::expected<std::int64_t, PartialDownloadResumeError> result) {
  auto job = take(id);
  if (!job) return;
  auto completion = std::move(job->callbacks.completion);
  job->stop();
  if (completion) completion(result);
}

std::shared_ptr<BrowserPartialDownloadResumer::Job>
BrowserPartialDownloadResumer::current(const foundation::UUID& id, const foundation::UUID& token) const {
  auto found = jobs.find(id);
  if (found == jobs.end() || found->second->token != token) return nullptr;
  return found->second;
}

std::shared_ptr<BrowserPartialDownloadResumer::Job> BrowserPartialDownloadResumer::take(const foundation::UUID& id) {
  auto found = jobs.find(id);
  if (found == jobs.end()) return nullptr;
  auto job = std::move(found->second);
  jobs.erase(found);
  return job;
}

std::optional<std::int64_t> BrowserPartialDownloadResumer::pause(const foundation::UUID& id) {
  auto job = take(id);
  if (!job) return std::nullopt;
  job->stop();
  return job->offset;
}

void BrowserPartialDownloadResumer::cancel(const foundation::UUID& id) {
  if (auto job = take(id)) job->stop();
}
