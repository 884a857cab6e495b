// libFuzzer harness for the AI store's lists in the settings file: the
// providers, the saved actions and the recorded chats (read when first
// wanted), and the selected provider. Input: the first byte picks the value,
// the rest is its stored text. Aborts on a broken promise:
// - a list that was read is written again (a store that cannot write what it
//   read drops the whole list) and reads back the same;
// - the store opened over the value names only a provider it holds, and has
//   an action unless an empty list was stored.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ai/TalvoAIStore.h"
#include "foundation/JsonCoding.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzStores.h"
#include "runtime/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

const fs::path& settingsFolder() {
  static const FuzzFolder folder("talvo-fuzz-ai");
  return folder.path();
}

// What the store does with a list: encoded compactly, read back with the same coding.
template <class T>
void roundTrip(std::string_view text, const char* what) {
  const auto list = foundation::decodeFromJsonText<std::vector<T>>(text);
  if (!list) return;
  const auto encoded = foundation::encodeToJson(*list);
  fuzzCheck(encoded.has_value(), what);
  const auto again = foundation::decodeFromJsonText<std::vector<T>>(foundation::jsonText(*encoded));
  fuzzCheck(again.has_value() && *again == *list, "a list changes when written and read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view key;
  switch (data[0] % 4) {
  case 0:
    key = TalvoAIStore::providersKey;
    roundTrip<TalvoAIProvider>(text, "providers that were read cannot be written");
    break;
  case 1:
    key = TalvoAIStore::actionsKey;
    roundTrip<TalvoAIAction>(text, "actions that were read cannot be written");
    break;
  case 2:
    key = TalvoAIStore::historyKey;
    roundTrip<TalvoAIHistoryEntry>(text, "chats that were read cannot be written");
    break;
  case 3: key = TalvoAIStore::selectedProviderKey; break;
  }
  {
    runtime::UserDefaults defaults(settingsFolder() / runtime::UserDefaults::fileName);
    if (key == TalvoAIStore::selectedProviderKey) {
      defaults.setString(key, text);
    } else {
      defaults.setData(key, text);
    }
    const TalvoAIStore store(defaults);
    if (store.selectedProviderID())
      fuzzCheck(store.selectedProvider().has_value(), "the selection names a provider the store does not hold");
    const bool storedEmpty =
        key == TalvoAIStore::actionsKey && foundation::decodeFromJsonText<std::vector<TalvoAIAction>>(text)
                                               .value_or(std::vector<TalvoAIAction>{TalvoAIStore::defaultAction()})
                                               .empty();
    fuzzCheck(!store.actions().empty() || storedEmpty, "no action where none was stored");
    (void)store.history();
  }
  settleStores();
  clearFuzzFolder(settingsFolder());
  return 0;
}
