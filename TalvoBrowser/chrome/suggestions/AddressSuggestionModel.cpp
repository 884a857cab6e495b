/*
 * Holds the typed text, the engine and the rows that follow from them. Local matches are refreshed
 * at once, while remote suggestions wait for a pause and then one fetch. Each restart takes a new
 * run number, and a wait or answer carrying an older number is dropped. The setters update all
 * state first and emit changed last, so listeners see a consistent model.
 */
#include "chrome/suggestions/AddressSuggestionModel.h"

#include "browser-model/UnicodeText.h"
#include "search/SearchSuggestionClient.h"

// Cuts at the first separator: "pt_BR.UTF-8" gives "pt", and "de" stays whole. "C.UTF-8" is cut to
// "C" and so gives the fallback, as does an empty identifier.
std::string AddressSuggestionModel::languageCode(std::string_view localeIdentifier) {
  const auto end = localeIdentifier.find_first_of("_-.@");
  const auto language = localeIdentifier.substr(0, end);
  if (language.empty() || language == "C" || language == "POSIX") return fallbackLanguageCode;
  return std::string(language);
}

AddressSuggestionModel::AddressSuggestionModel(Services given) : services(std::move(given)) {
  if (!services.fetch) {
    services.fetch = [this](const SuggestionRequest& request, const std::string& language, FetchCompletion completion) {
      // The client is made on the first fetch, so a model that is given its own fetch service
      // never creates one.
      if (!ownClient) ownClient = std::make_unique<SearchSuggestionClient>();
      return ownClient->fetchSuggestions(request.query, request.engineID, language, std::move(completion));
    };
  }
  if (!services.wait) services.wait = runtime::runAfter;
  if (!services.languageCode) services.languageCode = [] { return languageCode(currentSearchLocaleIdentifier()); };
}

// The wait and fetch callbacks capture this, so their guard is ended before the fetch is
// cancelled.
AddressSuggestionModel::~AddressSuggestionModel() {
  lifetime.end();
  pendingFetch.cancel();
}

std::vector<std::string> AddressSuggestionModel::searchRows() const {
  std::vector<std::string> rows;
  if (!hasQuery()) return rows;
  rows.push_back(trimmed);
  for (std::size_t i = 0; i < remote.size() && i < maximumRemoteRows; ++i) rows.push_back(remote[i]);
  return rows;
}

void AddressSuggestionModel::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  const std::string newTrimmed(ostrel::text::trimmingWhiteSpace(text_));
  // Going from "cat" to "cat " changes the text but not the query: changed is still emitted, but
  // nothing is searched or fetched again.
  const bool queryChanged = newTrimmed != trimmed;
  trimmed = newTrimmed;
  if (queryChanged) {
    refreshLocal();
    restartRemote();
  }
  changed.emit();
}

void AddressSuggestionModel::setSearchEngine(SearchEngineProfile newEngine) {
  if (newEngine == engine) return;
  const bool idChanged = newEngine.id != engine.id;
  engine = std::move(newEngine);
  // A profile that differs in other fields but keeps its id leaves the running fetch alone.
  if (idChanged) restartRemote();
  changed.emit();
}

void AddressSuggestionModel::setBookmarks(const std::vector<ostrel::BrowserBookmark>& bookmarks) {
  index.setBookmarks(bookmarks);
  refreshLocal();
  changed.emit();
}

void AddressSuggestionModel::setHistory(const std::vector<ostrel::BrowserHistoryEntry>& history) {
  index.setHistory(history);
  refreshLocal();
  changed.emit();
}

void AddressSuggestionModel::setActive(bool isActive) {
  if (isActive == active) return;
  active = isActive;
  // Forgetting the last request makes restartRemote start afresh even when query and engine are
  // the same as before.
  runningRequest.reset();
  restartRemote();
  changed.emit();
}

void AddressSuggestionModel::refreshLocal() { local = index.matches(trimmed); }

void AddressSuggestionModel::restartRemote() {
  const auto identity = request();
  // Spaces around the text or a new bookmark list keep the running task.
  if (active && runningRequest == identity) return;
  // Makes callbacks of earlier runs stale, even one that still arrives after its cancel. Typing
  // "ca" and then "cat" within the delay thus fetches only for "cat".
  const std::uint64_t run = ++currentRun;
  pendingWait.cancel();
  waiting = false;
  pendingFetch.cancel();
  pendingFetch = runtime::Cancellable();
  // Old suggestions go at once, so they never stand under a new query.
  remote.clear();
  runningRequest.reset();
  if (!active) return;
  runningRequest = identity;
  if (!hasQuery()) return;
  waiting = true;
  pendingWait = services.wait(remoteDelay, lifetime.guard([this, run] {
    if (run != currentRun) return;
    waiting = false;
    startFetch(run);
  }));
}

void AddressSuggestionModel::startFetch(std::uint64_t run) {
  ++fetchCount;
  pendingFetch = services.fetch(request(), services.languageCode(),
                                lifetime.guard([this, run](std::vector<std::string> suggestions) {
                                  // Late answers are counted too, because this comes before the
                                  // run check.
                                  ++answerCount;
                                  // An answer for an older query or engine is never shown.
                                  if (run != currentRun) return;
                                  remote = std::move(suggestions);
                                  // Emitted here because the answer arrives after the setter that
                                  // started the fetch has returned.
                                  changed.emit();
                                }));
}
