/*
 * Passes each read, save and delete of a provider key to the runtime's secret functions, under an
 * item key built from the fixed service name and the provider's id. The caller's completion is
 * wrapped so that results arrive with this store's error type. Saving a blank key takes the same
 * path as deleting.
 */
#include "ai/TalvoAICredentialStore.h"

#include <glib.h>

#include <utility>

#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"

namespace {

constexpr std::string_view itemLabel = "TalvoBrowser AI provider key";

TalvoAICredentialStore::WriteResult mapWrite(const runtime::secrets::WriteResult& result) {
  if (!result) return std::unexpected(TalvoAICredentialError::from(result.error()));
  return {};
}

} // namespace

TalvoAICredentialError TalvoAICredentialError::from(runtime::SecretError error) {
  switch (error) {
  case runtime::SecretError::serviceUnavailable: return keychain(serviceUnavailable);
  case runtime::SecretError::locked: return keychain(locked);
  case runtime::SecretError::cancelled: return keychain(cancelled);
  case runtime::SecretError::timedOut: return keychain(timedOut);
  case runtime::SecretError::failed: return keychain(failed);
  }
  return keychain(failed);
}

std::string TalvoAICredentialError::localizedDescription() const {
  // Only a time-out has its own text; the other four statuses share one message.
  return AppLanguage::localized(status == timedOut ? "ai.error.keychainTimedOut" : "ai.error.keychain");
}

// Reading, saving and deleting all get their key here; a change to either part would leave items
// stored earlier out of reach.
runtime::SecretItemKey TalvoAICredentialStore::itemKey(const foundation::UUID& providerID) {
  return {std::string(service), providerID.uuidString()};
}

void TalvoAICredentialStore::apiKey(const foundation::UUID& providerID,
                                    std::function<void(KeyResult)> completion) const {
  runtime::secrets::lookup(
      itemKey(providerID), [completion = std::move(completion)](runtime::secrets::LookupResult found) {
        if (!found) {
          completion(std::unexpected(TalvoAICredentialError::from(found.error())));
          return;
        }
        // Nothing stored and unreadable bytes both count as a successful read without a key.
        // Because the length is passed, a zero byte inside the key also fails the check.
        if (!*found || !g_utf8_validate((*found)->data(), static_cast<gssize>((*found)->size()), nullptr)) {
          completion(std::optional<std::string>());
          return;
        }
        completion(std::move(*found));
      });
}

void TalvoAICredentialStore::saveAPIKey(std::string_view key, const foundation::UUID& providerID,
                                        std::function<void(WriteResult)> completion) const {
  const std::string_view trimmed = ostrel::text::trimmingWhiteSpace(key);
  // The completion moves into this callback, which then moves into just one of the two calls
  // below, so the early return must stay: after it the callback is spent.
  auto done = [completion = std::move(completion)](runtime::secrets::WriteResult result) {
    completion(mapWrite(result));
  };
  if (trimmed.empty()) {
    runtime::secrets::remove(itemKey(providerID), std::move(done));
    return;
  }
  // The Secret Service replaces the item with the same attributes: one item per provider.
  runtime::secrets::store(itemKey(providerID), itemLabel, trimmed, std::move(done));
}

void TalvoAICredentialStore::deleteAPIKey(const foundation::UUID& providerID,
                                          std::function<void(WriteResult)> completion) const {
  runtime::secrets::remove(
      itemKey(providerID),
      [completion = std::move(completion)](runtime::secrets::WriteResult result) { completion(mapWrite(result)); });
}
