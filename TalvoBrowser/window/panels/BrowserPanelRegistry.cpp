/*
 * Keeps at most one row per panel in a vector searched from the front; a pointer from find is good
 * only until the next add.
 */
#include "window/panels/BrowserPanelRegistry.h"

#include <algorithm>

void BrowserPanelRegistry::add(BrowserPanelRow row) {
  std::erase_if(rows, [&](const BrowserPanelRow& existing) { return existing.panel == row.panel; });
  rows.push_back(std::move(row));
}

const BrowserPanelRow* BrowserPanelRegistry::find(BrowserPanel panel) const {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const BrowserPanelRow& row) { return row.panel == panel; });
  return it == rows.end() ? nullptr : &*it;
}
