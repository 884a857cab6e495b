/*
 * Downloads filter lists, at most one at a time per subscription id, and stores those that pass
 * the check. start registers the id and sends the request; a good response goes to a worker, which
 * checks the body and writes it to the rule cache. Success, failure and cancellation all end in
 * finish, which clears the registration and emits the outcome. Copies of one cancellable link the
 * map, the request and the worker, so a cancel through the map is meant to reach every step.
 */
#include "contentblocking/AdBlockSubscriptionDownloads.h"

#include <glib.h>

#include "contentblocking/AdBlockFilterListCheck.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "language/AppLanguage.h"
#include "runtime/BackgroundWork.h"

namespace {

AdBlockDownloadOutcome failed(AdBlockDownloadFailure failure) {
  AdBlockDownloadOutcome outcome;
  outcome.kind = AdBlockDownloadOutcome::Kind::failed;
  outcome.failure = failure;
  return outcome;
}

AdBlockDownloadOutcome cancelled() {
  AdBlockDownloadOutcome outcome;
  outcome.kind = AdBlockDownloadOutcome::Kind::cancelled;
  return outcome;
}

AdBlockDownloadFailure failureOf(runtime::HttpError error) {
  switch (error) {
  case runtime::HttpError::tooLarge: return AdBlockDownloadFailure::tooLarge;
  case runtime::HttpError::timedOut: return AdBlockDownloadFailure::timedOut;
  default: return AdBlockDownloadFailure::network;
  }
}

// Worker thread: the body is checked and stored only if nobody cancelled meanwhile.
AdBlockDownloadOutcome checkAndStore(const std::string& contentType, const std::string& body,
                                     const std::string& subscriptionID, const runtime::Cancellable& cancellable) {
  // Checked before anything is written, so a refused body does not replace the rules stored
  // earlier.
  const auto count = AdBlockFilterListCheck::check(contentType, body);
  if (!count) return failed(count.error());
  // Catches a cancel made during the check above; one that comes after this line does not undo the
  // store.
  if (cancellable.isCancelled()) return cancelled();
  if (!AdBlockRuleCache::storeRules(body, subscriptionID)) return failed(AdBlockDownloadFailure::cannotWrite);
  AdBlockDownloadOutcome outcome;
  outcome.kind = AdBlockDownloadOutcome::Kind::succeeded;
  outcome.ruleCount = *count;
  outcome.filterLineCount = AdBlockRuleCompiler::filterLineCount(body);
  return outcome;
}

} // namespace

AdBlockSubscriptionDownloads::AdBlockSubscriptionDownloads(runtime::HttpClient::Options options)
    : client(std::make_unique<runtime::HttpClient>(std::move(options))) {}

AdBlockSubscriptionDownloads::~AdBlockSubscriptionDownloads() {
  lifetime.cancel();
  for (auto& [id, cancellable] : cancellables) cancellable.cancel();
}

bool AdBlockSubscriptionDownloads::start(const std::string& subscriptionID, const std::string& url) {
  if (downloading.contains(subscriptionID)) return false;
  // Registered before the signal below, so its handlers already see the id as downloading and a
  // second start for it returns false.
  downloading.insert(subscriptionID);
  runtime::Cancellable cancellable;
  cancellables[subscriptionID] = cancellable;

  runtime::HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  request.maxBodyBytes = AdBlockRuleCache::maximumListBytes;
  request.cancellable = cancellable;
  downloadingChanged.emit();
  client->send(std::move(request), [this, subscriptionID, cancellable](runtime::HttpResult result) {
    // Tested before the result, so a request that ends with an error because it was cancelled is
    // reported as cancelled and not as a failure.
    if (cancellable.isCancelled()) return finish(subscriptionID, cancelled());
    if (!result) return finish(subscriptionID, failed(failureOf(result.error())));
    if (!result->isSuccess()) return finish(subscriptionID, failed(AdBlockDownloadFailure::badServerResponse));
    runtime::runInBackground(
        [contentType = result->header("content-type").value_or(""), body = std::move(result->body), subscriptionID,
         cancellable] { return checkAndStore(contentType, body, subscriptionID, cancellable); },
        [this, subscriptionID](AdBlockDownloadOutcome outcome) { finish(subscriptionID, std::move(outcome)); },
        lifetime);
  });
  return true;
}

// Only signals: the id counts as downloading until finish runs, and start refuses it until then.
// Ids without a running download are skipped.
void AdBlockSubscriptionDownloads::cancel(const std::set<std::string>& subscriptionIDs) {
  for (const auto& id : subscriptionIDs)
    if (const auto found = cancellables.find(id); found != cancellables.end()) found->second.cancel();
}

void AdBlockSubscriptionDownloads::finish(const std::string& subscriptionID, AdBlockDownloadOutcome outcome) {
  if (outcome.kind == AdBlockDownloadOutcome::Kind::failed)
    outcome.message = AppLanguage::localized(messageKey(outcome.failure));
  // Both entries go before the signals, so a handler can start the same id again at once.
  // subscriptionID is still used after the erasures and must therefore not refer to a key inside
  // either container.
  downloading.erase(subscriptionID);
  cancellables.erase(subscriptionID);
  downloadingChanged.emit();
  finished.emit(subscriptionID, outcome);
}
