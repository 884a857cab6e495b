#pragma once
// The panels this window can lay over the page, one row each: how the panel
// is made, how a shown one follows the models, and whether a shown one still
// belongs to what is pending. A panel without a row shows a placeholder and
// its commands stay off. Where it stacks and what it does to the page is its
// line in BrowserPanel.h.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "window/BrowserPresentationState.h"

struct BrowserPanelRow {
  BrowserPanel panel;
  // Null when there is nothing to show now (no page, no request, no document).
  std::function<std::unique_ptr<Gtk::Widget>()> make;
  // Empty: the panel keeps what it was made with.
  std::function<void(Gtk::Widget&)> update;
  // Empty: always current. A stale panel is dropped and made again.
  std::function<bool(Gtk::Widget&)> isCurrent;
  // The type of the view make returns, when the row was written against it.
  const std::type_info* viewType = nullptr;
};

// A row written against the panel's own view type.
template <typename View>
struct BrowserPanelRowOf {
  std::function<std::unique_ptr<View>()> make;
  std::function<void(View&)> update = {};
  std::function<bool(const View&)> isCurrent = {};
};

template <typename View>
BrowserPanelRow browserPanelRow(BrowserPanel panel, BrowserPanelRowOf<View> typed) {
  // A row's widget is always the one its own make returned.
  BrowserPanelRow row{panel,
                      [make = std::move(typed.make)]() -> std::unique_ptr<Gtk::Widget> { return make(); },
                      {},
                      {},
                      &typeid(View)};
  if (typed.update)
    row.update = [update = std::move(typed.update)](Gtk::Widget& widget) { update(static_cast<View&>(widget)); };
  if (typed.isCurrent)
    row.isCurrent = [isCurrent = std::move(typed.isCurrent)](Gtk::Widget& widget) {
      return isCurrent(static_cast<const View&>(widget));
    };
  return row;
}

class BrowserPanelRegistry {
public:
  void add(BrowserPanelRow row);
  template <typename View>
  void add(BrowserPanel panel, BrowserPanelRowOf<View> row) {
    add(browserPanelRow(panel, std::move(row)));
  }

  const BrowserPanelRow* find(BrowserPanel panel) const;
  // Registered panels have a real view here.
  bool hasContent(BrowserPanel panel) const { return find(panel) != nullptr; }

private:
  std::vector<BrowserPanelRow> rows;
};
