// One batch of 12 work items translated on a real page against loopback
// services that answer at once, the pauses between batches left out, against
// 12 bare script round trips on the same page in the same run.
//
//   xvfb-run -a dbus-run-session -- build/bench/translation/TranslationBatchBench
#include "benchsupport/BenchTiming.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebViewContainer.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "translation/WebTranslationController.h"

#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// Serves both as the number of paragraphs in the page and as the number of applied translations
// that ends a run, so the two must stay equal.
constexpr int items = 12;
constexpr int runs = 7;

// The page as the run sees it, noting when the batch's last translation is in.
class TimedPage : public nembra::WebTranslationTarget {
public:
  // The member is a reference to the model's translation scripts, not to the model, so the model
  // must outlive this object. Inside the initialiser, page.translation() refers to the parameter
  // of the same name.
  explicit TimedPage(nembra::WebPageModel& page) : page(page.translation()) {}
  // Tells listeners that the target is going away. In main the target is declared after the
  // controller and the model, so it is destroyed first and both still exist when this is sent.
  ~TimedPage() override { translationTargetGoing.emit(); }
  int applied = 0;

  int documentRevision() const override { return page.documentRevision(); }
  const std::optional<foundation::URL>& currentURL() const override { return page.currentURL(); }
  // Answered here as a constant, where the other calls pass on to the page.
  bool isPrivateBrowsing() const override { return false; }
  void clearPageTranslation(std::function<void(int)> done) override { page.clearPageTranslation(std::move(done)); }
  void beginIncrementalTranslation(std::function<void(bool)> done) override {
    page.beginIncrementalTranslation(std::move(done));
  }
  void nextIncrementalTranslationBatch(int count, std::function<void(nembra::WebTranslationWorkBatch)> done) override {
    page.nextIncrementalTranslationBatch(count, std::move(done));
  }
  void applyIncrementalTranslations(const std::vector<nembra::WebTranslationReplacement>& replacements,
                                    std::function<void(int)> done) override {
    // The count is added before the caller's callback runs, so the total is up to date whatever
    // that callback goes on to do. The callback holds this object's address, so the object has to
    // live until the page answers.
    page.applyIncrementalTranslations(replacements, [this, done = std::move(done)](int count) {
      applied += count;
      done(count);
    });
  }
  void releaseIncrementalTranslationItems(const std::vector<std::string>& identifiers,
                                          std::function<void()> done) override {
    page.releaseIncrementalTranslationItems(identifiers, std::move(done));
  }
  void paragraphTranslationSegments(int count, int characters,
                                    std::function<void(std::vector<std::string>)> done) override {
    page.paragraphTranslationSegments(count, characters, std::move(done));
  }
  void applyParagraphTranslations(const std::vector<std::string>& translations, const std::string& code,
                                  nembra::WebParagraphTranslationStyle style, std::function<void(int)> done) override {
    page.applyParagraphTranslations(translations, code, style, std::move(done));
  }

private:
  nembra::WebPageTranslationScripts& page;
};

// The answer is the same whatever the request holds, so the service spends no time on the text.
LoopbackResponse instantTranslation(const LoopbackRequest& request) {
  auto reply = LoopbackResponse::text(R"({"sentences":[{"trans":"übersetzt"}]})");
  reply.contentType = "application/json";
  return reply;
}

using benchsupport::milliseconds;

} // namespace

