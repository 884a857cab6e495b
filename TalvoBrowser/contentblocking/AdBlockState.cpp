/*
 * Turns the settings into JSON text and back, and supplies the built-in lists and the lookups by
 * id. Reading is all or nothing: the helpers throw Unreadable at the first wrong value, and decode
 * catches that together with the JSON library's own exceptions and returns nothing. Writing leaves
 * out optional members without a value, and reading takes a missing one as absent. The two
 * directions must change together, since a member that encode may omit but decode requires would
 * make the whole stored state unreadable.
 */
#include "contentblocking/AdBlockState.h"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// A stored value must be exactly right or it is not read at all.
struct Unreadable {};

// The reference points into the parsed document and is valid only while that lives. A null member
// is returned like any other and then fails the caller's type check.
const Json& member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) throw Unreadable{};
  return *found;
}

bool boolMember(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_boolean()) throw Unreadable{};
  return value.get<bool>();
}

std::string stringOf(const Json& value) {
  if (!value.is_string()) throw Unreadable{};
  return value.get<std::string>();
}

// Optional members: left out or null are both absent.
const Json* optionalMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// Text such as "list.txt" may parse as a relative reference, so the scheme is checked separately.
foundation::URL absoluteURL(const std::string& text) {
  auto url = foundation::URL::parse(text);
  if (!url || !url->scheme() || url->scheme()->empty()) throw Unreadable{};
  return std::move(*url);
}

AdBlockSubscription decodeSubscription(const Json& object) {
  if (!object.is_object()) throw Unreadable{};
  AdBlockSubscription subscription;
  subscription.id = stringOf(member(object, "id"));
  subscription.name = stringOf(member(object, "name"));
  subscription.url = absoluteURL(stringOf(member(object, "url")));
  subscription.isEnabled = boolMember(object, "isEnabled");
  const Json& count = member(object, "ruleCount");
  if (!count.is_number_integer()) throw Unreadable{};
  // The integer test also passes unsigned values, and the conversion below does not check the
  // range: 9223372036854775808 would become a negative count.
  if (count.is_number_unsigned() && count.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    throw Unreadable{};
  subscription.ruleCount = count.get<std::int64_t>();
  if (const Json* lines = optionalMember(object, "filterLineCount")) {
    // One comparison covers both ends, because an unsigned value above the signed maximum converts
    // to a negative number and is refused as well.
    if (!lines->is_number_integer() || lines->get<std::int64_t>() < 0) throw Unreadable{};
    subscription.filterLineCount = lines->get<std::int64_t>();
  }
  if (const Json* updated = optionalMember(object, "lastUpdatedAt")) {
    if (!updated->is_number()) throw Unreadable{};
    subscription.lastUpdatedAt = updated->get<double>();
  }
  if (const Json* error = optionalMember(object, "lastError")) subscription.lastError = stringOf(*error);
  subscription.isBuiltIn = boolMember(object, "isBuiltIn");
  if (const Json* status = optionalMember(object, "lastDownloadStatus")) {
    subscription.lastDownloadStatus = adBlockDownloadStatusFromRaw(stringOf(*status));
    // A status text that toRaw does not produce makes the whole state unreadable, not just this
    // member.
    if (!subscription.lastDownloadStatus) throw Unreadable{};
  }
  return subscription;
}

AdBlockDomainSettings decodeDomainSettings(const Json& object) {
  if (!object.is_object()) throw Unreadable{};
  AdBlockDomainSettings settings;
  settings.isEnabled = boolMember(object, "isEnabled");
  settings.usesBuiltInRules = boolMember(object, "usesBuiltInRules");
  // An empty array becomes a present but empty set, which means no lists, while a missing or null
  // member leaves the site on the global ones. Repeated ids merge in the set.
  if (const Json* ids = optionalMember(object, "enabledSubscriptionIDs")) {
    if (!ids->is_array()) throw Unreadable{};
    std::set<std::string> set;
    for (const Json& id : *ids) set.insert(stringOf(id));
    settings.enabledSubscriptionIDs = std::move(set);
  }
  return settings;
}

// The parse result is used unchecked, so url must be a literal that parses. The entry starts
// switched off with a rule count of 0, from the struct's defaults.
AdBlockSubscription builtIn(const char* id, const char* name, const char* url) {
  AdBlockSubscription subscription;
  subscription.id = id;
  subscription.name = name;
  subscription.url = *foundation::URL::parse(url);
  subscription.isBuiltIn = true;
  return subscription;
}

} // namespace

// Must stay the inverse of adBlockDownloadStatusFromRaw: a status added here alone would be saved
// and then refused on reading.
std::string_view toRaw(AdBlockSubscriptionDownloadStatus status) {
  switch (status) {
  case AdBlockSubscriptionDownloadStatus::cancelled: return "cancelled";
  }
  return "cancelled";
}

std::optional<AdBlockSubscriptionDownloadStatus> adBlockDownloadStatusFromRaw(std::string_view raw) {
  if (raw == "cancelled") return AdBlockSubscriptionDownloadStatus::cancelled;
  return std::nullopt;
}

