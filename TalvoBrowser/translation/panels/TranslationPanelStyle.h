#pragma once
// The two translation panels' card sizes and their shared look.
#include <gdkmm/display.h>

#include "app/panels/PanelLayer.h"

// The translation card's width, whatever the window's.
inline constexpr int translationCardWidth = 420;
// The language list: min(max(H − 32, 1), 460).
int translationLanguagePageHeight(int areaHeight);
// min(max(W − 32, 0), 520) × min(max(H − 32, 0), 600).
PanelSize paragraphTranslationCardSize(int areaWidth, int areaHeight);

void installTranslationPanelStyle(const Glib::RefPtr<Gdk::Display>& display);
