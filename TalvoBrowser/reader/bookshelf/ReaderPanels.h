#pragma once
// The reader screen's small shared choices: which overlay panel is open, which
// tab the catalog shows, and how automatic paging advances (the only one kept
// in the settings, by raw value). Plain values, no GTK.
#include <array>
#include <cstdint>
#include <optional>

// One open panel over the reader's page; no value means none.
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

// The read-aloud sheets over its panel: each answers Escape itself, back to the panel.
inline bool isReadAloudSheet(TalvoReaderPanel panel) {
  return panel == TalvoReaderPanel::ttsPlaylist || panel == TalvoReaderPanel::ttsTimer ||
         panel == TalvoReaderPanel::ttsSpeed || panel == TalvoReaderPanel::ttsVoices;
}

enum class ReaderCatalogTab { catalog, bookmarks };

enum class ReaderAutoPageMode { scroll = 0, cover = 1 };

inline constexpr std::array<ReaderAutoPageMode, 2> allReaderAutoPageModes = {ReaderAutoPageMode::scroll,
                                                                             ReaderAutoPageMode::cover};

constexpr std::int64_t toRaw(ReaderAutoPageMode mode) { return static_cast<std::int64_t>(mode); }

// 0 and 1; anything else is none.
constexpr std::optional<ReaderAutoPageMode> readerAutoPageModeFromRaw(std::int64_t raw) {
  if (raw == 0) return ReaderAutoPageMode::scroll;
  if (raw == 1) return ReaderAutoPageMode::cover;
  return std::nullopt;
}
