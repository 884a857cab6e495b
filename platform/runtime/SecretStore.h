#pragma once
// Small secrets (service keys) in the desktop's Secret Service through
// libsecret, one item per (service, account) pair. Only the Secret Service
// holds them: when it cannot be reached every call fails and nothing is kept
// anywhere else. Calls never block: each completion runs later on the main
// loop, exactly once. Secrets are never logged. Main thread only.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

enum class SecretError {
  serviceUnavailable, // no Secret Service on the session bus
  locked,             // the keyring is locked and was not unlocked
  cancelled,
  timedOut, // no answer in time: a locked keyring with nothing to unlock it waits forever
  failed,   // any other refusal of the service
};

std::string_view toRaw(SecretError error);

struct SecretItemKey {
  std::string service;
  std::string account;
};

namespace secrets {

// The item's bytes as stored; none when there is no such item.
using LookupResult = std::expected<std::optional<std::string>, SecretError>;
using WriteResult = std::expected<void, SecretError>;

void lookup(const SecretItemKey& key, std::function<void(LookupResult)> completion);
// Creates the item in the default keyring or replaces the bytes of the one
// that is there. The label is what keyring managers show. Gives up with
// timedOut after storeTimeLimit: storing into a locked keyring waits for a
// prompt, and without a prompter that never comes.
inline constexpr std::chrono::seconds storeTimeLimit{30};
void store(const SecretItemKey& key, std::string_view label, std::string_view bytes,
           std::function<void(WriteResult)> completion, std::chrono::milliseconds timeLimit = storeTimeLimit);
// Succeeds also when there was no such item.
void remove(const SecretItemKey& key, std::function<void(WriteResult)> completion);

} // namespace secrets
} // namespace runtime
