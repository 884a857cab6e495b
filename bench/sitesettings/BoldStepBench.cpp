// One bold-weight step over 50 shown pages: building the preferences script
// and handing it to every page (which restyles the shown document without a
// reload), against the engine evaluating an empty script in the same 50
// pages, both until every page has run it. Target: the push under 50 ms.
// Run under a display (xvfb-run).
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "benchsupport/MainLoopSpin.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebSitePreferences.h"
#include "runtime/FileStorage.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int pageCount = 50;

using benchsupport::spinUntil;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs a script in every page and waits until each answered.
double evaluateEverywhere(std::vector<std::unique_ptr<nembra::WebPageModel>>& pages, const char* script) {
  int answered = 0;
  const auto start = Clock::now();
  for (auto& page : pages)
    webkit_web_view_evaluate_javascript(
        page->webView(), script, -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          if (auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
            g_object_unref(value);
          ++*static_cast<int*>(data);
        },
        &answered);
  spinUntil([&] { return answered == pageCount; });
  return millisecondsBetween(start, Clock::now());
}

} // namespace

int main() {
  char homeTemplate[] = "/tmp/talvo-bench-XXXXXX";
  const std::filesystem::path home = g_mkdtemp(homeTemplate);
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  const auto page = home / "page.html";
  (void)runtime::writeFileAtomically(page, "<p>Some text to restyle, <b>bold</b> and plain.</p>");
  const auto pageURL = foundation::URL::fileURL(page.string());
  const auto folder = foundation::URL::fileURL(home.string());

  sorvane::WebsiteDataStorePolicy policy;
  std::vector<std::unique_ptr<nembra::WebPageModel>> pages;
  for (int i = 0; i < pageCount; ++i) {
    pages.push_back(
        std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, false));
    pages.back()->loadFile(pageURL, folder);
  }
  spinUntil([&] {
    for (auto& each : pages)
      if (each->isLoading() || !each->currentURL()) return false;
    return true;
  });
  const std::map<std::string, nembra::WebSitePreferences> sites;
  for (auto& each : pages)
    each->setSitePreferencesScript(nembra::WebSitePreferencesScript::source(sites, 100, std::nullopt, true, 700),
                                   std::nullopt, std::nullopt, false);

  for (int weight : {800, 900, 600}) {
    const auto start = Clock::now();
    const auto source = nembra::WebSitePreferencesScript::source(sites, 100, std::nullopt, true, weight);
    for (auto& each : pages) each->updateSitePreferencesScript(source);
    const double handedOver = millisecondsBetween(start, Clock::now());
    // The restyle has run once the page answers a script sent after it.
    const double restyled = handedOver + evaluateEverywhere(pages, "0");
    const double emptyScript = evaluateEverywhere(pages, "");
    std::printf("weight %d: push %.2f ms on the main loop, %.2f ms until all %d pages restyled; "
                "empty script in the same pages %.2f ms; ratio %.2f\n",
                weight, handedOver, restyled, pageCount, emptyScript, restyled / emptyScript);
  }
  for (auto& each : pages) each->prepareForDestruction();
  pages.clear();
  std::filesystem::remove_all(home);
  return 0;
}
