/*
 * Switches reading modes by running page scripts and keeps flags that follow what the scripts
 * report, not what was asked for. Each switch notes the document revision at its start and changes
 * the flags only if it is still the same at the end. Listeners are told through the page's shared
 * events, and reset clears the flags for a new document.
 */
#include "nembra/WebPageReadingModes.h"

#include "nembra/WebPageScriptResults.h"

namespace nembra {

// Keeps references only: the scripts, the events and the revision counter must outlive this
// object, and the counter is read anew at each use.
WebPageReadingModes::WebPageReadingModes(WebPageScripts& scripts, WebPageEvents& events, const int& documentRevision)
    : scripts(scripts), events(events), documentRevision(documentRevision) {}

void WebPageReadingModes::toggleReaderMode(std::function<void(WebReaderModeToggleResult)> completion) {
  runReaderToggle(false, std::move(completion));
}

void WebPageReadingModes::toggleVerticalReaderMode(std::function<void(WebReaderModeToggleResult)> completion) {
  runReaderToggle(true, std::move(completion));
}

void WebPageReadingModes::runReaderToggle(bool vertical, std::function<void(WebReaderModeToggleResult)> completion) {
  // Counted rather than flagged, because toggles may overlap: with two running, the first to end
  // leaves 1 and the transition goes on.
  ++pendingReaderToggles;
  events.readingModesChanged.emit();
  events.changed.emit();
  const int startRevision = documentRevision;
  scripts.runResourceScript(
      "reader-mode.js", {{"vertical", vertical}},
      [this, alive = lifetime.weak(), vertical, startRevision, completion = std::move(completion)](auto result) {
        const auto outcome = scriptresults::readerToggle(result);
        // After the end of the page only the caller is answered; members and events must not be
        // touched.
        if (!alive.isAlive()) {
          if (completion) completion(outcome);
          return;
        }
        // Done before the revision check, so a toggle overtaken by a navigation still ends its
        // transition. reset leaves this count alone for that reason.
        if (pendingReaderToggles > 0) --pendingReaderToggles;
        if (documentRevision == startRevision) {
          if (outcome == WebReaderModeToggleResult::enabled) {
            // The two flags are set as opposites, so at most one is on: enabling the vertical
            // reader turns the other off. An unavailable or failed outcome leaves both as they
            // were.
            readerMode = !vertical;
            verticalReaderMode = vertical;
          } else if (outcome == WebReaderModeToggleResult::disabled) {
            readerMode = false;
            verticalReaderMode = false;
          }
        }
        events.readingModesChanged.emit();
        events.changed.emit();
        if (completion) completion(outcome);
      });
}

void WebPageReadingModes::toggleAudioOnlyMode() {
  const int startRevision = documentRevision;
  scripts.runResourceScript("audio-only.js", nlohmann::json::object(),
                            lifetime.guard([this, startRevision](std::optional<nlohmann::json> on) {
                              const auto wanted = scriptresults::audioOnly(on);
                              // An unreadable answer is not taken as off, and listeners hear
                              // nothing when the mode is already the reported one.
                              if (documentRevision != startRevision || !wanted || *wanted == audioOnly) return;
                              audioOnly = *wanted;
                              events.readingModesChanged.emit();
                              events.changed.emit();
                            }));
}

void WebPageReadingModes::reset() {
  // Noted before the flags are cleared, as afterwards nothing would tell whether listeners need to
  // hear.
  const bool hadModes = readerMode || verticalReaderMode || audioOnly;
  readerMode = verticalReaderMode = audioOnly = false;
  if (hadModes) events.readingModesChanged.emit();
}

} // namespace nembra
