// One game step plus the redraw of the scene at 560 x 160 (the game panel at
// its full width), beside a plain cairo fill of the same surface in the same
// run. Target: under 1 ms per step and redraw.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "web/game/MonkeyRunDrawing.h"
#include "web/game/MonkeyRunGame.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 5000;
constexpr int width = 560;
constexpr int height = 160;

double report(const char* name, const std::function<void()>& step) {
  for (int i = 0; i < 100; ++i) step();
  std::vector<double> times;
  times.reserve(rounds);
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    step();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("%-40s median %8.2f us  p95 %8.2f us  max %8.2f us\n", name, median, times[times.size() * 95 / 100],
              times.back());
  return median;
}

} // namespace

int main() {
  auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
  const MonkeyRunColors colors{Gdk::RGBA("black"), Gdk::RGBA("white")};
  const MonkeyRunRandom random = systemMonkeyRunRandom();
  MonkeyRunGame game;
  game.handleTap();
  int jumps = 0;

  const double ours = report("step + redraw (560x160)", [&] {
    // Keep the run going: jump over what comes, restart when it ends.
    if (game.status != MonkeyRunGame::Status::running) game.handleTap();
    if (!game.obstacles.empty() && game.obstacles.front().positionX < 190 && game.isOnGround()) {
      game.handleTap();
      ++jumps;
    }
    game.step(1.0 / 60, random);
    auto cr = Cairo::Context::create(surface);
    cr->set_operator(Cairo::Context::Operator::CLEAR);
    cr->paint();
    cr->set_operator(Cairo::Context::Operator::OVER);
    drawMonkeyRunScene(cr, game, width, height, colors);
    surface->flush();
  });
  const double fill = report("plain cairo fill (560x160)", [&] {
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(0.5, 0.5, 0.5);
    cr->paint();
    surface->flush();
  });
  std::printf("ratio step+redraw / fill: %.1f  (score %d, %d jumps)\n", ours / fill, game.score, jumps);
  return 0;
}
