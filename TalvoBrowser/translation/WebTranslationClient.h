#pragma once
// Translates plain text through two public services: the web-translate
// service first, the translation memory when that fails or gives nothing
// usable (not for the in-place engine). It keeps no cookies, cache or results
// between calls; its two sessions (one per service, the web-translate one with
// its own User-Agent) only keep connections open, and go with the client.
//
// Each operation returns the Task that owns its work: dropping the Task
// cancels its requests and its completion is never called. The completion
// runs inside the Task, once; it must not drop that Task itself (hand results
// on through a runtime::TaskGroup). The client must outlive its Tasks.
#include "runtime/HttpClient.h"
#include "runtime/Task.h"
#include "translation/WebTranslationReplies.h"
#include "translation/WebTranslationServices.h"
#include "translation/WebTranslationSettings.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WebTranslationClient {
public:
  struct Configuration {
    WebTranslationServices services;
    // Certificates to trust in place of the system's (tests); the checks stay on.
    runtime::HttpClient::Options http;
    // Before the one retry of a work item.
    std::chrono::milliseconds retryPause{240};
    // Texts of a list translated at the same time, in waves.
    std::size_t listConcurrency = 4;
  };

  explicit WebTranslationClient(Configuration configuration);
  WebTranslationClient(WebTranslationClient&&) noexcept;
  WebTranslationClient& operator=(WebTranslationClient&&) noexcept;
  // Cancels every request still running.
  ~WebTranslationClient();

  using ListResult = std::expected<std::vector<std::string>, WebTranslationClientError>;

  // One translation per text, in order; the first failing text fails the list.
  runtime::Task translate(std::vector<std::string> texts, std::string targetCode, WebTranslationEngine engine,
                          std::function<void(ListResult)> completion) const;
  // The translation, or the second try's failure.
  runtime::Task translateWithRetry(std::string text, std::string targetCode, WebTranslationEngine engine,
                                   std::function<void(WebTranslationResult)> completion) const;
  // Cut into pieces, translated piece by piece and joined; a failed piece fails the text.
  runtime::Task translateText(std::string text, std::string targetCode, WebTranslationEngine engine,
                              std::function<void(WebTranslationResult)> completion) const;

  const Configuration& settings() const { return configuration; }

private:
  Configuration configuration;
  std::unique_ptr<runtime::HttpClient> webSession;
  std::unique_ptr<runtime::HttpClient> memorySession;
};
