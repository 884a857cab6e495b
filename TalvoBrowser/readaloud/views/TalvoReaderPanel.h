#pragma once
// Which of the reader's panels lies over the page; read-aloud uses the main
// panel (tts) and its four sheets. Held as an optional: none closes the panel.
#include <optional>

enum class TalvoReaderPanel {
  guide,
  controls,
  catalog,
  settings,
  fontPicker,
  backgroundPicker,
  autoPageSettings,
  tts,
  ttsPlaylist,
  ttsTimer,
  ttsSpeed,
  ttsVoices,
};

// The read-aloud panel's content for a panel value.
enum class ReaderTTSPanelContent {
  controls, // the main panel
  backdrop, // a sheet value (with or without a sheet to show over it)
};

inline ReaderTTSPanelContent readerTTSPanelContent(TalvoReaderPanel panel) {
  return panel == TalvoReaderPanel::tts ? ReaderTTSPanelContent::controls : ReaderTTSPanelContent::backdrop;
}
