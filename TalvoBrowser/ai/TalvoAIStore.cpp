/*
 * Keeps the provider list, the selection, the actions and the chat history in memory and mirrors
 * changes to providers, selection and history into the user defaults. Providers and the selection
 * are written at once, while history is encoded in the background under a generation number that
 * lets only the latest snapshot through. Saving a provider's key or deleting a provider first
 * waits for the credential store, and the lists change in its callback. Signals are emitted after
 * the in-memory change, so listeners read the new state. The defaults must outlive the store,
 * because its destructor may still write history.
 */
#include "ai/TalvoAIStore.h"

#include <algorithm>
#include <utility>

#include "browser-model/UnicodeText.h"
#include "runtime/BackgroundWork.h"
#include "runtime/MainLoop.h"

namespace {

// Stored lists are JSON arrays kept as data; anything unreadable counts as absent.
template <class T>
std::optional<std::vector<T>> loadList(const runtime::UserDefaults& defaults, std::string_view key) {
  const auto bytes = defaults.dataValue(key);
  if (!bytes) return std::nullopt;
  auto decoded = foundation::decodeFromJsonText<std::vector<T>>(*bytes);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// Compact, dates as seconds since 2001; none when the list cannot be encoded. Any thread.
template <class T>
std::optional<std::string> encodedList(const std::vector<T>& list) {
  auto encoded = foundation::encodeToJson(list);
  if (!encoded) return std::nullopt;
  return foundation::jsonText(*encoded);
}

// A list that cannot be encoded removes the key.
template <class T>
void storeList(runtime::UserDefaults& defaults, std::string_view key, const std::vector<T>& list) {
  if (auto encoded = encodedList(list)) {
    defaults.setData(key, *encoded);
  } else {
    // Otherwise the old list would stay stored and come back at the next load, against what memory
    // holds.
    defaults.remove(key);
  }
}

} // namespace

TalvoAIStore::TalvoAIStore(runtime::UserDefaults& defaults, TalvoAICredentialStore credentials)
    : defaults(defaults), credentials(credentials) {
  load();
}

TalvoAIStore::~TalvoAIStore() {
  // A chat recorded just before the window closed is still kept.
  flushHistory();
  // Guarded callbacks hold the this pointer, so they are shut off before the members go.
  lifetime.end();
}

// No provider is named, so provider() resolves this action to whichever one is selected. load
// keeps it in memory without writing it.
TalvoAIAction TalvoAIStore::defaultAction() {
  TalvoAIAction action;
  action.id = foundation::UUID::random();
  action.name = "ChatGPT";
  action.systemPrompt = "You are a good interpreter.";
  action.userPrompt = "Translate following content to English:";
  action.display = TalvoAIActionDisplay::popup;
  action.scope = TalvoAIActionScope::textSelection;
  return action;
}

void TalvoAIStore::load() {
  // Loaded before the selection, because normalizeSelection checks the stored id against this
  // list.
  providerList = loadList<TalvoAIProvider>(defaults, providersKey).value_or(std::vector<TalvoAIProvider>{});
  // A stored empty list stays empty; only a missing or unreadable one gets the default action.
  actionList = loadList<TalvoAIAction>(defaults, actionsKey).value_or(std::vector<TalvoAIAction>{defaultAction()});
  if (const auto text = defaults.optionalString(selectedProviderKey)) selection = foundation::UUID::parse(*text);
  // Repaired in memory only: written with the next change of the selection.
  normalizeSelection();
}

std::vector<TalvoAIHistoryEntry>& TalvoAIStore::loadedHistory() const {
  // Chats can be tens of megabytes: read when first wanted, not as a window is made.
  if (!historyList)
    historyList = loadList<TalvoAIHistoryEntry>(defaults, historyKey).value_or(std::vector<TalvoAIHistoryEntry>{});
  // An unreadable list is now held as empty and not read again; the next saveHistory writes over
  // what was stored.
  return *historyList;
}

std::optional<TalvoAIProvider> TalvoAIStore::selectedProvider() const {
  if (!selection) return std::nullopt;
  const auto it = std::find_if(providerList.begin(), providerList.end(),
                               [&](const TalvoAIProvider& provider) { return provider.id == *selection; });
  if (it == providerList.end()) return std::nullopt;
  return *it;
}

std::optional<TalvoAIProvider> TalvoAIStore::provider(const TalvoAIAction& action) const {
  if (!action.providerID) return selectedProvider();
  const auto it = std::find_if(providerList.begin(), providerList.end(),
                               [&](const TalvoAIProvider& provider) { return provider.id == *action.providerID; });
  if (it == providerList.end()) return std::nullopt;
  return *it;
}

void TalvoAIStore::hasAPIKey(const foundation::UUID& providerID, std::function<void(bool)> completion) const {
  credentials.apiKey(providerID, [completion = std::move(completion)](TalvoAICredentialStore::KeyResult key) {
    // Three tests in order: the read succeeded, a key exists, and it is not empty. Nothing of the
    // store is captured, so no lifetime guard is needed.
    completion(key && *key && !(*key)->empty());
  });
}

void TalvoAIStore::selectProvider(const foundation::UUID& id) {
  const bool known = std::any_of(providerList.begin(), providerList.end(),
                                 [&](const TalvoAIProvider& provider) { return provider.id == id; });
  // An unknown id is ignored, so the selection cannot come to name a missing provider here.
  if (!known) return;
  setSelection(id);
  saveSelection();
}

void TalvoAIStore::selectModel(const std::string& model, const foundation::UUID& providerID) {
  const auto it = std::find_if(providerList.begin(), providerList.end(),
                               [&](const TalvoAIProvider& provider) { return provider.id == providerID; });
  if (it == providerList.end()) return;
  // The name is taken as given, without checking it against the provider's models.
  it->selectedModel = model;
  saveProviders();
  providersChanged.emit();
}

void TalvoAIStore::saveProvider(TalvoAIProvider provider, std::optional<std::string> apiKey, Completion completion) {
  // Decides only whether keySaved is emitted; a key of blanks does not count as stored.
  const bool storesKey = apiKey && !ostrel::text::trimmingWhiteSpace(*apiKey).empty();
  auto apply =
      lifetime.guard([this, provider, completion, storesKey](std::expected<void, TalvoAICredentialError> stored) {
        if (!stored) {
          if (completion) completion(stored);
          return;
        }
        const auto it = std::find_if(providerList.begin(), providerList.end(),
                                     [&](const TalvoAIProvider& existing) { return existing.id == provider.id; });
        if (it != providerList.end()) {
          *it = provider;
        } else {
          providerList.push_back(provider);
        }
        // Runs after the list holds the provider, so a selectionChanged listener that calls
        // selectedProvider finds it.
        setSelection(provider.id);
        saveProviders();
        saveSelection();
        if (storesKey) keySaved.emit(provider.id);
        providersChanged.emit();
        if (completion) completion({});
      });
  // Tested before trimming: a key of only blanks reaches the credential store and deletes the stored key.
  if (apiKey && !apiKey->empty()) {
    credentials.saveAPIKey(*apiKey, provider.id, std::move(apply));
    return;
  }
  // Through the main loop like a keychain answer, so callers see one order of events.
  runtime::postToMainLoop([apply]() mutable { apply(std::expected<void, TalvoAICredentialError>()); });
}

void TalvoAIStore::deleteProvider(const foundation::UUID& id, Completion completion) {
  credentials.deleteAPIKey(id, lifetime.guard([this, id, completion](TalvoAICredentialStore::WriteResult deleted) {
    if (!deleted) {
      if (completion) completion(deleted);
      return;
    }
    std::erase_if(providerList, [&](const TalvoAIProvider& provider) { return provider.id == id; });
    // normalizeSelection is silent, so the old value is kept to see whether to emit. With A, B and
    // C stored and B selected, deleting B selects A; deleting C leaves B selected, and
    // selectionChanged is not emitted.
    const auto before = selection;
    normalizeSelection();
    saveProviders();
    saveSelection();
    providersChanged.emit();
    if (selection != before) selectionChanged.emit();
    if (completion) completion({});
  }));
}

void TalvoAIStore::recordHistory(const TalvoAIPageContext& context, const TalvoAIProvider& provider,
                                 const std::optional<std::string>& model, std::vector<TalvoAIMessage> messages) {
  if (messages.empty()) return;
  TalvoAIHistoryEntry entry;
  entry.id = foundation::UUID::random();
  entry.createdAt = foundation::Date::now();
  entry.pageTitle = context.title();
  entry.pageURL = context.url().string();
  // Name and model are copied as text, so the chat still shows them after the provider is edited
  // or deleted.
  entry.providerName = provider.name;
  entry.model = model.value_or(provider.selectedModel);
  entry.messages = std::move(messages);
  // Reads the stored chats if that has not happened yet, so the new one joins them.
  auto& history = loadedHistory();
  history.insert(history.begin(), std::move(entry));
  // New chats enter at the front, so the cut takes the oldest: at 201 entries the last one goes.
  if (history.size() > maxHistoryEntries) history.resize(maxHistoryEntries);
  saveHistory();
  historyChanged.emit();
}

void TalvoAIStore::deleteHistoryEntry(const foundation::UUID& id) {
  std::erase_if(loadedHistory(), [&](const TalvoAIHistoryEntry& entry) { return entry.id == id; });
  saveHistory();
  historyChanged.emit();
}

void TalvoAIStore::clearHistory() {
  loadedHistory().clear();
  saveHistory();
  historyChanged.emit();
}

void TalvoAIStore::normalizeSelection() {
  const bool named = selection && std::any_of(providerList.begin(), providerList.end(),
                                              [&](const TalvoAIProvider& p) { return p.id == *selection; });
  if (named) return;
  // Falls back to the first provider, or to none when the list is empty. Nothing is emitted or
  // written here; callers do that where it is wanted.
  selection = providerList.empty() ? std::nullopt : std::optional(providerList.front().id);
}

void TalvoAIStore::setSelection(std::optional<foundation::UUID> id) {
  if (selection == id) return;
  selection = id;
  selectionChanged.emit();
}

void TalvoAIStore::saveProviders() { storeList(defaults, providersKey, providerList); }

void TalvoAIStore::saveHistory() {
  // Cancelling may come too late for a result already on its way, so each write also carries a
  // number. If write 5 finishes after write 6 began, 5 no longer matches and is dropped, and the
  // pending flag stays set for 6.
  const std::uint64_t generation = ++historyGeneration;
  historyWritePending = true;
  historyWork.cancel();
  historyWork = runtime::Cancellable();
  // The snapshot is copied here on the main thread, so the worker never touches the live list.
  runtime::runInBackground(
      [snapshot = loadedHistory()] {
        // Base64 of a megabyte list is work too: done here, not on the main thread.
        auto encoded = encodedList(snapshot);
        return encoded ? std::optional(runtime::UserDefaults::storedData(*encoded)) : std::nullopt;
      },
      lifetime.guard([this, generation](std::optional<nlohmann::json> stored) {
        if (generation != historyGeneration) return;
        historyWritePending = false;
        if (stored) {
          defaults.setJsonInBackground(historyKey, std::move(*stored));
        } else {
          defaults.remove(historyKey);
        }
      }),
      historyWork);
}

void TalvoAIStore::flushHistory() {
  if (!historyWritePending) return;
  // Makes a background result still on its way out of date, so it cannot write after this one.
  ++historyGeneration;
  historyWritePending = false;
  historyWork.cancel();
  if (auto encoded = encodedList(loadedHistory())) {
    defaults.setJsonInBackground(historyKey, runtime::UserDefaults::storedData(*encoded));
  } else {
    defaults.remove(historyKey);
  }
}

void TalvoAIStore::saveSelection() {
  if (selection) {
    defaults.setString(selectedProviderKey, selection->uuidString());
  } else {
    defaults.remove(selectedProviderKey);
  }
}
