/*
 * Times address bar swipes between tabs in a real browser window: a hundred hurried ones, one into
 * a tab that is still loading, and one whose target tab closes midway. Each row builds its own
 * window with three tabs, then plays drag signals on the address capsule from main loop timers, so
 * the browser keeps working between finger reports. A row ends when its input has been played and
 * toolbar, page area and swipe tracker have all come to rest. Windows and pages are prepared
 * before timing begins.
 */
#include "AddressSwipeRows.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <fstream>
#include <memory>
#include <string>

#include "chrome/addresstoolbar/AddressCapsule.h"
#include "runtime/MainLoop.h"
#include "runtime/UserDefaults.h"
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

namespace responsiveness {

namespace {

constexpr int narrowWidth = 500;
constexpr int rushedSwipeCount = 100;
constexpr auto rushedSwipeInterval = std::chrono::milliseconds(10); // 100 in a second
constexpr auto settleTime = std::chrono::seconds(1);
constexpr auto fingerStepInterval = std::chrono::milliseconds(8); // a touch screen's report rate

// Takes connections and never answers them: a page from here keeps loading.
class SilentServer {
public:
  // Port 0 asks the system for a free port, read back below for url(). Listening without accepting
  // is enough: the system completes the connection itself, so the browser connects and then waits
  // for a reply.
  SilentServer() {
    socket = Gio::Socket::create(Gio::SocketFamily::IPV4, Gio::Socket::Type::STREAM, Gio::Socket::Protocol::TCP);
    socket->bind(Gio::InetSocketAddress::create(Gio::InetAddress::create_loopback(Gio::SocketFamily::IPV4), 0), true);
    socket->listen();
    port = std::dynamic_pointer_cast<Gio::InetSocketAddress>(socket->get_local_address())->get_port();
  }
  std::string url() const { return fmt::format("http://127.0.0.1:{}/loading", port); }

private:
  Glib::RefPtr<Gio::Socket> socket;
  int port = 0;
};

// The stream is a temporary, closed at the end of its statement, so the page is fully written
// before its URL is returned.
foundation::URL writePage(const std::filesystem::path& folder, const std::string& name, const std::string& colour) {
  const auto path = folder / (name + ".html");
  std::ofstream(path) << "<title>" << name << "</title><body style='background:" << colour << "'><h1>" << name
                      << "</h1>";
  return *foundation::URL::parse("file://" + path.string());
}

// A narrow browser window with the tabs previous, shown (selected) and next,
// the last still loading.
struct SwipeWindow {
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  SilentServer silent;
  Stage stage;
  std::unique_ptr<BrowserRootView> root;
  foundation::UUID previous, shown, next;

