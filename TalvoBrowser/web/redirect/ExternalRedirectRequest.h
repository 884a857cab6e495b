#pragma once
// One attempt of a page to open another application, waiting for the user.
#include <cstdint>
#include <string>

#include "foundation/URL.h"
#include "foundation/UUID.h"

struct ExternalRedirectRequest {
  foundation::UUID id;      // new for every request; the prompt's answers are matched by it
  std::string sourceDomain; // the site key the attempt is counted under
  foundation::URL targetURL;
  std::int64_t attemptCount = 0; // the site's attempts including this one
  bool isPrivate = false;

  bool operator==(const ExternalRedirectRequest&) const = default;
};
