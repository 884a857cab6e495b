#pragma once
// Window controls asked for by a page address: its query items named
// "talvobrowser1…", in address order.
#include <string>
#include <utility>
#include <vector>

#include "foundation/UUID.h"

struct URLControlRequest {
  foundation::UUID id; // new per request, so equal controls still differ
  std::vector<std::pair<std::string, std::string>> controls;
  bool operator==(const URLControlRequest&) const = default;
};
