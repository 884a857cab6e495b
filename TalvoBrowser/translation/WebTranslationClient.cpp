/*
 * Turns a text into a chain of awaited HTTP requests and hands the outcome to a completion
 * callback, as a value or an error code. The core is translateText, which walks through the pieces
 * of one text in order and sends them through ask, over one session or the other.
 * translateWithRetry wraps it in a second attempt, while translate runs it side by side over a
 * list, without retries. Both collect its results through a TaskGroup local to the coroutine, so
 * the inner tasks belong to the outer one.
 */
#include "translation/WebTranslationClient.h"

#include "runtime/TaskGroup.h"
#include "translation/WebTranslationText.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace {

using Parse = WebTranslationResult (*)(std::string_view);

// Cancels the requests of a translation that ends before they do.
struct CancelOnExit {
  runtime::Cancellable token;
  ~CancelOnExit() { token.cancel(); }
};

// One GET through the given session, read by `parse`.
runtime::CallbackAwaiter<WebTranslationResult> ask(runtime::HttpClient& http, std::optional<std::string> address,
                                                   runtime::HttpHeaders headers, Parse parse,
                                                   const runtime::Cancellable& cancellable) {
  // The session is captured by reference and must outlive the awaiter; address and headers are
  // moved in, because the caller builds them as temporaries.
  return runtime::CallbackAwaiter<WebTranslationResult>(
      [&http, address = std::move(address), headers = std::move(headers), parse, cancellable](auto resolve) {
        // Without an address nothing is sent, and translateText treats the error like a failed
        // request.
        if (!address) {
          resolve(std::unexpected(WebTranslationClientError::invalidResponse));
          return;
        }
        auto request = translationRequest(*address, headers);
        request.cancellable = cancellable;
        http.send(std::move(request), [resolve, parse](runtime::HttpResult result) {
          if (!result) g_debug("Translation request failed: %s", std::string(runtime::toRaw(result.error())).c_str());
          auto body = replyBody(result);
          resolve(body ? parse(*body) : std::unexpected(body.error()));
        });
      });
}

} // namespace

WebTranslationClient::WebTranslationClient(Configuration configuration) : configuration(std::move(configuration)) {
  // The parameter of the same name has been moved from by now, hence this->. The options are
  // copied so that the user agent set here stays out of memorySession.
  auto webOptions = this->configuration.http;
  webOptions.userAgent = this->configuration.services.webTranslateUserAgent;
  webSession = std::make_unique<runtime::HttpClient>(webOptions);
  memorySession = std::make_unique<runtime::HttpClient>(this->configuration.http);
}

WebTranslationClient::WebTranslationClient(WebTranslationClient&&) noexcept = default;
WebTranslationClient& WebTranslationClient::operator=(WebTranslationClient&&) noexcept = default;
WebTranslationClient::~WebTranslationClient() = default;

runtime::Task WebTranslationClient::translateText(std::string text, std::string targetCode, WebTranslationEngine engine,
                                                  std::function<void(WebTranslationResult)> completion) const {
  const auto pieces = translationChunks(text, maximumTranslationPieceLength);
  std::vector<std::string> translations;
  CancelOnExit pending;
  for (const auto& piece : pieces) {
    // Awaiters are named locals: GCC 12 mishandles temporaries inside a co_await expression.
    auto askWeb = ask(*webSession, webTranslateAddress(configuration.services, piece, targetCode),
                      webTranslateHeaders(configuration.services), parseWebTranslateReply, pending.token);
    auto web = co_await askWeb;
    // A failed request and an unusable reply both lead on to the second service, for this piece
    // alone: if just the second of three pieces fails here, the joined text is made of web,
    // memory, web.
    if (web && isUsableTranslation(*web, piece)) {
      translations.push_back(std::move(*web));
      continue;
    }
    // Reported for the in-page engine alone; for the others a failure carries the error of the
    // translation memory step.
    const auto firstError = web ? WebTranslationClientError::emptyTranslation : web.error();
    if (engine == WebTranslationEngine::googleInPage) {
      completion(std::unexpected(firstError));
      co_return;
    }
    auto askMemory = ask(*memorySession, translationMemoryAddress(configuration.services, piece, targetCode), {},
                         parseTranslationMemoryReply, pending.token);
    auto memory = co_await askMemory;
    if (!memory) {
      completion(std::unexpected(memory.error()));
      co_return;
    }
    if (!isUsableTranslation(*memory, piece)) {
      completion(std::unexpected(WebTranslationClientError::emptyTranslation));
      co_return;
    }
    translations.push_back(std::move(*memory));
  }
  auto joined = joinTranslatedPieces(translations, targetCode);
  if (joined.empty())
    completion(std::unexpected(WebTranslationClientError::emptyTranslation));
  else
    completion(std::move(joined));
}

runtime::Task WebTranslationClient::translateWithRetry(std::string text, std::string targetCode,
                                                       WebTranslationEngine engine,
                                                       std::function<void(WebTranslationResult)> completion) const {
  // Starting as an error lets the first attempt into the loop, which then overwrites it. A success
  // ends the loop after one attempt; a failure pauses and tries once more, and that second result
  // is reported whatever it is.
  WebTranslationResult result = std::unexpected(WebTranslationClientError::invalidResponse);
  for (int attempt = 0; attempt < 2 && !result; ++attempt) {
    if (attempt > 0) {
      auto pause = runtime::sleepFor(configuration.retryPause);
      co_await pause;
    }
    runtime::TaskGroup<WebTranslationResult> request;
    request.start([&](auto deliver) { return translateText(text, targetCode, engine, deliver); });
    result = co_await request.next();
  }
  completion(std::move(result));
}

runtime::Task WebTranslationClient::translate(std::vector<std::string> texts, std::string targetCode,
                                              WebTranslationEngine engine,
                                              std::function<void(ListResult)> completion) const {
  using Translated = std::pair<std::size_t, WebTranslationResult>;
  std::vector<std::string> results(texts.size());
  // At least one, since a step of zero would never move waveStart. Ten texts at a concurrency of 4
  // run as 0-3, 4-7 and 8-9, and a wave starts once the one before it has delivered everything.
  const std::size_t waveSize = std::max<std::size_t>(1, configuration.listConcurrency);
  for (std::size_t waveStart = 0; waveStart < texts.size(); waveStart += waveSize) {
    runtime::TaskGroup<Translated> wave;
    const std::size_t waveEnd = std::min(texts.size(), waveStart + waveSize);
    for (std::size_t index = waveStart; index < waveEnd; ++index) {
      // index is copied because the loop changes it; it travels with the result, so each
      // translation reaches its own slot in whatever order the replies arrive.
      wave.start([&, index](auto deliver) {
        return translateText(texts[index], targetCode, engine, [deliver, index](WebTranslationResult result) {
          deliver({index, std::move(result)});
        });
      });
    }
    while (wave.unfinished() > 0) {
      auto translated = co_await wave.next();
      if (!translated.second) {
        completion(std::unexpected(translated.second.error())); // the wave's other texts end with it
        co_return;
      }
      results[translated.first] = std::move(*translated.second);
    }
  }
  // An empty list gets here without a request and completes with an empty vector.
  completion(std::move(results));
}
