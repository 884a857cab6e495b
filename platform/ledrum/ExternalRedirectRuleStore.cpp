/*
 * Stores the redirect rules and an optional block-all switch as one JSON document through a shared
 * StoreFile. The traits give StoreFile the empty state, the conversion to and from JSON, and a
 * three-way merge that treats the rules by domain and the switch as a single value. The store's
 * own methods only forward to that file object.
 */
#include "ledrum/ExternalRedirectRuleStore.h"

#include "ledrum/ListMerge.h"
#include "ledrum/StoreFile.h"
#include "runtime/AppFolders.h"

namespace ledrum {
namespace detail {

struct RedirectRuleTraits {
  using Value = ostrel::ExternalRedirectRuleState;

  // The switch is cleared so that "never set" stays distinct from an explicit false.
  static Value empty() {
    Value value({}, false);
    value.blocksAllSites.reset();
    return value;
  }

  static Value decode(const foundation::Json& document, std::string& problem) {
    Value value = empty();
    value.rules = decodeList<ostrel::ExternalRedirectRule>(document, "rules", problem);
    // A switch of the wrong type stays unset and the rules read above are kept; an earlier problem
    // is not overwritten.
    if (const auto it = document.find("blocksAllSites"); it != document.end() && !it->is_null()) {
      if (it->is_boolean()) value.blocksAllSites = it->get<bool>();
      else if (problem.empty()) problem = "blocksAllSites is not a Boolean";
    }
    return value;
  }

  static std::expected<foundation::Json, std::string> encode(const Value& value) {
    auto document = foundation::encodeToJson(value, codingOptions());
    if (!document) return std::unexpected(document.error().description());
    return std::move(*document);
  }

  // A rule's domain is its identity, so changing the domain counts as removing one rule and adding
  // another. For the switch, base unset, ours unset and theirs true give true; had ours been
  // false, false would win.
  static Value merge(const Value& base, const Value& ours, const Value& theirs) {
    Value value = empty();
    value.rules = mergeByIdentity(base.rules, ours.rules, theirs.rules,
                                  [](const ostrel::ExternalRedirectRule& rule) { return rule.domain; });
    value.blocksAllSites = mergeValue(base.blocksAllSites, ours.blocksAllSites, theirs.blocksAllSites);
    return value;
  }
};

} // namespace detail

ExternalRedirectRuleStore::ExternalRedirectRuleStore(std::optional<std::filesystem::path> location)
    : file(std::make_shared<detail::StoreFile<detail::RedirectRuleTraits>>(
          location.value_or(runtime::AppFolders::data() / folderName) / fileName, runtime::StoredData::redirectRules)) {}

ostrel::ExternalRedirectRuleState ExternalRedirectRuleStore::load() const { return file->load(); }

std::expected<void, StoreError> ExternalRedirectRuleStore::save(const ostrel::ExternalRedirectRuleState& state) const {
  return file->save(state);
}

std::filesystem::path ExternalRedirectRuleStore::filePath() const { return file->path(); }

std::optional<StoreIssue> ExternalRedirectRuleStore::lastIssue() const { return file->lastIssue(); }

} // namespace ledrum
