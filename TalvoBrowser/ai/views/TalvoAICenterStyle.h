#pragma once
// The AI centre's look, in the palette's colours for the current scheme.
#include <string>

#include "palvik/Rgba.h"

std::string talvoAICenterCss(palvik::ColorScheme scheme);
// Installs the style on the default display once.
void installTalvoAICenterStyle();
