// Rebuilding the published command context and re-evaluating every menu item,
// as the window and the menu bar do on each page change.
#include <benchmark/benchmark.h>

#include "chrome/commands/DesktopMenuCommand.h"
#include "chrome/commands/DesktopWindowCommandState.h"

namespace {

DesktopBrowserActions fullActions(int& counter) {
  DesktopBrowserActions a;
  auto bump = [&counter] { ++counter; };
  a.focusAddress = a.submitAddress = a.cancelAddress = a.newTab = a.closeTab = a.newWindow = bump;
  a.goBack = a.goForward = a.reload = a.findInPage = a.showTabs = a.showSiteControls = bump;
  a.showSettings = a.showAcceleration = a.showDownloads = a.showBookmarks = a.showHistory = bump;
  a.showSavedPages = a.showBookshelf = a.importBook = bump;
  a.performPageTool = [&counter](DesktopPageTool) { ++counter; };
  return a;
}

void RebuildContextAndMenu(benchmark::State& state) {
  int counter = 0;
  auto* page = reinterpret_cast<nembra::WebPageModel*>(0x1000);
  DesktopWindowCommandInputs inputs;
  inputs.tab = {true, false, true, true, true};
  DesktopPageState pageState{true, false, true, true, 0.5};
  for (auto _ : state) {
    pageState.loadingProgress += 0.001;
    auto context = makeDesktopCommandContext(inputs, fullActions(counter), page, std::nullopt);
    auto items = evaluateDesktopMenu(&context, pageState, {});
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(RebuildContextAndMenu)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
