/*
 * Builds the timer card once, in the constructor, and later changes it in place: the labels when
 * the app language changes, the check mark when setSelection is called. A click on a row hands the
 * row's minutes to the caller and leaves the mark where it is until setSelection brings the new
 * value. Row i belongs to inputs.choices[i], and both applyTexts and applySelection lean on that
 * shared order.
 */
#include "readaloud/views/sheets/ReaderTTSTimerSheet.h"

#include "language/AppLanguage.h"
#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

std::vector<ReaderTTSTimerChoice> ReaderTTSTimerSheet::standardChoices() {
  return {{-1, "reader.tts.endChapter"}, {15, "reader.tts.15minutes"}, {30, "reader.tts.30minutes"},
          {60, "reader.tts.60minutes"},  {90, "reader.tts.90minutes"}, {0, "reader.tts.off"}};
}

ReaderTTSTimerSheet::ReaderTTSTimerSheet(ReaderTTSTimerSheetInputs given) : inputs(std::move(given)) {
  installReaderTTSSheetStyle();
  set_name("reader.tts.timerSheet");
  // Dark in the dark scheme and in the reader's night mode.
  add_css_class("reader-tts-timer-sheet");
  setUpReaderTTSSheetTitle(title, "ink");
  content.append(title);
  content.append(rowsBox);
  for (const auto& choice : inputs.choices) {
    auto row = std::make_unique<Row>();
    row->button.add_css_class("reader-tts-plain");
    row->button.add_css_class("reader-tts-timer-row");
    // The decimal value, so end of chapter ends in -1 and off in 0.
    row->button.set_name("reader.tts.timer." + std::to_string(choice.minutes));
    row->label.set_hexpand(true);
    row->label.set_xalign(0);
    row->line.append(row->label);
    row->line.append(row->check);
    row->button.set_child(row->line);
    row->button.signal_clicked().connect([this, minutes = choice.minutes] {
      if (inputs.select) inputs.select(minutes);
    });
    rowsBox.append(row->button);
    // Rows live on the heap, so their widgets keep their addresses while the vector grows.
    rows.push_back(std::move(row));
  }
  cancel.set_name("reader.tts.timerCancel");
  cancel.set_label("");
  setUpReaderTTSCapsuleButton(cancel, ReaderTTSCapsuleStyle::light);
  cancel.signal_clicked().connect([this] {
    if (inputs.close) inputs.close();
  });
  content.append(cancel);
  bottomCard = std::make_unique<ReaderTTSBottomCard>(inputs.bottomInset, ReaderTTSCardBackground::white, content);
  append(*bottomCard);
  addReaderTTSEscapeShortcut(*this, [this] {
    if (inputs.close) inputs.close();
  });
  // Both calls walk rows, so they come after the loop that fills it.
  applyTexts();
  applySelection();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

ReaderTTSTimerSheet::~ReaderTTSTimerSheet() = default;

void ReaderTTSTimerSheet::setSelection(int minutes) {
  inputs.selection = minutes;
  applySelection();
}

void ReaderTTSTimerSheet::applyTexts() {
  title.set_text(AppLanguage::localized("reader.tts.timer"));
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i]->label.set_text(AppLanguage::localized(inputs.choices[i].labelKey));
  cancel.set_label(AppLanguage::localized("common.cancel"));
}

void ReaderTTSTimerSheet::applySelection() {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // With a selection of 30 the standard row of 30 minutes gets the check and the others lose
    // theirs; a value that no choice has, such as 45, leaves no row marked.
    const bool selected = inputs.choices[i].minutes == inputs.selection;
    auto& row = *rows[i];
    markReaderTTSSelected(row.button, selected);
    row.check.set_visible(selected);
  }
}
