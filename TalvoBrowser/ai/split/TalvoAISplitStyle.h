#pragma once
// The split's look, in the palette's colours for the current scheme.
#include <string>

#include "palvik/Rgba.h"

std::string talvoAISplitCss(palvik::ColorScheme scheme);
// Installs the style on the default display once.
void installTalvoAISplitStyle();
