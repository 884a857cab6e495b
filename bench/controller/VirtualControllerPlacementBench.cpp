// Worst case of the new-button search: 12 buttons in an area so crowded that
// no neighbour and no ring has room, in both orientations. Target: under 5 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "runtime/UserDefaults.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

namespace {

namespace fs = std::filesystem;

void BM_CrowdedNewButtonSearch(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "talvo-placement-bench";
  // A run cut short leaves its folder behind, and old defaults or profiles would change the
  // starting state.
  fs::remove_all(folder);
  runtime::UserDefaults defaults(folder / "defaults.json");
  ControllerProfileStore store(folder / "VirtualController");
  VirtualControllerSessionModel model(store, defaults);
  model.setExpandedControlsEnabled(true);

  auto crowded = ControllerProfile::builtInDefault(false, ControllerProfile::builtInLetters());
  crowded.id = foundation::UUID::random();
  crowded.name = "Crowded";
  while (crowded.buttons.size() < ControllerProfile::maximumButtons) {
    auto button = crowded.buttons.front();
    // The size before the push gives each copy its own id, which is also its key in both layouts;
    // a repeated id would overwrite an earlier place. At size 11 the button is extra-11 with x =
    // 0.1 + 0.07 * 11 = 0.87.
    button.id = "extra-" + std::to_string(crowded.buttons.size());
    const double x = 0.1 + 0.07 * static_cast<double>(crowded.buttons.size());
    crowded.portrait.buttons[button.id] = {x, 0.5, 44};
    crowded.landscape.buttons[button.id] = {x, 0.5, 44};
    crowded.buttons.push_back(button);
  }
  // SkipWithError does not return: the lines below still run, but the timed loop makes no
  // iterations.
  if (!store.save(crowded, false)) state.SkipWithError("could not store the profile");
  model.profileEditing().selectProfile(crowded.id);
  model.handle(VirtualControllerOverlayEvent{
      VirtualControllerOverlayEvent::LayoutViewportChanged{VirtualControllerOverlayOrientation::portrait, 120, 120}});
  for (auto _ : state) benchmark::DoNotOptimize(model.layoutEditing().newButtonPlacements());
  // One more search, outside the timing, must come back empty; a placement found means the loop
  // did not time the worst case.
  if (model.layoutEditing().newButtonPlacements()) state.SkipWithError("the area was not crowded");
  fs::remove_all(folder);
}
BENCHMARK(BM_CrowdedNewButtonSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
