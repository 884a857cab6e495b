// A progress or title change of the selected page with all 50 actions in the
// touch toolbar: the page's progress signal redraws the loading line, and the
// window's update after a title change redraws every slot in place without
// making one anew. The desktop toolbar's update after the same change is
// timed in the same run beside it. Target: under 1 ms for the touch toolbar.
// Run under a display (xvfb-run).
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "chrome/addresstoolbar/AddressToolbar.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "nembra/WebPageModel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 500;

// The step is given its index so that a caller can vary its input from call to call. The untimed
// calls use indexes 0 to 19, and the timed rounds then start again at 0.
double medianMilliseconds(const std::function<void(int)>& step) {
  for (int i = 0; i < 20; ++i) step(i); // warm up
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    step(i);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With 500 sorted times this is index 250, the upper of the two middle values rather than their
  // mean.
  return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const auto home = std::filesystem::temp_directory_path() / "talvo-toolbar-bench";
  std::filesystem::create_directories(home);
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  // NON_UNIQUE keeps a run from handing its activation to another process that holds the same
  // application id, so each process does its own measuring.
  auto app = Gtk::Application::create("org.talvobrowser.ToolbarUpdateBench", Gio::Application::Flags::NON_UNIQUE);
  app->signal_activate().connect([&] {
    sorvane::WebsiteDataStorePolicy policy;
    // Declared ahead of the toolbars, so it is destroyed after them when the handler returns.
    nembra::WebPageModel page(sorvane::BrowsingMode::standard(), policy, 100, false, false);
    Gtk::Window window;
    window.set_default_size(1280, 300);
    Gtk::Box column(Gtk::Orientation::VERTICAL);
    AddressToolbar touch;
    DesktopBrowserToolbar desktop;
    column.append(desktop);
    column.append(touch);
    window.set_child(column);
    app->add_window(window);
    window.present();

    AddressToolbarValues values;
    for (const auto action : allTalvoToolbarActions())
      if (action != TalvoToolbarAction::savePage) values.actions.push_back(action);
    values.addressText = "https://example.com/articles/1";
    AddressToolbarHost actions;
    // The handlers are empty: the two groups give the toolbar a few commands to look up, and
    // activating one does nothing here.
    auto windowCommands = Gio::SimpleActionGroup::create();
    for (const auto command : {BrowserWindowCommand::showTabs, BrowserWindowCommand::showSettings})
      windowCommands->add_action(std::string(browserWindowCommands.name(command)), [] {});
    auto tabCommands = Gio::SimpleActionGroup::create();
    for (const auto command : {SelectedTabCommand::goBack, SelectedTabCommand::reload})
      tabCommands->add_action(std::string(selectedTabCommands.name(command)), [] {});
    actions.commands.window = runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(windowCommands->gobj()));
    actions.commands.tab = runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(tabCommands->gobj()));
    // This first update, like the desktop one below, fills the toolbar before any timing starts,
    // so the timed calls measure changes to a toolbar that already has its page and actions.
    touch.update(&page, values, actions);
    DesktopBrowserToolbarValues desktopValues;
    desktopValues.addressText = values.addressText;
    desktop.update(&page, desktopValues);
    // Runs whatever the main loop has ready and stops when nothing is left; FALSE keeps the
    // iteration from blocking. Work left over from presenting the window is thus kept out of the
    // timings.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }

    // Only the signal is sent. The step does not run the main loop itself, so painting a later
    // frame is not part of the figure.
    const double progress = medianMilliseconds([&](int) { page.events().progressChanged.emit(); });
    const double touchUpdate = medianMilliseconds([&](int i) {
      // The count runs from 0 to 11 and wraps, so two calls in a row never pass the same value:
      // call 11 passes 11 and call 12 passes 0.
      values.tabCount = i % 12;
      touch.update(&page, values, actions);
    });
    const double desktopUpdate = medianMilliseconds([&](int i) {
      desktopValues.tabCount = i % 12;
      desktop.update(&page, desktopValues);
    });
    std::printf("touch toolbar, %zu actions, progress change: %.3f ms (median of %d)\n", values.actions.size(),
                progress, rounds);
    std::printf("touch toolbar, %zu actions, update after a title change: %.3f ms; slots made %d time(s)\n",
                values.actions.size(), touchUpdate, touch.slotBuilds());
    std::printf("desktop toolbar, same update: %.3f ms; ratio touch/desktop %.2f\n", desktopUpdate,
                desktopUpdate > 0 ? touchUpdate / desktopUpdate : 0.0);
    // The toolbars are given a null page while the page and the action groups still exist, and the
    // window drops the column before these locals are destroyed. Keep this ahead of the end of the
    // handler, where the widgets go out of scope.
    touch.update(nullptr, {}, {});
    desktop.update(nullptr, {});
    window.unset_child();
    app->quit();
  });
  return app->run(argc, argv);
}
