#pragma once
// Draws the game on a cairo context: the logical 1120 x 320 surface stretched
// to the given size, in two colours (ink for everything, paper for the face
// and the cut of a stump).
#include <cairomm/context.h>
#include <gdkmm/rgba.h>

#include "web/game/MonkeyRunGame.h"

struct MonkeyRunColors {
  Gdk::RGBA ink;
  Gdk::RGBA paper;
};

// Nothing is drawn at a zero width or height. A ready game shows only the border.
void drawMonkeyRunScene(const Cairo::RefPtr<Cairo::Context>& cr, const MonkeyRunGame& game, double width, double height,
                        const MonkeyRunColors& colors);
