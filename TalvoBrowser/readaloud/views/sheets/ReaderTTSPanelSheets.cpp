/*
 * Supplies the make and update functions through which the panel fills its sheet layer. Each make
 * turns the context into a sheet's inputs and copies out the callbacks; each update checks the
 * widget's type and passes on fresh values. The playlist and voice sheets get theirs from helpers
 * shared by make and update, while the timer and speed sheets are sent just their current
 * selection.
 */
#include "readaloud/views/sheets/ReaderTTSPanelSheets.h"

#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"
#include "readaloud/views/sheets/ReaderTTSSpeedSheet.h"
#include "readaloud/views/sheets/ReaderTTSTimerSheet.h"
#include "readaloud/views/sheets/ReaderTTSVoiceSheet.h"

namespace {

using readaloud::TalvoReaderTTSSheetContext;
using readaloud::TalvoReaderTTSSheetFactory;

// The cast drops the fraction: an inset of 34.7 becomes 34.
int bottomInset(const TalvoReaderTTSSheetContext& context) { return static_cast<int>(context.insets.bottom); }

// Serves both make and update, so an update replaces the whole set of inputs, callbacks included.
ReaderTTSPlaylistSheetInputs playlistInputs(const TalvoReaderTTSSheetContext& context) {
  return ReaderTTSPlaylistSheetInputs{
      .title = context.title,
      .chapters = context.chapters,
      .currentIndex = context.displayedChunkIndex,
      .bottomInset = bottomInset(context),
      .select =
          [choose = context.choosePlaylistChunk](std::int64_t chunk) {
            // The function was copied because the context is gone by the time of a press. Calling
            // an empty std::function throws, hence the test; the sheet's 64-bit index is narrowed
            // to the panel's int.
            if (choose) choose(static_cast<int>(chunk));
          },
      .close = context.close,
  };
}

// Reads the controller's voice state anew on each call. The sheet stays open after a choice, so a
// changed selection or list reaches it through the next update.
ReaderTTSVoiceSheetValues voiceValues(const TalvoReaderTTSSheetContext& context) {
  auto& controller = context.controller;
  return ReaderTTSVoiceSheetValues{
      .voices = controller.voices().availableVoices(),
      .selection = controller.voices().selectedVoiceID(),
      .preferredSelections = controller.voices().preferredVoiceIDs(),
      .currentLanguageIdentifier = controller.voices().currentLanguageIdentifier(),
      .height = static_cast<int>(context.voiceSheetHeight),
  };
}

} // namespace

// The lambdas capture nothing; the panel and controller come in with each context, so the result
// is not tied to one panel.
readaloud::TalvoReaderTTSSheetFactories readerTTSPanelSheets() {
  readaloud::TalvoReaderTTSSheetFactories sheets;
  sheets.playlist = TalvoReaderTTSSheetFactory{
      .make = [](const TalvoReaderTTSSheetContext& context) -> std::unique_ptr<Gtk::Widget> {
        return std::make_unique<ReaderTTSPlaylistSheet>(playlistInputs(context));
      },
      .update =
          [](Gtk::Widget& widget, const TalvoReaderTTSSheetContext& context) {
            // A widget of another type makes the cast null, and the update does nothing.
            if (auto* sheet = dynamic_cast<ReaderTTSPlaylistSheet*>(&widget)) sheet->update(playlistInputs(context));
          },
  };
  sheets.timer = TalvoReaderTTSSheetFactory{
      .make = [](const TalvoReaderTTSSheetContext& context) -> std::unique_ptr<Gtk::Widget> {
        return std::make_unique<ReaderTTSTimerSheet>(ReaderTTSTimerSheetInputs{
            .selection = context.controller.sleepTimer().minutes(),
            .bottomInset = bottomInset(context),
            .select = context.chooseSleepTimer,
            .close = context.close,
            .choices = ReaderTTSTimerSheet::standardChoices(),
        });
      },
      .update =
          [](Gtk::Widget& widget, const TalvoReaderTTSSheetContext& context) {
            // Only the selection is sent again; the bottom inset, choices and callbacks stay as
            // they were when the sheet was made.
            if (auto* sheet = dynamic_cast<ReaderTTSTimerSheet*>(&widget))
              sheet->setSelection(context.controller.sleepTimer().minutes());
          },
  };
  sheets.speed = TalvoReaderTTSSheetFactory{
      .make = [](const TalvoReaderTTSSheetContext& context) -> std::unique_ptr<Gtk::Widget> {
        return std::make_unique<ReaderTTSSpeedSheet>(ReaderTTSSpeedSheetInputs{
            .speed = context.controller.voices().speedValue(),
            .bottomInset = bottomInset(context),
            .select = context.chooseSpeed,
            .close = context.close,
            .speeds = ReaderTTSSpeedSheet::standardSpeeds(),
        });
      },
      .update =
          [](Gtk::Widget& widget, const TalvoReaderTTSSheetContext& context) {
            // Shows the speed the controller holds, not the one last pressed.
            if (auto* sheet = dynamic_cast<ReaderTTSSpeedSheet*>(&widget))
              sheet->setSpeed(context.controller.voices().speedValue());
          },
  };
  sheets.voices = TalvoReaderTTSSheetFactory{
      .make = [](const TalvoReaderTTSSheetContext& context) -> std::unique_ptr<Gtk::Widget> {
        return std::make_unique<ReaderTTSVoiceSheet>(ReaderTTSVoiceSheetInputs{
            .values = voiceValues(context),
            .refresh = context.refreshVoices,
            .select = context.chooseVoice,
            .close = context.close,
        });
      },
      .update =
          [](Gtk::Widget& widget, const TalvoReaderTTSSheetContext& context) {
            // The callbacks given at creation stay in use; they refer to the panel, not to the
            // context they came in.
            if (auto* sheet = dynamic_cast<ReaderTTSVoiceSheet*>(&widget)) sheet->update(voiceValues(context));
          },
  };
  return sheets;
}
