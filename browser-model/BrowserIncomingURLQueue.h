#pragma once
// URLs handed to a window from outside, kept in arrival order until the window is ready.
#include <deque>
#include <optional>

#include "foundation/URL.h"

namespace ostrel {

class BrowserIncomingURLQueue {
public:
  BrowserIncomingURLQueue() = default;

  // Kept as given: no check, no removal of duplicates.
  void append(foundation::URL url);
  // The oldest URL, removed; nothing while not ready or when empty.
  std::optional<foundation::URL> takeNext(bool isReady);

  bool operator==(const BrowserIncomingURLQueue&) const = default;

private:
  std::deque<foundation::URL> urls_;
};

struct BrowserIncomingWebURL {
  // The URL itself when it is absolute (no base), its scheme is http or https
  // in any letter case and its host is not empty; otherwise nullopt.
  static std::optional<foundation::URL> validated(const foundation::URL& url);
};

} // namespace ostrel
