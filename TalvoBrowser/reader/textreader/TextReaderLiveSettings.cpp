/*
 * Reads the stored reader settings again when one of their keys changes, and emits changed if the
 * result differs from what is held.
 */
#include "reader/textreader/TextReaderLiveSettings.h"

namespace reader {

TextReaderLiveSettings::TextReaderLiveSettings(runtime::UserDefaults& defaults)
    : store(defaults), stored(TextReaderSettings::read(defaults)) {
  defaultsChanged = store.signalChanged().connect([this](const std::string& key) {
    if (TextReaderSettingKeys::isReaderSettingKey(key)) reload();
  });
}

void TextReaderLiveSettings::reload() {
  auto next = TextReaderSettings::read(store);
  if (next == stored) return;
  stored = std::move(next);
  changed.emit();
}

void TextReaderLiveSettings::setTextScale(double newScale) {
  // Negating the comparison turns NaN away along with zero and negative scales; an unchanged scale
  // emits nothing.
  if (!(newScale > 0) || newScale == scale) return;
  scale = newScale;
  changed.emit();
}

ReaderScriptVariant TextReaderLiveSettings::scriptVariant() const {
  return stored.usesTraditionalChinese ? ReaderScriptVariant::traditional : ReaderScriptVariant::simplified;
}

} // namespace reader
