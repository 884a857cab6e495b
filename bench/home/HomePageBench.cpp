// A new tab's home page, from nothing to its first painted frame, with 2,000
// history entries and 24 of the user's shortcuts (target: under 50 ms),
// against a web view showing a blank loopback page in the same run; and the
// page laid out again at another width (target: under 5 ms). Icons are not
// fetched: they come 350 ms later by design. Run under a display (xvfb-run).
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchsupport/FrameTiming.h"
#include "home/HomeShortcutStorage.h"
#include "home/TalvoHomeView.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

using benchsupport::Clock;
using benchsupport::median;
using benchsupport::toNextFrame;
constexpr int historySize = 2000;
constexpr int customCount = 24;
constexpr int rounds = 30;
constexpr int relayoutRounds = 300;

} // namespace

int main() {
  testsupport::TempTalvoHome home;
  gtk_init();
  // Without a Gtk::Application object, gtkmm's type wrappers must be set up by hand before the
  // first gtkmm widget is made.
  Gtk::init_gtkmm_internals();

  std::vector<ostrel::BrowserHistoryEntry> history;
  const auto now = foundation::Date::now();
  const auto today = ostrel::BrowserHistoryEntry::localDay(now, foundation::Calendar::current());
  // The entries spread over 400 sites with five pages each, at ten-minute steps back from now,
  // about 14 days in all. Entry 85, for example, is on site85 with 1 + 85 % 9 = 5 visits, and its
  // daily map holds 1 + 85 % 3 = 2 visits for the day 85 % 80 = 5 days before today.
  for (int i = 0; i < historySize; ++i) {
    history.emplace_back(
        foundation::UUID::random(), "Page " + std::to_string(i),
        foundation::URL::parse("https://site" + std::to_string(i % 400) + ".test/p/" + std::to_string(i)).value(),
        1 + i % 9, foundation::Date(now.timeIntervalSince1970() - i * 600.0),
        std::map<std::int64_t, std::int64_t>{{today - i % 80, 1 + i % 3}});
  }
  std::vector<HomeShortcut> custom;
  for (int i = 0; i < customCount; ++i)
    custom.push_back({"Mine " + std::to_string(i), "https://mine" + std::to_string(i) + ".test/", 0x5B74DE, true});
  // The views below are handed only the history and the icon services, so the shortcuts have to be
  // in the defaults before the first view is built.
  runtime::UserDefaults::standard().setString(HomeShortcutStorage::customShortcutsKey,
                                              HomeShortcutStorage::encodeShortcuts(custom).value());

  Gtk::Window window;
  window.set_default_size(1100, 800);
  // The window is shown and given its size first, so that opening it isn't counted in the first
  // round.
  window.present();
  testsupport::spinUntil([&] { return window.get_width() > 0; });

  // Neither service ever calls its completion, and wait returns an empty handle, so no icon work
  // lands in the timings.
  const HomeShortcutIcon::Services noIcons{
      .favicon = [](const foundation::URL&, HomeFaviconStore::IconCompletion) {},
      .wait = [](std::chrono::milliseconds, std::function<void()>) { return runtime::SourceHandle(); }};
  std::vector<double> homeTimes;
  // The window's one answer: the visited pages.
  struct Visited : TalvoHomeViewOwner {
    // This is a reference, not a copy: the history vector must outlive every view that asks for it
    // and must not change meanwhile.
    const std::vector<ostrel::BrowserHistoryEntry>& visits;
    explicit Visited(const std::vector<ostrel::BrowserHistoryEntry>& visits) : visits(visits) {}
    const std::vector<ostrel::BrowserHistoryEntry>& history() override { return visits; }
  } visited(history);
  std::unique_ptr<TalvoHomeView> view;
  for (int i = 0; i < rounds; ++i) {
    // The old view is detached from the window before it is destroyed, and both happen outside the
    // timed part. In the first round there is no view yet and both do nothing.
    window.unset_child();
    view.reset();
    homeTimes.push_back(toNextFrame(window,
                                    [&] {
                                      // Building the view is part of the measured work, since the
                                      // time is meant to run from nothing to a painted page. A
                                      // width above zero then shows that the view has been laid
                                      // out.
                                      view = std::make_unique<TalvoHomeView>(
                                          visited, TalvoHomeViewInputs{.iconServices = noIcons});
                                      window.set_child(*view);
                                    },
                                    {.ready = [&] { return view->get_width() > 0; }}));
  }

  testsupport::LoopbackServer server;
  server.handle("/blank", testsupport::LoopbackResponse::html("<html><body></body></html>"));
  std::vector<double> pageTimes;
  for (int i = 0; i < rounds; ++i) {
    window.unset_child();
    view.reset();
    GtkWidget* web = nullptr;
    bool loaded = false;
    pageTimes.push_back(toNextFrame(
        window,
        [&] {
          // A new widget starts with a floating reference, which the window takes over when it
          // becomes the child, so nothing here has to unref it.
          web = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, nullptr));
          g_signal_connect(web, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                             if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                           }),
                           &loaded);
          gtk_window_set_child(GTK_WINDOW(window.gobj()), web);
          webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web), server.url("/blank").c_str());
        },
        {.ready = [&] { return loaded; }}));
    // The web view leaves the window within its own round, because its signal handler holds the
    // address of this round's loaded flag.
    gtk_window_set_child(GTK_WINDOW(window.gobj()), nullptr);
  }

  // One view serves all the relayout rounds, and its first layout is awaited here so that it stays
  // out of those timings.
  view = std::make_unique<TalvoHomeView>(visited, TalvoHomeViewInputs{.iconServices = noIcons});
  window.set_child(*view);
  testsupport::spinUntil([&] { return view->get_width() > 0; });
  std::vector<double> relayout;
  for (int i = 0; i < relayoutRounds; ++i) {
    // Widths run from 640 to 1339. Since 37 and 700 share no factor, all 300 rounds get different
    // widths: round 10 gives 1010, and round 20 wraps around to 680.
    const int width = 640 + (i * 37) % 700; // widths on both sides of 700 and 1050
    // Nothing measured before may be reused, as after a real resize of the window.
    view->queue_resize();
    const auto start = Clock::now();
    int minimum = 0, natural = 0, b1 = -1, b2 = -1;
    // GTK wants a widget measured before it is allocated. The height found for this width is then
    // used for the allocation, but never less than the window's 800. Only layout is timed here,
    // not painting.
    view->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, b1, b2);
    view->size_allocate(Gtk::Allocation(0, 0, width, std::max(natural, 800)), -1);
    relayout.push_back(benchsupport::milliseconds(Clock::now() - start));
  }
  window.unset_child();
  view.reset();

  // The median keeps a few slow rounds, such as the first with cold caches, from shifting the
  // result.
  const double homeMedian = median(homeTimes);
  const double pageMedian = median(pageTimes);
  std::printf("new tab to home page painted (2000 history, 24 shortcuts): median %.2f ms (target < 50 ms)\n",
              homeMedian);
  std::printf("peer: web view with a blank loopback page painted: median %.2f ms; ratio %.2f\n", pageMedian,
              homeMedian / pageMedian);
  std::printf("relayout on a width change: median %.3f ms (target < 5 ms)\n", median(relayout));
  return 0;
}
