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

// Every call gives up with timedOut after its time limit: a locked keyring
// answers only after a prompt, and without a prompter that never comes.
inline constexpr std::chrono::seconds callTimeLimit{30};

void lookup(const SecretItemKey& key, std::function<void(LookupResult)> completion,
            std::chrono::milliseconds timeLimit = callTimeLimit);
// Creates the item in the default keyring or replaces the bytes of the one
// that is there. The label is what keyring managers show.
void store(const SecretItemKey& key, std::string_view label, std::string_view bytes,
           std::function<void(WriteResult)> completion, std::chrono::milliseconds timeLimit = callTimeLimit);
// Succeeds also when there was no such item.
void remove(const SecretItemKey& key, std::function<void(WriteResult)> completion,
            std::chrono::milliseconds timeLimit = callTimeLimit);

} // namespace secrets
} // namespace runtime
