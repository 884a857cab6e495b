#pragma once
// Provider keys in the Secret Service, one item per provider (service
// "com.talvobrowser.ios.ai-provider", account = the provider's id), and never
// anywhere else. Stateless: every call builds its item key afresh. Calls never
// block; each completion runs later on the main loop, exactly once. Keys are
// never logged. Main thread only.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/UUID.h"
#include "runtime/SecretStore.h"

// keychain(status): the Secret Service refused; the status is one of ours.
struct TalvoAICredentialError {
  static constexpr std::int32_t serviceUnavailable = 1; // no Secret Service to ask
  static constexpr std::int32_t locked = 2;             // the keyring stayed locked
  static constexpr std::int32_t cancelled = 3;
  static constexpr std::int32_t failed = 4;
  static constexpr std::int32_t timedOut = 5; // no answer: a locked keyring with nothing to unlock it

  std::int32_t status = failed;

  static TalvoAICredentialError keychain(std::int32_t status) { return {status}; }
  static TalvoAICredentialError from(runtime::SecretError error);
  // "ai.error.keychain" in the app language ("ai.error.keychainTimedOut" when
  // the keyring never answered); the status is not part of it.
  std::string localizedDescription() const;
  bool operator==(const TalvoAICredentialError&) const = default;
};

class TalvoAICredentialStore {
public:
  static constexpr std::string_view service = "com.talvobrowser.ios.ai-provider";

  // None: no key stored, or stored bytes that are not UTF-8.
  using KeyResult = std::expected<std::optional<std::string>, TalvoAICredentialError>;
  using WriteResult = std::expected<void, TalvoAICredentialError>;

  void apiKey(const foundation::UUID& providerID, std::function<void(KeyResult)> completion) const;
  // Stores the key trimmed of white space and line breaks; a key that trims
  // to nothing deletes the stored one instead.
  void saveAPIKey(std::string_view key, const foundation::UUID& providerID,
                  std::function<void(WriteResult)> completion) const;
  // Succeeds also when no key was stored.
  void deleteAPIKey(const foundation::UUID& providerID, std::function<void(WriteResult)> completion) const;

  static runtime::SecretItemKey itemKey(const foundation::UUID& providerID);
};
