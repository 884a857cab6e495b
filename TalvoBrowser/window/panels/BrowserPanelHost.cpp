#include "window/panels/BrowserPanelHost.h"

#include <algorithm>

#include "language/AppLanguage.h"
#include "window/BrowserPanelPlaceholder.h"
#include "window/OverlayRetirement.h"

BrowserPanelHost::BrowserPanelHost(Gtk::Overlay& overlay, std::function<void(BrowserPanel)> dismissPlaceholder)
    : overlay(overlay), dismissPlaceholder(std::move(dismissPlaceholder)) {
  languageChanged = AppLanguage::signalChanged().connect([this] {
    // The views follow the language themselves; the values some are given carry texts looked up for them.
    updateShown();
  });
}

BrowserPanelHost::~BrowserPanelHost() = default;

std::unique_ptr<Gtk::Widget> BrowserPanelHost::make(BrowserPanel panel) {
  if (const auto* row = registry_.find(panel)) return row->make();
  return std::make_unique<BrowserPanelPlaceholder>([this, panel] { dismissPlaceholder(panel); });
}

Gtk::Widget* BrowserPanelHost::shownPanel(BrowserPanel panel) const {
  for (const auto& [shown, widget] : panels)
    if (shown == panel) return widget.get();
  return nullptr;
}

void BrowserPanelHost::drop(BrowserPanel panel) {
  const auto it = std::find_if(panels.begin(), panels.end(), [&](const auto& entry) { return entry.first == panel; });
  if (it == panels.end()) return;
  auto widget = std::move(it->second);
  panels.erase(it);
  retireOverlay(overlay, std::move(widget));
  keepKeysOnTop();
}

void BrowserPanelHost::dropIfStale(BrowserPanel panel) {
  const auto* row = registry_.find(panel);
  auto* widget = shownPanel(panel);
  if (row && widget && row->isCurrent && !row->isCurrent(*widget)) drop(panel);
}

void BrowserPanelHost::updateShown() {
  for (const auto& [panel, widget] : panels) {
    const auto* row = registry_.find(panel);
    if (row && row->update && widget) row->update(*widget);
  }
}

void BrowserPanelHost::show(const std::vector<BrowserPanel>& wanted) {
  std::vector<std::pair<BrowserPanel, std::unique_ptr<Gtk::Widget>>> next;
  bool appendOnly = true;
  std::size_t kept = 0;
  for (const auto panel : wanted) {
    auto it = std::find_if(panels.begin(), panels.end(), [&](const auto& entry) { return entry.first == panel; });
    if (it != panels.end() && it->second) {
      // A kept panel must keep its place among the kept ones.
      if (next.size() != kept) appendOnly = false;
      next.emplace_back(panel, std::move(it->second));
      ++kept;
    } else {
      next.emplace_back(panel, nullptr);
    }
  }
  for (auto& [panel, widget] : panels) retireOverlay(overlay, std::move(widget));
  panels.clear();
  if (!appendOnly) {
    // Overlays stack in the order they were added: start again from the bottom.
    for (auto& [panel, widget] : next)
      if (widget) overlay.remove_overlay(*widget);
  }
  for (auto& [panel, widget] : next) {
    if (!widget) {
      widget = make(panel);
      if (widget) overlay.add_overlay(*widget);
    } else if (!appendOnly) {
      overlay.add_overlay(*widget);
    }
  }
  std::erase_if(next, [](const auto& entry) { return !entry.second; });
  panels = std::move(next);
  keepKeysOnTop();
}

void BrowserPanelHost::keepKeysOnTop() {
  // Tab walks the window's widgets in order and would go on from the top panel into
  // one beneath it (a book under Settings), where the keys are out of sight.
  bool covered = false;
  for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
    it->second->set_can_focus(!covered);
    if (blocksPage(it->first) != BrowserPanelBlocking::none) covered = true;
  }
}