// Built once, on the first call, and copied into every new AdBlockState. The ids are the keys by
// which load finds which built-in lists a stored state lacks, so renaming one would keep the old
// entry and append a second beside it.
const std::vector<AdBlockSubscription>& AdBlockSubscription::builtIns() {
  static const std::vector<AdBlockSubscription> lists = {
      builtIn("easylist", "EasyList", "https://easylist-downloads.adblockplus.org/easylist.txt"),
      builtIn("easylist-china", "EasyList China", "https://easylist-downloads.adblockplus.org/easylistchina.txt"),
      builtIn("omvik-annoyance", "OMVIK's Annoyance",
              "https://cdn.jsdelivr.net/gh/omvik/omviklist/omvik-annoyance.txt"),
      builtIn("easyprivacy", "EasyList Privacy", "https://easylist-downloads.adblockplus.org/easyprivacy.txt"),
      builtIn("anti-adblock", "EasyList Warning Removal",
              "https://easylist-downloads.adblockplus.org/antiadblockfilters.txt"),
  };
  return lists;
}

std::string AdBlockState::encode() const { return encode(customRules); }

// The ordered JSON type keeps members in the order they are inserted here, so equal states give
// equal text.
std::string AdBlockState::encode(std::string_view withCustomRules) const {
  Json subscriptionsJson = Json::array();
  for (const auto& subscription : subscriptions) {
    Json object = {{"id", subscription.id},
                   {"name", subscription.name},
                   {"url", subscription.url.string()},
                   {"isEnabled", subscription.isEnabled},
                   {"ruleCount", subscription.ruleCount}};
    // Zero is left out and comes back as the field's default of 0.
    if (subscription.filterLineCount > 0) object["filterLineCount"] = subscription.filterLineCount;
    if (subscription.lastUpdatedAt) object["lastUpdatedAt"] = *subscription.lastUpdatedAt;
    if (subscription.lastError) object["lastError"] = *subscription.lastError;
    object["isBuiltIn"] = subscription.isBuiltIn;
    if (subscription.lastDownloadStatus) object["lastDownloadStatus"] = toRaw(*subscription.lastDownloadStatus);
    subscriptionsJson.push_back(std::move(object));
  }
  // Made an object explicitly: with no sites a plain Json value would be written as null, which
  // decode refuses.
  Json domains = Json::object();
  for (const auto& [domain, settings] : domainSettings) {
    Json object = {{"isEnabled", settings.isEnabled}, {"usesBuiltInRules", settings.usesBuiltInRules}};
    if (settings.enabledSubscriptionIDs) {
      // Made an array explicitly, so an empty set is written as [] and not as null. Null would be
      // read back as absent and switch the global lists on for a site that had chosen none.
      Json ids = Json::array();
      for (const auto& id : *settings.enabledSubscriptionIDs) ids.push_back(id);
      object["enabledSubscriptionIDs"] = std::move(ids);
    }
    domains[domain] = std::move(object);
  }
  const Json root = {{"isEnabled", isEnabled},
                     {"usesBuiltInRules", usesBuiltInRules},
                     {"customRules", withCustomRules},
                     {"subscriptions", std::move(subscriptionsJson)},
                     {"domainSettings", std::move(domains)}};
  // The -1 gives text without line breaks or indentation. Invalid UTF-8, for instance in the
  // custom rules, is replaced by U+FFFD; with the library's default handling dump would throw and
  // nothing could be saved.
  return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<AdBlockState> AdBlockState::decode(std::string_view text) {
  try {
    const Json root = Json::parse(text);
    if (!root.is_object()) return std::nullopt;
    AdBlockState state;
    state.isEnabled = boolMember(root, "isEnabled");
    state.usesBuiltInRules = boolMember(root, "usesBuiltInRules");
    state.customRules = stringOf(member(root, "customRules"));
    const Json& subscriptions = member(root, "subscriptions");
    if (!subscriptions.is_array()) return std::nullopt;
    // A new state already holds the built-in lists, so without clearing them each stored built-in
    // list would appear twice.
    state.subscriptions.clear();
    for (const Json& subscription : subscriptions) state.subscriptions.push_back(decodeSubscription(subscription));
    const Json& domains = member(root, "domainSettings");
    if (!domains.is_object()) return std::nullopt;
    for (const auto& [domain, settings] : domains.items())
      state.domainSettings[domain] = decodeDomainSettings(settings);
    return state;
  } catch (const Unreadable&) {
    return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

const AdBlockSubscription* AdBlockState::subscription(std::string_view id) const {
  for (const auto& subscription : subscriptions)
    if (subscription.id == id) return &subscription;
  return nullptr;
}

// The pointer leads into the subscriptions vector, so adding or removing a list can invalidate it.
// The first match wins if an id occurs twice.
AdBlockSubscription* AdBlockState::subscription(std::string_view id) {
  for (auto& subscription : subscriptions)
    if (subscription.id == id) return &subscription;
  return nullptr;
}

std::set<std::string> AdBlockState::globallyEnabledSubscriptionIDs() const {
  std::set<std::string> ids;
  for (const auto& subscription : subscriptions)
    if (subscription.isEnabled) ids.insert(subscription.id);
  return ids;
}
