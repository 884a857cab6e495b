// An on-screen controller press, given to the session model as the overlay
// gives it, to the keydown in a loopback page: the page's keydown handler
// sets the document title, and the press ends when the title change is heard
// back. Against it, in the same page and run, the round trip of an empty
// script. Goal: median under 16 ms; the ratio says what the bridge adds.
#include "benchsupport/BenchTiming.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kPresses = 200;
constexpr double kGoalMilliseconds = 16;
using Clock = std::chrono::steady_clock;
using Event = VirtualControllerOverlayEvent;

// The title starts at 0 and each keydown raises it by one, so the title after press i reads i. The
// counter lives in the page's script, and a reload would start it again.
const char* page = R"html(<html><head><title>0</title><script>
let downs = 0;
window.addEventListener('keydown', () => { document.title = String(++downs); });
</script></head><body>game</body></html>)html";

using benchsupport::percentile;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main() {
  gtk_init();
  // gtkmm widgets need their wrappers registered even without a Gtk::Application.
  Gtk::init_gtkmm_internals();
  // g_mkdtemp writes the folder's real name over the X characters, so this has to be a writable
  // array and not a pointer to a literal.
  char folderTemplate[] = "/tmp/talvo-controller-bench-XXXXXX";
  const std::filesystem::path folder = g_mkdtemp(folderTemplate);
  g_setenv("TALVO_HOME", folder.c_str(), TRUE);

  testsupport::LoopbackServer server;
  server.handle("/game", testsupport::LoopbackResponse::html(page));
  sorvane::WebsiteDataStorePolicy policy;
  // The model, window and container are held by pointers so that they can be taken down in a
  // chosen order at the end.
  auto model = std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, true);
  auto window = std::make_unique<Gtk::Window>();
  window->set_default_size(800, 600);
  auto container = std::make_unique<nembra::WebViewContainer>(*model, 0);
  window->set_child(*container);
  window->present();
  model->load(*foundation::URL::parse(server.url("/game")));
  if (!testsupport::spinUntil([&] { return model->currentURL() && !model->isLoading(); })) return 1;

  runtime::UserDefaults defaults(folder / "defaults.json");
  ControllerProfileStore store(folder / "VirtualController");
  VirtualControllerSessionModel controller(store, defaults);
  controller.attach(model->controllerInputBridge(), "BENCH", false, model->currentURL());
  controller.show();
  // Waits until the controller is enabled and the page's input session reports ready. Each look
  // that finds it not ready also sends the page a focus event; a look that finds it ready returns
  // before any script is sent. It is asked again before every press, ahead of the clock.
  auto ready = [&] {
    return testsupport::spinUntil([&] {
      if (controller.configuration().isEnabled && controller.webRoad().status() &&
          controller.webRoad().status()->isReady())
        return true;
      model->scripts().evaluateScript("window.dispatchEvent(new Event('focus')); return true;",
                                      nlohmann::json::object(), [](auto) {});
      return false;
    });
  };
  if (!ready()) {
    std::fprintf(stderr, "no input session with the page\n");
    return 1;
  }

  std::vector<double> presses;
  std::vector<double> roundTrips;
  std::string expected;
  Clock::time_point start;
  std::optional<double> heard;
  // Timed when the change arrives, not when the wait looks again.
  auto titleConnection = model->events().titleChanged.connect([&] {
    // Only the first change to the expected title counts. A title from another press is passed
    // over, and a repeated signal cannot overwrite the time.
    if (!heard && model->title() == expected) heard = since(start);
  });
  // Starts at 1 because the page's first keydown sets the title to 1.
  for (int i = 1; i <= kPresses; ++i) {
    if (!ready()) return 1;
    // The title handler reads expected, heard and start, so all three are set before the press is
    // sent, with the clock read last.
    expected = std::to_string(i);
    heard.reset();
    start = Clock::now();
    controller.handle({Event::ButtonChanged{"j", "bench/1", true}});
    if (!testsupport::spinUntil([&] { return heard.has_value(); })) {
      std::fprintf(stderr, "press %d never reached the page\n", i);
      return 1;
    }
    presses.push_back(*heard);
    // The release comes after the time has been taken and is not part of it. It ends the hold, so
    // that the next round is a new press of the same button and not one already held down.
    controller.handle({Event::ButtonChanged{"j", "bench/1", false}});

    std::optional<double> answered;
    // The script trip is timed straight after each press, so both sets of figures are gathered
    // under the same conditions across the run.
    const auto scriptStart = Clock::now();
    model->scripts().evaluateScript("return null;", nlohmann::json::object(),
                                    [&](auto) { answered = since(scriptStart); });
    if (!testsupport::spinUntil([&] { return answered.has_value(); })) return 1;
    roundTrips.push_back(*answered);
  }
  // The handler refers to locals of this function, so it is cut off before the model is taken
  // down.
  titleConnection.disconnect();

  const double median = percentile(presses, 0.5);
  const double scriptMedian = percentile(roundTrips, 0.5);
  std::printf("presses: %d\n", kPresses);
  std::printf("press to keydown heard back: median %.2f ms, p95 %.2f ms\n", median, percentile(presses, 0.95));
  std::printf("empty script round trip:     median %.2f ms, p95 %.2f ms\n", scriptMedian, percentile(roundTrips, 0.95));
  std::printf("ratio press/script (median): %.2f\n", median / scriptMedian);
  // The goal is only reported: the exit status is 0 either way, and 1 means that the page, the
  // session, a press or a script did not answer.
  std::printf("goal: median under %.0f ms: %s\n", kGoalMilliseconds, median < kGoalMilliseconds ? "met" : "NOT met");

  // The controller gives up the input bridge while the model it came from still exists. The
  // container was built on the model, so it leaves the window and is destroyed before the model.
  controller.attach(nullptr, std::nullopt, false, std::nullopt);
  window->unset_child();
  container.reset();
  model.reset();
  window.reset();
  // With an error code given, a folder that cannot be removed does not throw and the result of the
  // run stands.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
