/*
 * Keeps one publication per reader layer for the current presentation and picks from them what the
 * window offers. Reporters carry the key they were made with, and report drops calls whose key is
 * no longer current, so setPresentation must run before a reader's report can count.
 */
#include "chrome/commands/DesktopReaderCommandCollector.h"

std::string DesktopReaderCommandCollector::presentationKey(const std::string& presentationID, bool resumesArchiveEntry) {
  return presentationID + ":" + (resumesArchiveEntry ? "true" : "false");
}

std::optional<DesktopReaderCommandPublication>& DesktopReaderCommandCollector::slot(DesktopReaderCommandLayer layer) {
  return layer == DesktopReaderCommandLayer::text ? textPublication : archivePublication;
}

// Setting the same key again keeps what the readers have published and stays silent; nullopt
// clears and notifies each time.
void DesktopReaderCommandCollector::setPresentation(std::optional<std::string> key) {
  if (key == currentKey && key) return;
  currentKey = std::move(key);
  textPublication.reset();
  archivePublication.reset();
  if (onChange) onChange();
}

void DesktopReaderCommandCollector::report(const std::string& key, DesktopReaderCommandLayer layer,
                                           const foundation::UUID& ownerID,
                                           std::optional<DesktopReaderCommandContext> context) {
  if (!currentKey || *currentKey != key) return;
  auto& stored = slot(layer);
  if (context) {
    stored = DesktopReaderCommandPublication{ownerID, std::move(*context)};
  } else if (stored && stored->ownerID == ownerID) {
    // Withdrawal needs a matching owner. If reader B has replaced A in a layer, A's late
    // withdrawal changes nothing and onChange stays quiet.
    stored.reset();
  } else {
    return;
  }
  if (onChange) onChange();
}

DesktopReaderCommandReporter DesktopReaderCommandCollector::reporterFor(std::string key) {
  // The lambda holds a bare this but its own copy of the key.
  return [this, key = std::move(key)](DesktopReaderCommandLayer layer, const foundation::UUID& ownerID,
                                      std::optional<DesktopReaderCommandContext> context) {
    report(key, layer, ownerID, std::move(context));
  };
}

std::optional<DesktopReaderCommandContext> DesktopReaderCommandCollector::readerContext(bool isShowingReaderOverlay) const {
  if (!currentKey || isShowingReaderOverlay) return std::nullopt;
  if (textPublication) return textPublication->context;
  if (archivePublication) return archivePublication->context;
  return std::nullopt;
}
