/*
 * Fetches the bytes behind an image address, from a data URL or over HTTP, and hands them to a
 * completion. Each load is an Operation owned by the running map in State; main-loop and HTTP
 * callbacks hold it weakly, so dropping it silences them. With a session, load reads the cookies
 * first and then calls send; without one, send runs on a later turn with no cookies. Every outcome
 * goes through finish, which takes the operation out of the map before answering.
 */
#include "web/contextmenu/ContextImageLoader.h"

#include <libsoup/soup.h>

#include "Sorvane/SessionCookies.h"
#include "runtime/Cancellable.h"
#include "runtime/HttpClient.h"
#include "runtime/MainLoop.h"
#include "web/contextmenu/ContextMenuAddresses.h"
#include "web/cookies/CookieURLMatcher.h"

namespace {

using CookieList = sorvane::SessionCookies;

} // namespace

// Operations refer to this weakly, so a failed lock in finish means the loader is gone and there
// is nobody to answer.
struct ContextImageLoader::State {
  std::map<std::uint64_t, std::shared_ptr<Operation>> running;
  std::uint64_t nextID = 1;
};

struct ContextImageLoader::Operation {
  std::uint64_t id = 0;
  std::weak_ptr<State> owner;
  std::string url;
  std::optional<std::string> userAgent;
  Completion completion;
  runtime::Cancellable cancellable;
  std::unique_ptr<runtime::HttpClient> client;
  bool finished = false;

  void finish(std::optional<std::string> bytes) {
    // The first result wins; later ones are dropped, so a completion runs at most once.
    if (finished) return;
    finished = true;
    // The client may be the caller of this very function: it goes on the next turn.
    if (client) runtime::postToMainLoop([client = std::shared_ptr<runtime::HttpClient>(std::move(client))] {});
    auto state = owner.lock();
    if (!state) return;
    // Taken out before the completion runs, so the completion sees a count without this load and
    // may start another or destroy the loader. The node keeps the operation alive until finish
    // returns.
    auto node = state->running.extract(id);
    Completion done = std::move(completion);
    completion = nullptr;
    if (done) done(std::move(bytes));
  }

  // Finishes on a later turn of the main loop, so callers never see their
  // completion run inside load().
  static void finishLater(const std::shared_ptr<Operation>& op, std::optional<std::string> bytes) {
    // Held weakly, so bytes still waiting when the loader is destroyed are simply dropped.
    std::weak_ptr<Operation> weak = op;
    runtime::postToMainLoop([weak, bytes = std::move(bytes)]() mutable {
      if (auto op = weak.lock()) op->finish(std::move(bytes));
    });
  }

  static void send(const std::shared_ptr<Operation>& op, std::shared_ptr<CookieList> cookies) {
    runtime::HttpClient::Options options;
    if (op->userAgent) options.userAgent = *op->userAgent;
    op->client = std::make_unique<runtime::HttpClient>(options);
    runtime::HttpRequest request;
    request.url = op->url;
    request.timeout = ContextImageLoader::timeout;
    request.maxBodyBytes = ContextImageLoader::maximumImageBytes;
    // Chosen again for every hop: no cookie reaches a host it does not apply to.
    if (cookies && !cookies->empty()) {
      // The lambda shares ownership of the cookie list because it runs once per hop, after send
      // has returned; the candidates are raw pointers borrowed from that list. An address that
      // cannot be parsed gets no cookies.
      request.hopHeaders = [cookies](const std::string& address) {
        runtime::HttpHeaders headers;
        const auto url = foundation::URL::parse(address);
        if (!url) return headers;
        std::vector<SoupCookie*> candidates;
        for (const auto& cookie : *cookies) candidates.push_back(cookie.get());
        if (auto value =
                CookieURLMatcher::headerValue(CookieURLMatcher::cookies(*url, candidates, foundation::Date::now()))) {
          headers.emplace_back("Cookie", *value);
        }
        return headers;
      };
    }
    // The operation owns the client, so a strong reference in the client's callback could keep
    // both alive in a cycle.
    std::weak_ptr<Operation> weak = op;
    op->client->send(std::move(request), [weak](runtime::HttpResult result) {
      auto op = weak.lock();
      if (!op) return;
      // An empty body counts as a failure, so a completion never receives empty bytes from an HTTP
      // load.
      if (!result || !result->isSuccess() || result->body.empty()) {
        op->finish(std::nullopt);
        return;
      }
      op->finish(std::move(result->body));
    });
  }

