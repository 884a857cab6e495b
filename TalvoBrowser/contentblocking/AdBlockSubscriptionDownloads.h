#pragma once
// Filter-list downloads, at most one per subscription id, several in
// parallel. The body is capped while it streams in; checking it (strict
// UTF-8, a filter list rather than a page or document, enough usable lines;
// AdBlockFilterListCheck) and writing the cache file run on a worker
// thread. Main thread only; results arrive on the main loop.
#include <sigc++/signal.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "contentblocking/AdBlockDownloadOutcome.h"
#include "runtime/Cancellable.h"
#include "runtime/HttpClient.h"

class AdBlockSubscriptionDownloads {
public:
  static constexpr std::chrono::seconds timeout{60};

  explicit AdBlockSubscriptionDownloads(runtime::HttpClient::Options options = {});
  // Stops every download; no outcome is delivered after this.
  ~AdBlockSubscriptionDownloads();
  AdBlockSubscriptionDownloads(const AdBlockSubscriptionDownloads&) = delete;
  AdBlockSubscriptionDownloads& operator=(const AdBlockSubscriptionDownloads&) = delete;

  // False (and nothing starts) when the id is already downloading.
  bool start(const std::string& subscriptionID, const std::string& url);
  // Ids without a running download are ignored; a cancelled download ends
  // with the cancelled outcome.
  void cancel(const std::set<std::string>& subscriptionIDs);

  const std::set<std::string>& downloadingIDs() const { return downloading; }

  // The id has left downloadingIDs when these are emitted.
  sigc::signal<void(const std::string&, const AdBlockDownloadOutcome&)>& signalFinished() { return finished; }
  sigc::signal<void()>& signalDownloadingChanged() { return downloadingChanged; }

private:
  void finish(const std::string& subscriptionID, AdBlockDownloadOutcome outcome);

  std::unique_ptr<runtime::HttpClient> client;
  std::set<std::string> downloading;
  std::map<std::string, runtime::Cancellable> cancellables;
  runtime::Cancellable lifetime;
  sigc::signal<void(const std::string&, const AdBlockDownloadOutcome&)> finished;
  sigc::signal<void()> downloadingChanged;
};