int main() {
  gtk_init();
  Gtk::init_gtkmm_internals();
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  LoopbackServer server;
  std::string html = "<!doctype html><body>";
  for (int i = 0; i < items; ++i) html += "<p>Paragraph number " + std::to_string(i) + " of the page.</p>";
  server.handle("/page", LoopbackResponse::html(html));
  server.handle("/translate_a/single", instantTranslation);

  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  // Sends the translation requests to the loopback server. The address is an https one, which is
  // why the server's own TLS database is handed to the client options below.
  defaults.setString(WebTranslationServices::webTranslateBaseKey, server.httpsURL("/"));
  WebTranslationController::Options options;
  options.http.tlsDatabase = LoopbackServer::tlsDatabase();
  WebTranslationController controller(defaults, options);

  sorvane::WebsiteDataStorePolicy policy;
  nembra::WebPageModel model(sorvane::BrowsingMode::standard(), policy, 100, false, false);
  Gtk::Window window;
  nembra::WebViewContainer container(model, 0);
  window.set_child(container);
  window.present();
  model.load(foundation::URL::parse(server.url("/page")).value());
  // Asking only that the page is not loading could be met before the load has begun, so a document
  // revision above 0 is required too. The exit codes tell failures apart: 2 for the load, 3 for a
  // batch that did not finish, 1 for a missed target.
  if (!testsupport::spinUntil([&] { return model.documentRevision() > 0 && !model.isLoading(); })) return 2;

  // Both start far above a real time, so the first run replaces them; after that the smallest time
  // is kept.
  double bestBatch = 1e9;
  double bestRoundTrips = 1e9;
  TimedPage timed(model);
  for (int run = 0; run < runs; ++run) {
    // Without the reset a later run would begin with the 12 of the run before, and the wait below
    // would end at once.
    timed.applied = 0;
    const auto start = Clock::now();
    controller.translatePage(timed);
    // The translation goes on in the main loop after translatePage returns, so the clock stops
    // when the applied total reaches 12. The total may come from several smaller applies, for
    // example twelve of one item each.
    if (!testsupport::spinUntil([&] { return timed.applied == items; })) return 3;
    bestBatch = std::min(bestBatch, milliseconds(Clock::now() - start));
    controller.restoreOriginal(timed);
    // Gives the page time to put its original text back before the next measurement. The pause
    // lies outside both timed spans.
    testsupport::spinFor(std::chrono::milliseconds(50));

    int answered = 0;
    const auto bare = Clock::now();
    // The function is kept in a shared pointer so that the callback can call it again. Each script
    // starts only when the one before has answered: answers 1 to 11 start another and the twelfth
    // stops the chain, so the time is twelve trips in sequence. The callbacks use next and
    // answered by reference, so both must stay in scope until the last answer.
    auto next = std::make_shared<std::function<void()>>();
    *next = [&] {
      model.scripts().evaluateScript("return 1;", nlohmann::json::object(), [&](auto) {
        if (++answered < items) (*next)();
      });
    };
    (*next)();
    testsupport::spinUntil([&] { return answered == items; });
    bestRoundTrips = std::min(bestRoundTrips, milliseconds(Clock::now() - bare));
  }
  // The client's share: the same 12 translations without the page.
  double bestClient = 1e9;
  // Built from the same stored services, HTTP options and retry pause as the controller, so that
  // its time can be set beside the batch time.
  WebTranslationClient client(
      WebTranslationClient::Configuration{WebTranslationServices::load(defaults), options.http, options.retryPause, 4});
  for (int run = 0; run < runs; ++run) {
    int done = 0;
    // Holds the task handles until the wait below is over. All twelve translations are handed to
    // the client before the loop waits, unlike the script trips above, which follow one another.
    std::vector<runtime::Task> tasks;
    const auto start = Clock::now();
    for (int i = 0; i < items; ++i)
      tasks.push_back(client.translateWithRetry("Paragraph " + std::to_string(i), "de", WebTranslationEngine::builtIn,
                                                [&](WebTranslationResult) { ++done; }));
    testsupport::spinUntil([&] { return done == items; });
    bestClient = std::min(bestClient, milliseconds(Clock::now() - start));
  }
  std::printf("the %d translations alone: %.2f ms\n", items, bestClient);
  std::printf("one batch of %d items (clear, begin, batch, %d requests, %d applies): %.2f ms (target under 50 ms)\n",
              items, items, items, bestBatch);
  std::printf("%d bare script round trips: %.2f ms\n", items, bestRoundTrips);
  // Compares the best batch with the best set of trips, which may come from different runs. A
  // value of 1 would mean that the batch cost no more than twelve bare scripts.
  std::printf("ratio: %.2f\n", bestBatch / bestRoundTrips);
  // The container is a local declared after the window and so is destroyed before it; the window
  // lets go of it first.
  window.unset_child();
  return bestBatch < 50.0 ? 0 : 1;
}
