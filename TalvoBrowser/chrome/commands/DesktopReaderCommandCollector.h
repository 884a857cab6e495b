#pragma once
// Folds the commands that reader views announce into the one reader context a
// window publishes. Reports are bound to the presentation they were made for,
// so a reader of an earlier presentation, or one that goes away after its
// successor has published, cannot change what the current reader offers.
#include <functional>
#include <optional>
#include <string>

#include "chrome/commands/DesktopBrowserCommandContext.h"

// Called by a reader view with its layer, its own identity and its commands
// (none when it stops offering them).
using DesktopReaderCommandReporter = std::function<void(DesktopReaderCommandLayer, const foundation::UUID& ownerID,
                                                        std::optional<DesktopReaderCommandContext>)>;

class DesktopReaderCommandCollector {
public:
  // The key of a presentation: its identifier, ":", and whether it resumes an archive entry.
  static std::string presentationKey(const std::string& presentationID, bool resumesArchiveEntry);

  // A reader is presented (a key) or none is (nullopt). A new key, or the end
  // of the presentation, empties both layers.
  void setPresentation(std::optional<std::string> key);
  const std::optional<std::string>& presentation() const { return currentKey; }

  // Applies one report made under the given presentation key.
  void report(const std::string& key, DesktopReaderCommandLayer layer, const foundation::UUID& ownerID,
              std::optional<DesktopReaderCommandContext> context);

  // A reporter for the reader views of one presentation. It must not outlive the collector.
  DesktopReaderCommandReporter reporterFor(std::string key);

  // The text layer's commands, else the archive layer's; none while no
  // reader is presented or while the desktop reader overlay is shown.
  std::optional<DesktopReaderCommandContext> readerContext(bool isShowingReaderOverlay) const;

  // Called after every change a report or a presentation makes.
  std::function<void()> onChange;

private:
  std::optional<DesktopReaderCommandPublication>& slot(DesktopReaderCommandLayer layer);

  std::optional<std::string> currentKey;
  std::optional<DesktopReaderCommandPublication> textPublication;
  std::optional<DesktopReaderCommandPublication> archivePublication;
};
