#pragma once
// The sponsored entries of the home grid. No service address is configured in
// this build, so every answer is empty and nothing is requested.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Date.h"

struct HomeSponsoredShortcut {
  std::string name;
  std::string url;

  bool operator==(const HomeSponsoredShortcut&) const = default;
};

class HomeSponsoredShortcutStore {
public:
  static constexpr std::size_t maximumShortcuts = 2;

  static HomeSponsoredShortcutStore& shared();

  using Completion = std::function<void(std::vector<HomeSponsoredShortcut>)>;
  // At most two entries in display order; never fails. The completion runs on the main thread.
  void shortcuts(const std::string& language, const std::string& acceptLanguage, const std::set<std::string>& excluding,
                 foundation::Date now, Completion completion);
};
