// Reconciling many held sources: the engine's cost per change of one source.
// Target: one reconcile over 32 sources of 3 keys each under 20 microseconds.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include "controller/ControllerInputEngine.h"

namespace {

// 32 sources with 3 keys each; codes distinct across sources (96 keys down).
void fillDistinct(ControllerInputEngine& engine) {
  for (int source = 0; source < 32; ++source) {
    std::vector<ControllerKey> keys;
    for (int k = 0; k < 3; ++k) keys.push_back({fmt::format("Code{}", source * 3 + k), "x", 0});
    (void)engine.setSource(fmt::format("button/{}", source), std::move(keys));
  }
}

// One source changes its keys while the other 31 hold theirs: one full
// reconcile and a batch of 3 ups and 3 downs.
void BM_ReconcileOneChangeAmong32Sources(benchmark::State& state) {
  std::size_t transitions = 0;
  ControllerInputEngine engine([&](const auto& batch) { transitions += batch.size(); });
  engine.beginSession(foundation::UUID::random());
  fillDistinct(engine);
  const std::vector<ControllerKey> a{{"AltA", "x", 0}, {"AltB", "x", 0}, {"AltC", "x", 0}};
  const std::vector<ControllerKey> b{{"Code93", "x", 0}, {"Code94", "x", 0}, {"Code95", "x", 0}};
  bool flip = false;
  for (auto _ : state) {
    (void)engine.setSource("button/31", flip ? b : a);
    flip = !flip;
  }
  benchmark::DoNotOptimize(transitions);
}
BENCHMARK(BM_ReconcileOneChangeAmong32Sources);

// Real bindings through press(): modifiers, shared codes and conflict checks.
void BM_PressReleaseWith31Held(benchmark::State& state) {
  ControllerInputEngine engine([](const auto&) {});
  engine.beginSession(foundation::UUID::random());
  const char* expressions[] = {"shift+w+a", "ctrl+s+d", "alt+q+e", "space+enter+tab", "1+2+3", "up+down+left"};
  for (int source = 0; source < 31; ++source)
    (void)engine.press(fmt::format("button/{}", source),
                       ControllerBinding::fromExpression(expressions[source % 6]).value());
  const auto binding = ControllerBinding::fromExpression("meta+j+k").value();
  for (auto _ : state) {
    (void)engine.press("button/31", binding);
    engine.release("button/31");
  }
}
BENCHMARK(BM_PressReleaseWith31Held);

// Building 32 sources from nothing and letting everything go.
void BM_Fill32SourcesThenReleaseAll(benchmark::State& state) {
  ControllerInputEngine engine([](const auto&) {});
  engine.beginSession(foundation::UUID::random());
  for (auto _ : state) {
    fillDistinct(engine);
    engine.releaseAll(ControllerReleaseReason::hidden);
  }
}
BENCHMARK(BM_Fill32SourcesThenReleaseAll);

} // namespace

BENCHMARK_MAIN();
