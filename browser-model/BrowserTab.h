#pragma once
#include <optional>
#include <string>

#include "browser-model/TabPrivacy.h"
#include "foundation/Date.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

namespace ostrel {

struct BrowserTab {
  foundation::UUID id;
  std::string title;
  std::optional<foundation::URL> url; // none while the tab shows the home page
  TabPrivacy privacy = TabPrivacy::standard;
  foundation::Date createdAt;
  foundation::Date lastAccessedAt;

  // A missing lastAccessedAt takes createdAt.
  BrowserTab(foundation::UUID id, std::string title, std::optional<foundation::URL> url, TabPrivacy privacy,
             foundation::Date createdAt, std::optional<foundation::Date> lastAccessedAt);

  // New identifier, no URL, both times from one reading of the clock.
  static BrowserTab fresh(std::string title, TabPrivacy privacy);

  bool isPrivate() const { return privacy == TabPrivacy::privateBrowsing; }

  bool operator==(const BrowserTab&) const = default;
};

} // namespace ostrel
