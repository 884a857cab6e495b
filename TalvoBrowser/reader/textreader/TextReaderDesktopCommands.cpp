// The text reader's Find command and the downloads action of its chrome.
#include "reader/textreader/TextReaderModel.h"

namespace reader {

bool TextReaderModel::desktopFindAvailable() const {
  return desktopCommandsAvailable() && shownDocument.has_value() && !isSpeechActive();
}

void TextReaderModel::desktopFind() {
  // The command may be older than the state: it checks again.
  if (!desktopFindAvailable()) return;
  // Calling openFind on a visible bar is avoided; asking for the focus is enough.
  if (isReaderFindVisible()) {
    readerFindFocusRequested.emit();
    return;
  }
  openFind();
  publishDesktopCommands();
}

// Prefers the list inside the reader to the host's screen. An empty function comes back when there
// is neither.
std::function<void()> TextReaderModel::downloadsAction() {
  if (inputs.desktopDownloadsContent) return lifetime.guard([this] { showDesktopDownloads(); });
  if (inputs.openDownloads)
    return lifetime.guard([this] {
      setPanel(std::nullopt);
      // Called through a copy, so the callback survives a change to inputs during its own run.
      auto open = inputs.openDownloads;
      open();
    });
  return {};
}

void TextReaderModel::showDesktopDownloads() {
  if (!inputs.desktopDownloadsContent) return;
  setPanel(std::nullopt);
  if (inputs.onDesktopOverlayChange) inputs.onDesktopOverlayChange(true);
  if (showingDesktopDownloads) return;
  // The flag changes before publishing, so the published state already counts the list as open.
  showingDesktopDownloads = true;
  publishDesktopCommands();
  overlaysChanged.emit();
}

void TextReaderModel::closeDesktopDownloads() {
  if (!showingDesktopDownloads) return;
  // A second close stops at the test above, so the host hears of one closing once.
  showingDesktopDownloads = false;
  if (inputs.onDesktopOverlayChange) inputs.onDesktopOverlayChange(false);
  publishDesktopCommands();
  overlaysChanged.emit();
}

} // namespace reader
