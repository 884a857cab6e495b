#pragma once
// The panels over the page: it makes the ones the presentation wants from the
// registry, keeps their stacking in the wanted order, brings shown ones up to
// date and retires the ones that go.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/ScopedConnection.h"
#include "window/panels/BrowserPanelRegistry.h"

class BrowserPanelHost {
public:
  // dismissPlaceholder: the Close of a panel that has no row.
  BrowserPanelHost(Gtk::Overlay& overlay, std::function<void(BrowserPanel)> dismissPlaceholder);
  ~BrowserPanelHost();
  BrowserPanelHost(const BrowserPanelHost&) = delete;
  BrowserPanelHost& operator=(const BrowserPanelHost&) = delete;

  BrowserPanelRegistry& registry() { return registry_; }
  bool hasContent(BrowserPanel panel) const { return registry_.hasContent(panel); }

  // Shows exactly these panels, bottom to top.
  void show(const std::vector<BrowserPanel>& wanted);
  // Shown panels follow the models.
  void updateShown();
  void drop(BrowserPanel panel);
  // A shown panel for something no longer pending goes, to be made afresh.
  void dropIfStale(BrowserPanel panel);
  // The panel widget shown for a panel now, if any.
  Gtk::Widget* shownPanel(BrowserPanel panel) const;
  // The shown panel as the view its row makes (the row says its type); null
  // when it is not shown, shows a placeholder or its row makes another view.
  template <typename View>
  View* shown(BrowserPanel panel) const {
    const auto* row = registry_.find(panel);
    auto* widget = shownPanel(panel);
    if (!widget || !row || !row->viewType || *row->viewType != typeid(View) || typeid(*widget) != typeid(View))
      return nullptr;
    return static_cast<View*>(widget);
  }
  // Lets go of every panel at once (the window is going).
  void clear() { panels.clear(); }

private:
  std::unique_ptr<Gtk::Widget> make(BrowserPanel panel);
  // Only the panels that nothing blocking lies over take the keys.
  void keepKeysOnTop();

  Gtk::Overlay& overlay;
  std::function<void(BrowserPanel)> dismissPlaceholder;
  BrowserPanelRegistry registry_;
  std::vector<std::pair<BrowserPanel, std::unique_ptr<Gtk::Widget>>> panels; // bottom to top
  runtime::ScopedConnection languageChanged;
};
