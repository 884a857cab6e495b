#include "window/panels/BrowserPanelHost.h"

#include "window/BrowserPanelPlaceholder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A panel view that says which request it was made for and how often it was brought up to date.
struct CountingPanel : Gtk::Box {
  CountingPanel(std::string name, int request) : request(request) { set_name(name); }
  int request;
  int updates = 0;
};

// The names of the overlay's panels, bottom to top (the overlay's own child first).
std::vector<std::string> stacking(Gtk::Overlay& overlay) {
  std::vector<std::string> names;
  for (auto* child = overlay.get_first_child(); child; child = child->get_next_sibling())
    if (child != overlay.get_child()) names.push_back(child->get_name());
  return names;
}

struct HostFixture {
  Gtk::Overlay overlay;
  Gtk::Box page;
  std::vector<BrowserPanel> placeholderDismissed;
  BrowserPanelHost host{overlay, [this](BrowserPanel panel) { placeholderDismissed.push_back(panel); }};
  int pendingRequest = 1;
  bool menuHasContent = true;

  HostFixture() {
    overlay.set_child(page);
    host.registry().add<CountingPanel>(BrowserPanel::tabs, {
        .make = [] { return std::make_unique<CountingPanel>("tabs", 0); },
        .update = [](CountingPanel& panel) { ++panel.updates; },
    });
    host.registry().add<CountingPanel>(BrowserPanel::moreMenu, {
        .make = [this]() -> std::unique_ptr<CountingPanel> {
          if (!menuHasContent) return nullptr;
          return std::make_unique<CountingPanel>("menu", 0);
        },
    });
    host.registry().add<CountingPanel>(BrowserPanel::httpAuthentication, {
        .make = [this] { return std::make_unique<CountingPanel>("sheet", pendingRequest); },
        .isCurrent = [this](const CountingPanel& panel) { return panel.request == pendingRequest; },
    });
  }

  CountingPanel* shown(BrowserPanel panel) { return static_cast<CountingPanel*>(host.shownPanel(panel)); }
};

} // namespace

TEST(PanelHost, StacksInTheWantedOrderAndKeepsPanelsItStillShows) {
  HostFixture f;
  f.host.show({BrowserPanel::tabs, BrowserPanel::moreMenu});
  EXPECT_EQ(stacking(f.overlay), (std::vector<std::string>{"tabs", "menu"}));
  auto* tabs = f.shown(BrowserPanel::tabs);

  f.host.show({BrowserPanel::tabs});
  EXPECT_EQ(stacking(f.overlay), (std::vector<std::string>{"tabs"}));
  EXPECT_EQ(f.host.shownPanel(BrowserPanel::moreMenu), nullptr);
  EXPECT_EQ(f.shown(BrowserPanel::tabs), tabs);

  // A new panel under one still shown: the same widget stays, restacked above it.
  f.host.show({BrowserPanel::httpAuthentication, BrowserPanel::tabs});
  EXPECT_EQ(stacking(f.overlay), (std::vector<std::string>{"sheet", "tabs"}));
  EXPECT_EQ(f.shown(BrowserPanel::tabs), tabs);
}

TEST(PanelHost, RowsDecideContentUpdatesAndStaleness) {
  HostFixture f;
  EXPECT_TRUE(f.host.hasContent(BrowserPanel::tabs));
  EXPECT_FALSE(f.host.hasContent(BrowserPanel::siteControls));

  // A registered panel with nothing to show now shows nothing, not a placeholder.
  f.menuHasContent = false;
  f.host.show({BrowserPanel::tabs, BrowserPanel::moreMenu, BrowserPanel::httpAuthentication});
  EXPECT_EQ(f.host.shownPanel(BrowserPanel::moreMenu), nullptr);

  f.host.updateShown();
  f.host.updateShown();
  EXPECT_EQ(f.shown(BrowserPanel::tabs)->updates, 2);

  // The sheet for the pending request stays; one for an older request is made afresh.
  auto* sheet = f.shown(BrowserPanel::httpAuthentication);
  f.host.dropIfStale(BrowserPanel::httpAuthentication);
  EXPECT_EQ(f.shown(BrowserPanel::httpAuthentication), sheet);
  f.pendingRequest = 2;
  f.host.dropIfStale(BrowserPanel::httpAuthentication);
  EXPECT_EQ(f.host.shownPanel(BrowserPanel::httpAuthentication), nullptr);
  f.host.show({BrowserPanel::tabs, BrowserPanel::httpAuthentication});
  ASSERT_NE(f.shown(BrowserPanel::httpAuthentication), nullptr);
  EXPECT_EQ(f.shown(BrowserPanel::httpAuthentication)->request, 2);
}

// The window's own suite clicks the placeholder in a shown window; here only the host's wiring.
TEST(PanelHost, UnregisteredPanelsShowThePlaceholderWhoseCloseAsksToDismiss) {
  HostFixture f;
  f.host.show({BrowserPanel::siteControls});
  auto* placeholder = dynamic_cast<BrowserPanelPlaceholder*>(f.host.shownPanel(BrowserPanel::siteControls));
  ASSERT_NE(placeholder, nullptr);
  g_signal_emit_by_name(placeholder->closeButton().gobj(), "clicked");
  EXPECT_EQ(f.placeholderDismissed, std::vector<BrowserPanel>{BrowserPanel::siteControls});
}

TEST(PanelHost, GivesAShownPanelAsTheViewItsRowMakesAndNothingElse) {
  HostFixture f;
  f.host.show({BrowserPanel::tabs, BrowserPanel::feedback});
  ASSERT_NE(f.host.shown<CountingPanel>(BrowserPanel::tabs), nullptr);
  EXPECT_EQ(f.host.shown<CountingPanel>(BrowserPanel::tabs)->get_name(), "tabs");
  // Another type than the row's, a panel without a row (its placeholder) and one not shown give none.
  EXPECT_EQ(f.host.shown<Gtk::Box>(BrowserPanel::tabs), nullptr);
  EXPECT_EQ(f.host.shown<BrowserPanelPlaceholder>(BrowserPanel::feedback), nullptr);
  EXPECT_NE(f.host.shownPanel(BrowserPanel::feedback), nullptr);
  EXPECT_EQ(f.host.shown<CountingPanel>(BrowserPanel::moreMenu), nullptr);
}
