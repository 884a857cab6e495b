#include "home/HomeSponsoredShortcutStore.h"

HomeSponsoredShortcutStore& HomeSponsoredShortcutStore::shared() {
  static HomeSponsoredShortcutStore store;
  return store;
}

void HomeSponsoredShortcutStore::shortcuts(const std::string&, const std::string&, const std::set<std::string>&,
                                           foundation::Date, Completion completion) {
  if (completion) completion({});
}
