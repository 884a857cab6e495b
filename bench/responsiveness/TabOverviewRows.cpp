/*
 * Builds a browser window holding 200 tabs and times two actions in it: opening the tab overview,
 * and picking a tab there. Each run makes its own window, restores the tabs from an encoded
 * session and loads two of their pages before any clock starts. Only the command or the button
 * click, up to the painted frame that shows its result, falls inside the timing. The overview's
 * rows are found by widget name, so those names must match the ones the browser's views set.
 */
#include "TabOverviewRows.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chrome/commands/BrowserWindowCommand.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "runtime/UserDefaults.h"
#include "window/BrowserRootView.h"
#include "window/SceneSnapshotKeeper.h"

namespace responsiveness {

namespace {

constexpr int tabCount = 200;

// A later run writes the same file names again, so the folder holds one page per index. The
// temporary stream closes at the end of its statement, so the page is complete before its URL is
// handed out.
foundation::URL writePage(const std::filesystem::path& folder, int index) {
  const auto path = folder / fmt::format("tab-{}.html", index);
  std::ofstream(path) << "<title>Page " << index << " of the many tabs</title><h1>Page " << index << "</h1>";
  return *foundation::URL::parse("file://" + path.string());
}

// A browser window of 200 tabs, the first selected and shown; the picked tab
// has had its page too, as every tab of a window used for a while has.
struct ManyTabsWindow {
  // The queue and signal are declared before `root`, so they are destroyed after the view that was
  // given them.
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  Stage stage;
  std::unique_ptr<BrowserRootView> root;
  foundation::UUID first;
  foundation::UUID picked;

  explicit ManyTabsWindow(const std::filesystem::path& folder) {
    static int run = 0;
    // The stored session is dropped and the scene gets a new number, so a run does not start from
    // the tabs of the one before.
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    const auto scene = fmt::format("responsiveness-tabs-{}", ++run);
    g_object_set_data_full(G_OBJECT(stage.window.gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    stage.window.set_child(*root);
    benchsupport::spinUntil([&] { return root->sceneSnapshots().hasRestoredScene(); });
    // Older tabs were used longer ago: the list runs from the first tab down.
    const auto now = foundation::Date::now();
    std::vector<ostrel::BrowserTab> tabs;
    for (int i = 0; i < tabCount; ++i) {
      // Tab 0 was used now, tab 1 a minute ago and tab 199 11,940 seconds ago.
      const auto used = now.addingTimeInterval(-60.0 * i);
      tabs.emplace_back(foundation::UUID::random(), fmt::format("Page {} of the many tabs", i), writePage(folder, i),
                        ostrel::TabPrivacy::standard, used, used);
    }
    first = tabs[0].id;
    picked = tabs[1].id;
    auto& workspaceTabs = root->workspace().tabs();
    // The session starts on `picked` so that its page loads; selecting `first` afterwards leaves
    // both pages loaded.
    workspaceTabs.restoreSessionSnapshot(
        ledrum::BrowserSessionSnapshotCodec::encode(ostrel::BrowserSession::restored(tabs, picked)).value());
    const auto shown = [&](const foundation::UUID& id) {
      // `id` is captured by value because the returned check outlives this call's argument.
      return [&workspaceTabs, id] {
        return workspaceTabs.session().selectedTabID() == id && workspaceTabs.selectedPage() &&
               !workspaceTabs.selectedPage()->isLoading();
      };
    };
    stage.waitUntilPainted(shown(picked));
    root->tabs().selectTab(first);
    stage.waitUntilPainted(shown(first));
  }
  ~ManyTabsWindow() {
    stage.window.unset_child();
    root.reset();
  }

  void openOverview() { root->commands().activate(BrowserWindowCommand::showTabs); }
  // As a person looks before acting: what the last step started (the shown page's first frames) has settled.
  static void settle() { benchsupport::spinUntil([] { return false; }, Clock::now() + std::chrono::milliseconds(500)); }
  // A tab's row, once it is shown.
  GtkWidget* row(const foundation::UUID& id) {
    return findNamed(GTK_WIDGET(stage.window.gobj()), "tabs.desktop.browser-" + id.uuidString());
  }
  bool overviewShowsRows() { return row(first) != nullptr; }
};

Row openOverview(const std::filesystem::path& folder) {
  ManyTabsWindow window(folder);
  window.settle();
  return timeAction(
      "tab overview, 200 tabs, opening", firstRowsBarMs, window.stage, [&] { window.openOverview(); },
      [&] { return window.overviewShowsRows(); });
}

Row pickTab(const std::filesystem::path& folder) {
  ManyTabsWindow window(folder);
  window.openOverview();
  window.stage.waitUntilPainted([&] { return window.overviewShowsRows(); });
  window.settle();
  auto* row = window.row(window.picked);
  // 1e9 is over both the gap bar and the result bar, so a missing row counts as not met.
  if (!row) return {"tab overview, 200 tabs, picking a tab (row MISSING)", 1e9, 1e9, firstRowsBarMs};
  auto* select = findNamed(row, "tabs.select");
  auto& tabs = window.root->workspace().tabs();
  return timeAction(
      "tab overview, 200 tabs, picking a tab", firstRowsBarMs, window.stage,
      [&] { g_signal_emit_by_name(select, "clicked"); },
      [&] {
        // Both must hold: the overview is no longer mapped, and the selection has moved from
        // `first` to `picked`.
        return !findNamed(GTK_WIDGET(window.stage.window.gobj()), "tabs.desktop.overview") &&
               tabs.session().selectedTabID() == window.picked;
      });
}

} // namespace

std::vector<Action> tabOverviewActions(const std::filesystem::path& folder) {
  // Each action keeps its own copy of the path, since it runs after this function has returned.
  return {
      {"tabs-open", [folder] { return openOverview(folder); }},
      {"tabs-pick", [folder] { return pickTab(folder); }},
  };
}

} // namespace responsiveness
