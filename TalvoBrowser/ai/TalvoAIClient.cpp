/*
 * Runs one streamed POST to an AI service and passes text to the consumer as it arrives. stream()
 * schedules start(), which checks and sends the request; read() feeds each chunk to the event
 * reader, deliver() hands out the pieces, and ended() settles the result. Every ending goes
 * through finish(), which reports once. A handler may destroy the stream, so code that runs after
 * one must not touch members until the lifetime token has been checked.
 */
#include "ai/TalvoAIClient.h"

#include <limits>
#include <utility>
#include <vector>

#include "ai/TalvoAIEventReader.h"
#include "ai/TalvoAIServerMessage.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

struct TalvoAIStream::Impl {
  TalvoAIRequest request;
  TalvoAIStream::Handlers handlers;
  TalvoAIClientOptions options;
  TalvoAIEventReader reader;
  std::unique_ptr<runtime::HttpClient> http;
  runtime::SourceHandle starter;
  bool finished = false;
  // 0 until a head outside the success range arrives. After that, read() collects the body as an
  // error message instead of feeding the reader.
  int refusedStatus = 0;
  std::string errorBody;
  // Last member: handlers may drop the stream, and this tells the code after them.
  runtime::LifetimeToken lifetime;

  // The parameter has been moved from by the time the reader is built, hence this->request;
  // request must stay declared before reader.
  Impl(TalvoAIRequest request, TalvoAIStream::Handlers handlers, TalvoAIClientOptions options)
      : request(std::move(request)), handlers(std::move(handlers)), options(options),
        reader(TalvoAIProviderTypes::dialect(this->request.providerType)) {}

  void start() {
    // The credential check comes before anything else; a blank key counts as present.
    if (request.credential.empty() && !TalvoAIClient::isLocalService(request.baseURL)) {
      finish(TalvoAIClientError::missingCredential());
      return;
    }
    auto wire = TalvoAIClient::makeURLRequest(request);
    if (!wire) {
      finish(wire.error());
      return;
    }
    http = TalvoAIClient::httpClient(options);
    // A redirect is not followed, so it is an answer outside 200-299.
    auto send = std::move(*wire).post(options.idleTimeout);
    // A refusal's first bytes are read for the service's own message.
    send.onHead = [this](const runtime::HttpResponse& head) {
      if (!head.isSuccess()) refusedStatus = static_cast<int>(head.status);
    };
    send.onChunk = [this](std::string_view chunk) { return read(chunk); };
    http->send(std::move(send), [this](runtime::HttpResult result) { ended(std::move(result)); });
  }

  // False stops the transfer.
  bool read(std::string_view chunk) {
    if (refusedStatus) {
      // Takes only what still fits, so the subtraction cannot wrap. With a limit of 100 and 90
      // bytes held, a chunk of 30 adds 10 and the transfer stops.
      errorBody.append(chunk.substr(0, talvoai::serverMessageReadBytes - errorBody.size()));
      return errorBody.size() < talvoai::serverMessageReadBytes;
    }
    std::vector<std::string> pieces;
    const auto state = reader.feed(chunk, pieces);
    // Pieces go out before the state is acted on, so text that came in the same chunk as the end
    // or an error is not lost. After false the object may be gone, so return at once.
    if (!deliver(std::move(pieces))) return false;
    switch (state) {
    case TalvoAIEventReader::State::reading: return true;
    case TalvoAIEventReader::State::done: return false; // completes through ended()
    case TalvoAIEventReader::State::tooLarge: finish(TalvoAIClientError::invalidResponse()); return false;
    }
    return false;
  }

  void ended(runtime::HttpResult result) {
    // finish() may already have run, for instance after a tooLarge answer.
    if (finished) return;
    // Comes before the transport result, so a refusal whose body was cut short still reports its
    // status.
    if (refusedStatus) {
      finish(TalvoAIClientError::httpStatus(refusedStatus, talvoai::serverMessage(errorBody)));
      return;
    }
    if (!result) {
      // What came stays with the consumer; the rest never will.
      if (reader.hasProducedText()) return finish(TalvoAIClientError::interrupted());
      finish(result.error());
      return;
    }
    std::vector<std::string> pieces;
    // The end of the body can release last pieces; they are delivered before the outcome is
    // reported.
    const auto outcome = reader.finish(pieces);
    if (!deliver(std::move(pieces))) return;
    if (!outcome) {
      finish(outcome.error());
      return;
    }
    finish(std::nullopt);
  }

  // False when the consumer dropped the stream or it finished meanwhile.
  bool deliver(std::vector<std::string> pieces) {
    // The token and the pieces are local, so both outlast a stream dropped by onPiece. isAlive()
    // is asked before the loop reads finished again.
    const auto alive = lifetime.weak();
    for (auto& piece : pieces) {
      if (finished) return false;
      if (handlers.onPiece) handlers.onPiece(std::move(piece));
      if (!alive.isAlive()) return false;
    }
    return !finished;
  }

  void finish(std::optional<TalvoAIStreamError> error) {
    if (finished) return;
    finished = true;
    // Ends the session (and the connection) before the consumer hears of it.
    http.reset();
    // Moved into a local so the handler survives if it destroys the stream while running; no
    // member is used afterwards.
    if (auto done = std::move(handlers.onFinish)) done(std::move(error));
  }

  ~Impl() {
    // Marks the tokens dead before the client goes, so a deliver() still on the stack sees that
    // the stream is gone.
    lifetime.end();
    http.reset();
  }
};

TalvoAIStream::TalvoAIStream(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

// Defaulted here because Impl is a complete type only in this file.
TalvoAIStream::~TalvoAIStream() = default;

bool TalvoAIStream::isFinished() const { return impl->finished; }

std::unique_ptr<TalvoAIStream> TalvoAIClient::stream(TalvoAIRequest request, TalvoAIStream::Handlers handlers,
                                                     TalvoAIClientOptions options) {
  auto impl = std::make_unique<TalvoAIStream::Impl>(std::move(request), std::move(handlers), options);
  TalvoAIStream::Impl* raw = impl.get();
  // Starting later lets the caller receive the stream before a handler can run. The raw pointer
  // stays valid when the unique_ptr moves, as the Impl itself does not.
  raw->starter = runtime::runWhenIdle([raw] { raw->start(); });
  return std::unique_ptr<TalvoAIStream>(new TalvoAIStream(std::move(impl)));
}

// Callable only on an rvalue, because it moves the URL, headers and body out of the request.
runtime::HttpRequest TalvoAIHTTPRequest::post(std::chrono::milliseconds idleTimeout) && {
  runtime::HttpRequest send;
  send.method = "POST";
  send.url = std::move(url);
  send.headers = std::move(headers);
  send.contentType = std::move(contentType);
  send.body = std::move(body);
  send.timeout = std::chrono::milliseconds(0);
  send.idleTimeout = idleTimeout;
  // The largest 64-bit value, so this cap does not cut a long answer short; the reader reports
  // tooLarge by its own measure.
  send.maxBodyBytes = std::numeric_limits<std::uint64_t>::max();
  send.followRedirects = false;
  return send;
}

// Makes a new client for each call. A stream ends its transfer by destroying its client, so one
// must not be shared between streams.
std::unique_ptr<runtime::HttpClient> TalvoAIClient::httpClient(const TalvoAIClientOptions& options) {
  runtime::HttpClient::Options httpOptions;
  httpOptions.sendsUserAgent = false;
  httpOptions.tlsDatabase = options.tlsDatabase;
  return std::make_unique<runtime::HttpClient>(httpOptions);
}
