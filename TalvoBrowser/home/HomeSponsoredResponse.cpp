// The service's answer: {"ads": [{"name", "url"}...], "replace", "cache_ttl"}.
// A body that breaks the format fails as a whole; a single advertisement
// without a usable address is passed over.
#include <nlohmann/json.hpp>

#include <set>

#include "browser-model/UnicodeText.h"
#include "home/HomeSponsoredShortcutPolicy.h"

namespace {

using nlohmann::json;

struct Advertisement {
  std::optional<std::string> name;
  std::optional<std::string> url;
};

// Missing and null count as absent; another type than a string breaks the body.
bool readOptionalString(const json& object, const char* key, std::optional<std::string>& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

} // namespace

std::optional<HomeSponsoredShortcutPolicy::Candidates> HomeSponsoredShortcutPolicy::candidates(std::string_view body) {
  const json root = json::parse(body, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto ads = root.find("ads");
  if (ads == root.end() || !ads->is_array()) return std::nullopt;
  std::vector<Advertisement> advertisements;
  for (const auto& element : *ads) {
    if (!element.is_object()) return std::nullopt;
    Advertisement ad;
    if (!readOptionalString(element, "name", ad.name) || !readOptionalString(element, "url", ad.url))
      return std::nullopt;
    advertisements.push_back(std::move(ad));
  }

  Candidates result;
  if (const auto replace = root.find("replace"); replace != root.end() && replace->is_boolean())
    result.replace = replace->get<bool>();
  if (const auto ttl = root.find("cache_ttl"); ttl != root.end() && ttl->is_number())
    result.cacheTTL = ttl->get<double>();

  std::set<std::string> taken;
  for (const auto& ad : advertisements) {
    if (result.candidates.size() == maximumEntries) break;
    if (!ad.url) continue;
    const std::string url(ostrel::text::trimmingWhiteSpace(*ad.url));
    auto key = addressKey(url);
    if (!key || !taken.insert(std::move(*key)).second) continue;
    result.candidates.push_back({ad.name.value_or(""), url});
  }
  return result;
}
