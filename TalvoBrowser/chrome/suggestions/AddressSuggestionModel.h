#pragma once
// What the address input lists for the typed text: the trimmed query, the
// matching bookmarks and history entries, and the selected engine's own
// suggestions. A remote fetch is made only once the query and the engine have
// stayed the same for 200 ms, and its answer is dropped when a newer query
// started meanwhile. Main thread only.
#include <sigc++/signal.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chrome/suggestions/AddressSuggestionIndex.h"
#include "runtime/Cancellable.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "search/SearchEngineProfile.h"

class SearchSuggestionClient;

class AddressSuggestionModel {
public:
  static constexpr std::chrono::milliseconds remoteDelay{200};
  static constexpr std::size_t maximumRemoteRows = 2;
  static constexpr const char* fallbackLanguageCode = "en";

  using FetchCompletion = std::function<void(std::vector<std::string>)>;
  // Where remote suggestions and waits come from: tests point the client at a
  // loopback server and release the waits themselves.
  struct Services {
    std::function<runtime::Cancellable(const SuggestionRequest&, const std::string& languageCode, FetchCompletion)>
        fetch;
    std::function<runtime::SourceHandle(std::chrono::milliseconds, std::function<void()>)> wait;
    std::function<std::string()> languageCode;
  };

  explicit AddressSuggestionModel(Services services = {});
  ~AddressSuggestionModel();
  AddressSuggestionModel(const AddressSuggestionModel&) = delete;
  AddressSuggestionModel& operator=(const AddressSuggestionModel&) = delete;

  void setText(std::string text);
  void setSearchEngine(SearchEngineProfile engine);
  void setBookmarks(const std::vector<ostrel::BrowserBookmark>& bookmarks);
  void setHistory(const std::vector<ostrel::BrowserHistoryEntry>& history);
  // Only a shown list fetches; hiding it ends the running fetch.
  void setActive(bool active);

  const std::string& text() const { return text_; }
  const std::string& trimmedText() const { return trimmed; }
  bool hasQuery() const { return !trimmed.empty(); }
  const SearchEngineProfile& searchEngine() const { return engine; }
  const std::vector<AddressInputSuggestion>& localSuggestions() const { return local; }
  const std::vector<std::string>& remoteSuggestions() const { return remote; }
  // The query, then at most two remote suggestions.
  std::vector<std::string> searchRows() const;
  SuggestionRequest request() const { return {trimmed, engine.id}; }

  // Fetches started so far (tests).
  std::size_t fetchesStarted() const { return fetchCount; }
  // Answers that came back, shown or dropped (tests).
  std::size_t answersReceived() const { return answerCount; }
  bool isWaitingToFetch() const { return waiting; }

  // The language part of a locale identifier ("zh_CN" gives "zh"); "en" when none.
  static std::string languageCode(std::string_view localeIdentifier);

  sigc::signal<void()> changed;

private:
  void refreshLocal();
  void restartRemote();
  void startFetch(std::uint64_t run);

  Services services;
  std::unique_ptr<SearchSuggestionClient> ownClient;
  AddressSuggestionIndex index;
  std::string text_;
  std::string trimmed;
  SearchEngineProfile engine;
  std::vector<AddressInputSuggestion> local;
  std::vector<std::string> remote;
  bool active = false;
  std::optional<SuggestionRequest> runningRequest;
  std::uint64_t currentRun = 0;
  runtime::SourceHandle pendingWait;
  bool waiting = false;
  runtime::Cancellable pendingFetch;
  std::size_t fetchCount = 0;
  std::size_t answerCount = 0;
  runtime::LifetimeToken lifetime;
};
