#pragma once
// Read-aloud uses the reader's main panel value (tts) and its four sheets.
#include "reader/bookshelf/ReaderPanels.h"

// The read-aloud panel's content for a panel value.
enum class ReaderTTSPanelContent {
  controls, // the main panel
  backdrop, // a sheet value (with or without a sheet to show over it)
};

inline ReaderTTSPanelContent readerTTSPanelContent(TalvoReaderPanel panel) {
  return panel == TalvoReaderPanel::tts ? ReaderTTSPanelContent::controls : ReaderTTSPanelContent::backdrop;
}
