/*
 * Paints one frame from the game's state and changes nothing in it. The scene function scales the
 * context once, so that everything after it works in logical units, then paints border, ground,
 * marks, figure and obstacles, later ones over earlier ones. The figure has its own coordinates,
 * with the feet at y 0 and the body at negative y. The helpers leave their path and colour
 * settings behind, so the order of colour, width and stroke calls matters.
 */
#include "web/game/MonkeyRunDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Game = MonkeyRunGame;

constexpr double borderWidth = 4;
constexpr double groundWidth = 2;
constexpr double markY = 292;
constexpr double markLength = 30;
constexpr double markOpacity = 0.45;
constexpr double limbWidth = 7;
constexpr double mouthWidth = 2;
constexpr double branchWidth = 5;
constexpr double stumpCorner = 4;
constexpr double bodyCorner = 12;
constexpr double pivotHeight = 42; // the figure turns about this point above its feet

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& color, double opacity = 1) {
  // The opacity multiplies the colour's own alpha instead of replacing it.
  cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha() * opacity);
}

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // A radius above half the shorter side would make the corners overlap: 12 stays 12 in a 27 x 38
  // box, but becomes 5 in one 10 wide.
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  cr->begin_new_sub_path();
  // Four quarter arcs clockwise from the top right corner; cairo adds the straight sides between
  // them.
  cr->arc(x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cr->arc(x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cr->arc(x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
  cr->close_path();
}

void ellipse(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
  // A zero scale cannot be inverted and would put the context into an error state.
  if (w <= 0 || h <= 0) return;
  cr->save();
  cr->translate(x + w / 2, y + h / 2);
  cr->scale(w / 2, h / 2);
  cr->begin_new_sub_path();
  cr->arc(0, 0, 1, 0, 2 * std::numbers::pi);
  // The path keeps its transformed points, so restoring here loses nothing and frees a later
  // stroke from the uneven scale.
  cr->restore();
}

void fillEllipse(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 const Gdk::RGBA& color) {
  cr->begin_new_path();
  ellipse(cr, x, y, w, h);
  setColor(cr, color);
  cr->fill();
}

// A quadratic curve from the current point, as cairo has only cubic ones.
void quadTo(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double x, double y) {
  double x0 = 0, y0 = 0;
  cr->get_current_point(x0, y0);
  // Each cubic control point lies two thirds of the way from its end to the single control point,
  // which gives the same curve. From (1, -61) to (9, -62) by way of (5, -58) they are about (3.67,
  // -59) and (6.33, -59.33).
  cr->curve_to(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x,
               y);
}

// Strokes the limb and its foot or hand as two separate lines in one stroke, with the colour,
// width and cap the caller has set. In each call below the foot runs level from 3 left of the last
// joint to 7 right of it.
void strokeLimb(const Cairo::RefPtr<Cairo::Context>& cr, std::initializer_list<std::pair<double, double>> joints,
                std::pair<double, double> footFrom, std::pair<double, double> footTo) {
  cr->begin_new_path();
  bool first = true;
  for (const auto& [x, y] : joints) {
    if (first)
      cr->move_to(x, y);
    else
      cr->line_to(x, y);
    first = false;
  }
  cr->move_to(footFrom.first, footFrom.second);
  cr->line_to(footTo.first, footTo.second);
  cr->stroke();
}

void drawMonkey(const Cairo::RefPtr<Cairo::Context>& cr, const Game& game, const MonkeyRunColors& colors) {
  const bool onGround = game.isOnGround();
  const double landing = game.landingProgress;
  // The swing of the limbs: between -1 and 1 on the ground, held at -0.45 in the air.
  const double p = onGround ? std::sin(game.runPhase) : -0.45;
  // Rising speeds are negative and turn the figure anticlockwise, falling ones clockwise. The
  // limits are reached at -700 and 600.
  const double tilt = onGround ? 0 : std::clamp(game.verticalVelocity * 0.0004, -0.28, 0.24);
  // The tail's sway: half the pace of the limbs on the ground; in the air it follows the speed, so
  // that -500 gives 6 and raises the tip.
  const double s = onGround ? 5 * std::sin(game.runPhase / 2) : -0.012 * game.verticalVelocity;

  cr->save();
  // Moves to the pivot, turns, and moves back down to the feet; in another order the figure would
  // turn about a different point. The extra shift sinks it by up to 10 after a landing, as far as
  // the top of its hit box drops.
  cr->translate(Game::monkeyX, game.monkeyY - pivotHeight);
  cr->rotate(tilt);
  cr->translate(0, pivotHeight + 10 * landing);
  setColor(cr, colors.ink);
  cr->set_line_width(limbWidth);
  cr->set_line_cap(Cairo::Context::LineCap::ROUND);

  // Tail.
  cr->set_line_join(Cairo::Context::LineJoin::MITER);
  cr->begin_new_path();
  cr->move_to(-9, -38);
  // The root and this first control point leave out s, so the tail stays attached while the rest
  // sways.
  cr->curve_to(-30, -43, -48, -35 - s, -42, -51 - s);
  cr->curve_to(-48, -62 - s, -45, -70 - s, -49, -72 - s);
  cr->stroke();

  // Body.
  cr->begin_new_path();
  roundedRectangle(cr, -13, -53, 27, 38, bodyCorner);
  cr->fill();

  // Legs and arms.
  cr->set_line_join(Cairo::Context::LineJoin::ROUND);
  // The legs move against each other: the last joints are at -38 and 39 for p = 1, and at -10 and
  // 11 for p = -1.
  strokeLimb(cr, {{-7, -20}, {-16 - 9 * p, -5}, {-24 - 14 * p, 0}}, {-27 - 14 * p, 0}, {-17 - 14 * p, 0});
  strokeLimb(cr, {{8, -20}, {17 + 9 * p, -7}, {25 + 14 * p, 0}}, {22 + 14 * p, 0}, {32 + 14 * p, 0});
  // The arms take the opposite sign and close as the legs open: -15 and 16 for p = 1, -41 and 42
  // for p = -1.
  strokeLimb(cr, {{-10, -44}, {8 * p - 23, -32}, {13 * p - 28, -18}}, {13 * p - 31, -18}, {13 * p - 21, -18});
  strokeLimb(cr, {{11, -44}, {24 - 8 * p, -34}, {29 - 13 * p, -20}}, {26 - 13 * p, -20}, {36 - 13 * p, -20});

  // Head, ears, face, muzzle, eyes, mouth.
  fillEllipse(cr, -17, -86, 36, 34, colors.ink);
  fillEllipse(cr, -23, -77, 12, 14, colors.ink);
  fillEllipse(cr, 13, -77, 12, 14, colors.ink);
  // Paper goes over the ink of the head, and the ink eyes over the paper, so these calls must keep
  // their order.
  fillEllipse(cr, -11, -78, 24, 20, colors.paper);
  fillEllipse(cr, -6, -67, 20, 12, colors.paper);
  fillEllipse(cr, -5, -72, 3, 4, colors.ink);
  fillEllipse(cr, 7, -72, 3, 4, colors.ink);
  cr->begin_new_path();
  cr->move_to(1, -61);
  quadTo(cr, 5, -58, 9, -62);
  cr->set_line_width(mouthWidth);
  setColor(cr, colors.ink);
  cr->stroke();
  cr->restore();
}

void drawObstacle(const Cairo::RefPtr<Cairo::Context>& cr, const Game::Obstacle& o, const MonkeyRunColors& colors) {
  const double minX = o.positionX, minY = Game::groundY - o.height;
  const double maxX = minX + o.width, maxY = Game::groundY;
  cr->begin_new_path();
  setColor(cr, colors.ink);
  if (o.kind == Game::ObstacleKind::stone) {
    cr->move_to(minX, maxY);
    cr->line_to(minX + 0.12 * o.width, minY + 9);
    // The control point is 4 above the box, but the curve itself peaks about half a unit below
    // minY, so the stone keeps within its height.
    quadTo(cr, (minX + maxX) / 2, minY - 4, maxX - 5, minY + 3);
    cr->line_to(maxX, maxY);
    cr->close_path();
    cr->fill();
    return;
  }
  roundedRectangle(cr, minX, minY, o.width, o.height, stumpCorner);
  cr->fill();
  // The rim reaches 4 past the trunk on both sides and 3 above it.
  fillEllipse(cr, minX - 4, minY - 3, o.width + 8, 11, colors.ink);
  fillEllipse(cr, minX + 4, minY, o.width - 8, 4, colors.paper);
  // The branch ends 10 to the right of the trunk, outside the box that counts for hits, so
  // touching it does not end a run.
  cr->begin_new_path();
  cr->move_to(maxX - 2, minY + 0.48 * o.height);
  cr->line_to(maxX + 10, minY + 0.30 * o.height);
  cr->set_line_width(branchWidth);
  cr->set_line_cap(Cairo::Context::LineCap::ROUND);
  setColor(cr, colors.ink);
  cr->stroke();
}

} // namespace

void drawMonkeyRunScene(const Cairo::RefPtr<Cairo::Context>& cr, const MonkeyRunGame& game, double width, double height,
                        const MonkeyRunColors& colors) {
  // Written with a negation so that a NaN size is turned away too.
  if (!(width > 0) || !(height > 0)) return;
  cr->save();
  // The two factors are independent: on a 560 x 320 area everything is half as wide but as high as
  // ever, line widths included.
  cr->scale(width / Game::surfaceWidth, height / Game::surfaceHeight);
  cr->set_line_cap(Cairo::Context::LineCap::BUTT);

  cr->begin_new_path();
  // The centre of the line is half its width inside the edge, so none of the 4 units is cut off.
  cr->move_to(0, 2);
  cr->line_to(Game::surfaceWidth, 2);
  cr->move_to(0, Game::surfaceHeight - 2);
  cr->line_to(Game::surfaceWidth, Game::surfaceHeight - 2);
  cr->set_line_width(borderWidth);
  setColor(cr, colors.ink);
  cr->stroke();
  if (game.status == Game::Status::ready) {
    cr->restore();
    return;
  }

  cr->begin_new_path();
  cr->move_to(0, Game::groundY);
  cr->line_to(Game::surfaceWidth, Game::groundY);
  cr->set_line_width(groundWidth);
  cr->stroke();

  cr->begin_new_path();
  // step() keeps the offset below one period, so the first mark begins at the left edge or just
  // outside it, and the row scrolls without a gap.
  for (double x = -game.groundOffset; x < Game::surfaceWidth; x += Game::groundPeriod) {
    cr->move_to(x, markY);
    cr->line_to(x + markLength, markY);
  }
  setColor(cr, colors.ink, markOpacity);
  cr->stroke();

  drawMonkey(cr, game, colors);
  for (const auto& obstacle : game.obstacles) drawObstacle(cr, obstacle, colors);
  cr->restore();
}
