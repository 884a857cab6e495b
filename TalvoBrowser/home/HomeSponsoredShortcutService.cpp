/*
 * Fetches the sponsored entries and turns them into named shortcuts. fetchRefresh sends one
 * request and checks the body into candidates; nameNext then takes them in order, goes through
 * fetchPageTitle for one without a usable name, and hands the kept entries to the completion at
 * the end. The progress of a run sits in a shared Refresh object that the pending callbacks hold,
 * so two runs do not mix. Both kinds of request pass through fetchData, which sets the limits,
 * while its two callers here wrap their callbacks in the lifetime guard.
 */
#include "home/HomeSponsoredShortcutService.h"

#include "browser-model/UnicodeText.h"
#include "runtime/MainLoop.h"

// One refresh in flight: the candidates still to be named, one at a time.
struct HomeSponsoredShortcutService::Refresh {
  std::string acceptLanguage;
  HomeSponsoredShortcutPolicy::Candidates read;
  // Index of the next candidate to take. It counts candidates taken, not entries kept, so it can
  // run ahead of kept.size().
  std::size_t next = 0;
  std::vector<HomeSponsoredShortcut> kept;
  // Moved out before it is called, so a run answers once and does not hold on to what the callback
  // captured.
  RefreshCompletion completion;
};

HomeSponsoredShortcutService::HomeSponsoredShortcutService(HomeSponsoredServiceSettings settings,
                                                           GTlsDatabase* tlsDatabase)
    : serviceSettings(std::move(settings)),
      serviceClient(std::make_unique<runtime::HttpClient>(
          runtime::HttpClient::Options{.sendsUserAgent = false, .tlsDatabase = tlsDatabase})),
      titleClient(std::make_unique<runtime::HttpClient>(runtime::HttpClient::Options{
          .userAgent = std::string(HomeSponsoredShortcutPolicy::titleUserAgent), .tlsDatabase = tlsDatabase})) {}

// Ends the guard before the members are destroyed, so an answer that arrives during or after the
// teardown of the clients is dropped instead of reaching a dead `this`.
HomeSponsoredShortcutService::~HomeSponsoredShortcutService() { lifetime.end(); }

// Overwrites the method, limits and redirect rule of the request it is given. The completion is
// not guarded here: a caller whose callback captures `this` has to wrap it first.
void HomeSponsoredShortcutService::fetchData(runtime::HttpRequest request, const HomeSponsoredRedirectPolicy& policy,
                                             runtime::HttpClient& client, DataCompletion completion) {
  request.method = "GET";
  // The whole exchange, connecting to the last byte.
  request.timeout = HomeSponsoredShortcutPolicy::exchangeTimeout;
  request.maxBodyBytes = HomeSponsoredShortcutPolicy::maximumBodyBytes;
  request.followRedirects = true;
  request.maxRedirects = HomeSponsoredShortcutPolicy::maximumRedirects;
  // The policy is copied into the lambda because the callers pass a temporary, while redirects are
  // judged after this function has returned. Only the target counts, not the address that
  // redirects.
  request.allowRedirect = [policy](const std::string&, const std::string& to) { return policy.allows(to); };
  client.send(std::move(request), [completion = std::move(completion)](runtime::HttpResult result) {
    // A body of exactly 131,072 bytes passes; one byte more gives nothing, even with a good
    // status.
    if (!result || !result->isSuccess() || result->body.size() > HomeSponsoredShortcutPolicy::maximumBodyBytes) {
      completion(std::nullopt);
      return;
    }
    completion(std::move(*result));
  });
}

// Answers none when no request can be formed or the body does not validate. A valid answer without
// candidates is still a success, with an empty list.
void HomeSponsoredShortcutService::fetchRefresh(const std::string& language, const std::string& acceptLanguage,
                                                const std::vector<std::string>& held, RefreshCompletion completion) {
  auto request = HomeSponsoredShortcutPolicy::makeRequest(serviceSettings, language, acceptLanguage, held);
  const auto endpoint = serviceSettings.endpointURL();
  if (!request || !endpoint) {
    // Posted instead of called, so the completion does not run before this function returns and
    // the caller sees the same order as with a real exchange.
    runtime::postToMainLoop(lifetime.guard([completion = std::move(completion)] { completion(std::nullopt); }));
    return;
  }
  auto refresh = std::make_shared<Refresh>();
  refresh->acceptLanguage = acceptLanguage;
  refresh->completion = std::move(completion);

  fetchData(std::move(*request), HomeSponsoredRedirectPolicy::sameHTTPSHost(endpoint->host()), *serviceClient,
            lifetime.guard([this, refresh](std::optional<runtime::HttpResponse> response) {
              auto read = response ? HomeSponsoredShortcutPolicy::candidates(response->body) : std::nullopt;
              if (!read) {
                auto done = std::move(refresh->completion);
                done(std::nullopt);
                return;
              }
              refresh->read = std::move(*read);
              nameNext(refresh);
            }));
}

// Calls itself through `named`, at once for a named candidate and from the title callback
// otherwise, so entries keep the service's order. With two candidates of which only the first has
// a name, the first is kept at once, the title of the second is fetched, and its answer finds next
// == 2 and completes the run.
void HomeSponsoredShortcutService::nameNext(const std::shared_ptr<Refresh>& refresh) {
  if (refresh->next == refresh->read.candidates.size()) {
    auto done = std::move(refresh->completion);
    done(HomeSponsoredRefresh{std::move(refresh->kept), refresh->read.replace, refresh->read.cacheTTL});
    return;
  }
  // The index moves on before the naming starts, so a candidate that yields no shortcut is passed
  // over, not tried again.
  const auto candidate = refresh->read.candidates[refresh->next++];
  auto named = [this, refresh, candidate](std::optional<std::string> title) {
    if (auto entry = HomeSponsoredShortcutPolicy::makeShortcut(candidate.configuredName, title, candidate.url))
      refresh->kept.push_back(std::move(*entry));
    nameNext(refresh);
  };
  // A name of nothing but white space counts as missing and leads to a title fetch.
  if (!ostrel::text::trimmingWhiteSpace(candidate.configuredName).empty()) {
    named(std::nullopt);
    return;
  }
  // fetchPageTitle answers through the lifetime guard, so `this` is alive then.
  fetchPageTitle(candidate.url, refresh->acceptLanguage, std::move(named));
}

// A refused address, a failed fetch, undecodable text and a page without a title all give none. A
// title is passed on as found, not yet cleaned or cut.
void HomeSponsoredShortcutService::fetchPageTitle(const std::string& address, const std::string& acceptLanguage,
                                                  TitleCompletion completion) {
  auto request = HomeSponsoredShortcutPolicy::makeTitleRequest(address, acceptLanguage);
  if (!request) {
    runtime::postToMainLoop(lifetime.guard([completion = std::move(completion)] { completion(std::nullopt); }));
    return;
  }
  fetchData(std::move(*request), HomeSponsoredRedirectPolicy::publicHTTPS(), *titleClient,
            lifetime.guard([completion = std::move(completion)](std::optional<runtime::HttpResponse> response) {
              if (!response) {
                completion(std::nullopt);
                return;
              }
              const auto text =
                  HomeSponsoredShortcutPolicy::decodeText(response->body, response->header("Content-Type"));
              completion(text ? HomeSponsoredShortcutPolicy::pageTitle(*text) : std::nullopt);
            }));
}
