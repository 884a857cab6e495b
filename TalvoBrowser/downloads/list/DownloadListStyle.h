#pragma once
// The downloads list's and the new-download sheet's style sheet, installed
// once per display: palette colours for the current scheme.
#include <gtkmm.h>

void installDownloadListStyle();