  // Opens the tabs in order, noting each ID while that tab is selected, and returns to the middle
  // one. Each wait must end before the next step, or an ID or load state could belong to another
  // tab.
  explicit SwipeWindow(const std::filesystem::path& folder) {
    static int run = 0;
    // Clears what an earlier row may have left under this key; the numbered scene name likewise
    // keeps the windows apart.
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    const auto scene = fmt::format("responsiveness-swipe-{}", ++run);
    // The window gets its own copy of the name, released with g_free, because the string here is
    // local to the constructor.
    g_object_set_data_full(G_OBJECT(stage.window.gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    stage.window.set_default_size(narrowWidth, 800);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    stage.window.set_child(*root);
    benchsupport::spinUntil([&] { return root->sceneSnapshots().hasRestoredScene(); });
    auto& tabs = root->workspace().tabs();
    auto loaded = [&] { return tabs.selectedPage() && !tabs.selectedPage()->isLoading(); };
    root->address().setAddressText(writePage(folder, "Previous", "#c03030").string());
    root->address().submitAddress();
    stage.waitUntilPainted(loaded);
    previous = tabs.session().selectedTabID();
    root->tabs().openURLInNewTab(writePage(folder, "Shown", "#3050c0"));
    stage.waitUntilPainted(loaded);
    shown = tabs.session().selectedTabID();
    root->tabs().openURLInNewTab(*foundation::URL::parse(silent.url()));
    next = tabs.session().selectedTabID();
    stage.waitUntilPainted([&] { return tabs.selectedPage() && tabs.selectedPage()->isLoading(); });
    root->tabs().selectTab(shown);
    // A capsule without a width has not been laid out yet, so the drags wait for one.
    stage.waitUntilPainted([&] { return capsule().get_width() > 0; });
    // What the pages still do after their load is not the swipe's.
    benchsupport::spinUntil([] { return false; }, Clock::now() + settleTime);
  }
  // The view is taken out of the window before it is destroyed, while the stage still exists;
  // members go only after this body.
  ~SwipeWindow() {
    stage.window.unset_child();
    root.reset();
  }

  AddressCapsule& capsule() {
    return *root->screens().configurableToolbar().addressToolbar().slot(TalvoToolbarAction::address)->capsule();
  }
  // Lifting the finger does not end a swipe, so all three places that hold swipe state must be
  // clear.
  bool isSettled() {
    return !root->screens().configurableToolbar().addressSwipeTarget() && !root->pageArea().swipeStage().neighbour() &&
           capsule().swipe().phase() == AddressSwipeTracker::Phase::idle;
  }
  // Emits the drag gesture's own signals, so no pointer device is needed. The start is a point in
  // the capsule; later values are offsets from it, negative to the left.
  void down() { g_signal_emit_by_name(capsule().dragGestureForTesting().gobj(), "drag-begin", 100.0, 20.0); }
  void moveTo(double dx) { g_signal_emit_by_name(capsule().dragGestureForTesting().gobj(), "drag-update", dx, 0.0); }
  void lift(double dx) { g_signal_emit_by_name(capsule().dragGestureForTesting().gobj(), "drag-end", dx, 0.0); }
};

// A finger that goes to each point in turn, one report per step, and lifts at the last.
class FingerPath {
public:
  // Keeps a reference to the window, which must outlive the path. At least one point is required,
  // as the first tick reads one unconditionally.
  FingerPath(SwipeWindow& window, std::vector<double> points, std::function<void(double)> passing = {})
      : window(window), points(std::move(points)), passing(std::move(passing)) {}
  void start() {
    window.down();
    timer = runtime::runEvery(fingerStepInterval, [this] {
      // The step advances before the check, so the last point lifts the finger instead of moving
      // it, and returning false ends the timer. `passing` runs ahead of the move to the same
      // point.
      const double point = points[step++];
      if (passing) passing(point);
      if (step < points.size()) {
        window.moveTo(point);
        return true;
      }
      window.lift(point);
      return false;
    });
  }
  bool done() const { return step == points.size(); }

private:
  SwipeWindow& window;
  std::vector<double> points;
  std::function<void(double)> passing;
  std::size_t step = 0;
  runtime::SourceHandle timer;
};

// Evenly spaced offsets ending exactly at `to`: -200 in 20 steps gives -10, -20 and so on to -200.
// The start at 0 is left out because down() stands for it.
std::vector<double> straightPath(double to, int steps) {
  std::vector<double> points;
  for (int step = 1; step <= steps; ++step) points.push_back(to * step / steps);
  return points;
}

Row rushedSwipes(const std::filesystem::path& folder) {
  SwipeWindow window(folder);
  int started = 0;
  runtime::SourceHandle feed;
  return timeAction(
      "address swipe, 100 let go within 1 s", std::nullopt, window.stage,
      [&] {
        // Each tick plays a whole swipe, out to 100 and back to 20, without waiting for the
        // previous one to settle. The hundredth tick makes the count 100 and stops the feed, which
        // the end condition also requires.
        feed = runtime::runEvery(rushedSwipeInterval, [&] {
          window.down();
          window.moveTo(100);
          window.moveTo(20);
          window.lift(20);
          return ++started < rushedSwipeCount;
        });
      },
      [&] { return started == rushedSwipeCount && window.isSettled(); });
}

// A leftward drag heads for the next tab. The row ends only when that tab is selected, so a swipe
// that springs back does not count.
Row swipeIntoLoadingTab(const std::filesystem::path& folder) {
  SwipeWindow window(folder);
  FingerPath finger(window, straightPath(-200, 20));
  auto& tabs = window.root->workspace().tabs();
  return timeAction(
      "address swipe into a tab still loading", std::nullopt, window.stage, [&] { finger.start(); },
      [&] { return finger.done() && window.isSettled() && tabs.session().selectedTabID() == window.next; });
}

Row swipeIntoClosingTab(const std::filesystem::path& folder) {
  SwipeWindow window(folder);
  bool closed = false;
  // Points rise by 10, so the tab closes at the tenth report, about 80 ms in, just before the
  // finger moves to 100. The remaining reports arrive with the tab gone; the flag keeps the close
  // to one call.
  FingerPath finger(window, straightPath(200, 20), [&](double point) {
    if (point < 100 || closed) return;
    closed = true;
    window.root->tabs().closeTab(window.previous);
  });
  return timeAction(
      "address swipe, its tab closed on the way", std::nullopt, window.stage, [&] { finger.start(); },
      [&] { return finger.done() && window.isSettled(); });
}

} // namespace

// The folder is captured by value because the actions may run after this function has returned.
// Each window is created only when its action runs.
std::vector<Action> addressSwipeActions(const std::filesystem::path& folder) {
  return {
      {"swipe-rush", [folder] { return rushedSwipes(folder); }},
      {"swipe-loading", [folder] { return swipeIntoLoadingTab(folder); }},
      {"swipe-closed", [folder] { return swipeIntoClosingTab(folder); }},
  };
}

} // namespace responsiveness
