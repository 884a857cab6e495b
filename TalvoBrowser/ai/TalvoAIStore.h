#pragma once
// A window's AI settings and chats: the configured providers, which one is
// selected, the saved actions and the recorded chats. Loaded from the user
// defaults once, when made; every operation that changes a list writes that
// list back whole. Keys go to the Secret Service through the credential
// store, never into the defaults. Main thread only.
#include <sigc++/signal.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/TalvoAICredentialStore.h"
#include "ai/TalvoAIModels.h"
#include "runtime/Cancellable.h"
#include "runtime/LifetimeToken.h"
#include "runtime/UserDefaults.h"

class TalvoAIStore {
public:
  static constexpr std::string_view providersKey = "talvo.ai.providers.v1";
  static constexpr std::string_view historyKey = "talvo.ai.history.v1";
  static constexpr std::string_view actionsKey = "talvo.ai.actions.v1";
  static constexpr std::string_view selectedProviderKey = "talvo.ai.selected-provider.v1";
  static constexpr std::size_t maxHistoryEntries = 200;

  using Completion = std::function<void(std::expected<void, TalvoAICredentialError>)>;

  explicit TalvoAIStore(runtime::UserDefaults& defaults, TalvoAICredentialStore credentials = {});
  ~TalvoAIStore();
  TalvoAIStore(const TalvoAIStore&) = delete;
  TalvoAIStore& operator=(const TalvoAIStore&) = delete;

  const std::vector<TalvoAIProvider>& providers() const { return providerList; }
  const std::optional<foundation::UUID>& selectedProviderID() const { return selection; }
  // Newest first.
  const std::vector<TalvoAIHistoryEntry>& history() const { return loadedHistory(); }
  const std::vector<TalvoAIAction>& actions() const { return actionList; }

  // The provider the selection names; never another one.
  std::optional<TalvoAIProvider> selectedProvider() const;
  // The action's own provider when it names one (none when that one is gone), else the selected one.
  std::optional<TalvoAIProvider> provider(const TalvoAIAction& action) const;
  // True when a non-empty key is stored; a read error counts as no key.
  void hasAPIKey(const foundation::UUID& providerID, std::function<void(bool)> completion) const;

  void selectProvider(const foundation::UUID& id);
  void selectModel(const std::string& model, const foundation::UUID& providerID);
  // A non-empty key is stored first; when that fails nothing else changes.
  // No key or an empty one keeps the stored key. The provider replaces the one
  // with its id in place, or is added last, and becomes the selected one.
  void saveProvider(TalvoAIProvider provider, std::optional<std::string> apiKey, Completion completion);
  // Deletes the key first; when that fails the provider stays.
  void deleteProvider(const foundation::UUID& id, Completion completion);
  // Nothing for an empty chat. Without a model name the provider's selected model is recorded.
  void recordHistory(const TalvoAIPageContext& context, const TalvoAIProvider& provider,
                     const std::optional<std::string>& model, std::vector<TalvoAIMessage> messages);
  void deleteHistoryEntry(const foundation::UUID& id);
  void clearHistory();
  // History writes are encoded off the main thread (the list can reach
  // megabytes); this stores a pending one now. Also done when the store goes.
  void flushHistory();

  // The one action a store holds when none can be loaded (a new id each time).
  static TalvoAIAction defaultAction();

  sigc::signal<void()>& signalProvidersChanged() { return providersChanged; }
  sigc::signal<void()>& signalSelectionChanged() { return selectionChanged; }
  sigc::signal<void()>& signalHistoryChanged() { return historyChanged; }
  sigc::signal<void()>& signalActionsChanged() { return actionsChanged; }
  // A provider's key was stored (before providersChanged).
  sigc::signal<void(const foundation::UUID&)>& signalKeySaved() { return keySaved; }

private:
  void load();
  void normalizeSelection();
  void saveProviders();
  void saveHistory();
  std::vector<TalvoAIHistoryEntry>& loadedHistory() const;
  void saveSelection();
  void setSelection(std::optional<foundation::UUID> id);

  runtime::UserDefaults& defaults;
  TalvoAICredentialStore credentials;
  std::vector<TalvoAIProvider> providerList;
  std::optional<foundation::UUID> selection;
  mutable std::optional<std::vector<TalvoAIHistoryEntry>> historyList;
  std::vector<TalvoAIAction> actionList;

  sigc::signal<void()> providersChanged;
  sigc::signal<void()> selectionChanged;
  sigc::signal<void()> historyChanged;
  sigc::signal<void()> actionsChanged;
  sigc::signal<void(const foundation::UUID&)> keySaved;
  // Only the newest history write lands; older results arriving later are dropped.
  std::uint64_t historyGeneration = 0;
  bool historyWritePending = false;
  runtime::Cancellable historyWork;
  runtime::LifetimeToken lifetime;
};