  static void cookiesRead(const std::shared_ptr<Operation>& op, CookieList read) {
    // The cookie read holds the operation strongly and can answer after the loader is gone; this
    // check keeps a request from starting then.
    if (op->finished || op->cancellable.isCancelled()) return;
    send(op, std::make_shared<CookieList>(std::move(read)));
  }
};

ContextImageRequestSource ContextImageRequestSource::of(const nembra::WebPageModel* page) {
  ContextImageRequestSource source;
  if (!page || !page->webView()) return source;
  if (WebKitNetworkSession* session = sorvane::networkSessionOf(page->webView())) {
    // Retaining the session lets a load continue after the page has closed.
    source.session = runtime::GObjectRef<WebKitNetworkSession>::retain(session);
  }
  source.userAgent = page->appliedCustomUserAgent();
  return source;
}

ContextImageLoader::ContextImageLoader() : state(std::make_shared<State>()) {}

ContextImageLoader::~ContextImageLoader() {
  // The map is moved out and the state released before finish is called, so finish cannot lock its
  // owner or alter the map being walked. Pending completions are discarded without being called.
  auto operations = std::move(state->running);
  state.reset();
  for (auto& [id, op] : operations) {
    op->completion = nullptr;
    op->cancellable.cancel();
    op->finish(std::nullopt);
  }
}

std::size_t ContextImageLoader::runningCount() const { return state->running.size(); }

void ContextImageLoader::load(const foundation::URL& url, const ContextImageRequestSource& source,
                              Completion completion) {
  auto op = std::make_shared<Operation>();
  op->id = state->nextID++;
  op->owner = state;
  op->url = url.string();
  op->userAgent = source.userAgent;
  op->completion = std::move(completion);
  // Registered before the branches below, since the map is what keeps the operation alive until a
  // later turn.
  state->running.emplace(op->id, op);

  const std::string scheme = url.lowercasedScheme().value_or("");
  if (scheme == "data") {
    Operation::finishLater(op, decodeImageDataURL(url.string()));
    return;
  }
  if (scheme != "http" && scheme != "https") {
    Operation::finishLater(op, std::nullopt);
    return;
  }
  if (!source.session) {
    // Sent on a later turn like every other answer.
    std::weak_ptr<Operation> weak = op;
    runtime::postToMainLoop([weak] {
      if (auto op = weak.lock(); op && !op->finished) Operation::send(op, nullptr);
    });
    return;
  }
  sorvane::readSessionCookies(source.session.get(), op->cancellable.gobj(),
                              [op](CookieList cookies) { Operation::cookiesRead(op, std::move(cookies)); });
}

void loadContextImageData(const foundation::URL& url, const ContextImageRequestSource& source,
                          ContextImageLoader::Completion completion) {
  // The loader lives until its one load has answered.
  auto loader = std::make_shared<ContextImageLoader>();
  auto* raw = loader.get();
  // The loader now owns itself through its pending completion, a cycle that ends when finish moves
  // the completion out. The call goes through raw because loader is moved from here.
  raw->load(url, source, [loader = std::move(loader), completion = std::move(completion)](
                             std::optional<std::string> bytes) mutable {
    auto keep = std::move(loader);
    completion(std::move(bytes));
    // finish is still on the stack at this point, so the loader is released on the next turn
    // rather than inside its own callback.
    runtime::postToMainLoop([keep = std::move(keep)] {});
  });
}
