#pragma once
// The task cards' look, in the palette's colours for the current scheme.
#include <string>

#include "palvik/Rgba.h"

std::string talvoTaskCss(palvik::ColorScheme scheme);
// Installs the style on the default display once.
void installTalvoTaskStyle();
