#pragma once
// The library sheet's style sheet, installed once per display: the palette's
// colours for the current scheme and font sizes for the user's text scale.
#include <gtkmm.h>

void installLibraryStyle();
