// Direction arithmetic: one million pad snaps and one million joystick sector
// choices. Target: a million evaluations under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "controller/ControllerDirection.h"

namespace {

std::vector<ControllerAxes> samplePositions() {
  std::vector<ControllerAxes> positions;
  positions.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    // A thousand steps of 0.0377 radians come to 37.7, about six full turns, so the samples cover
    // all directions.
    const double angle = i * 0.0377;
    // The radius runs from 0.05 to 0.05 + 36 * 0.03 = 1.13, from near the centre to beyond the
    // unit circle.
    const double radius = 0.05 + (i % 37) * 0.03;
    positions.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return positions;
}

void BM_MillionSnaps(benchmark::State& state) {
  const auto positions = samplePositions();
  for (auto _ : state) {
    double sum = 0;
    for (int round = 0; round < 1000; ++round)
      for (const auto& p : positions) sum += ControllerDirectionPad::snap(p.x, p.y, ControllerDirectionPad::deadzone).x;
    // Using the sum keeps the compiler from dropping the snaps as unused work.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MillionSnaps)->Unit(benchmark::kMillisecond);

void BM_MillionSectorChoices(benchmark::State& state) {
  const auto positions = samplePositions();
  const ControllerJoystickParameters parameters{0.18, 0.03, 6};
  for (auto _ : state) {
    // Each choice receives the sector chosen for the previous sample, so the calls form a chain;
    // every iteration starts it again with no sector held.
    std::optional<int> held;
    for (int round = 0; round < 1000; ++round)
      for (const auto& p : positions) held = ControllerJoystick::choose(p.x, p.y, held, parameters).sector;
    benchmark::DoNotOptimize(held);
  }
}
BENCHMARK(BM_MillionSectorChoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
