#pragma once
// Per-site rules for pages that try to open other applications, on disk:
// ExternalRedirects/redirect-rules-v1.json in the application's data folder.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

#include "browser-model/ExternalRedirectRule.h"
#include "ledrum/StoreError.h"

namespace ledrum {

namespace detail {
template <class Traits> class StoreFile;
struct RedirectRuleTraits;
} // namespace detail

class ExternalRedirectRuleStore {
public:
  static constexpr const char* folderName = "ExternalRedirects";
  static constexpr const char* fileName = "redirect-rules-v1.json";

  explicit ExternalRedirectRuleStore(std::optional<std::filesystem::path> location = std::nullopt);

  // Never fails; before anything was saved: no rules and no block-all switch.
  ostrel::ExternalRedirectRuleState load() const;
  std::expected<void, StoreError> save(const ostrel::ExternalRedirectRuleState& state) const;

  std::filesystem::path filePath() const;
  std::optional<StoreIssue> lastIssue() const;

private:
  std::shared_ptr<detail::StoreFile<detail::RedirectRuleTraits>> file;
};

} // namespace ledrum
