#pragma once
// The reading settings one screen shows: the stored ones, shared live by every
// reader and window (a change in any of them reaches each screen at once), and
// the desktop's text scale. Main thread.
#include <sigc++/signal.h>

#include "reader/textreader/ReaderScriptConversion.h"
#include "reader/textreader/TextReaderSettings.h"
#include "runtime/ScopedConnection.h"
#include "runtime/UserDefaults.h"

namespace reader {

class TextReaderLiveSettings {
public:
  explicit TextReaderLiveSettings(runtime::UserDefaults& defaults);
  TextReaderLiveSettings(const TextReaderLiveSettings&) = delete;
  TextReaderLiveSettings& operator=(const TextReaderLiveSettings&) = delete;

  const TextReaderSettings& values() const { return stored; }
  runtime::UserDefaults& defaults() const { return store; }
  // Reads the stored settings again.
  void reload();
  // Desktop text scaling against 96 dpi; 1 when unknown.
  void setTextScale(double scale);
  double textScale() const { return scale; }
  // The script a book with conversion is shown in.
  ReaderScriptVariant scriptVariant() const;

  // The settings or the scale changed.
  sigc::signal<void()> changed;

private:
  runtime::UserDefaults& store;
  TextReaderSettings stored;
  double scale = 1;
  runtime::ScopedConnection defaultsChanged;
};

} // namespace reader
