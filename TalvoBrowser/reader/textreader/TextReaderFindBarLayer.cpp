/*
 * Keeps the find bar on show in step with the reader screen. Signals for the overlays, the find
 * session and the model lead to the same sync, which reads the current state afresh and then
 * removes, updates or builds the bar. A new bar and a later update take the same set of values, so
 * a bar opens with the right status.
 */
#include "reader/textreader/TextReaderFindBarLayer.h"

#include "reader/textreader/TextReaderModel.h"
#include "runtime/MainLoop.h"

namespace reader {

TextReaderFindBarLayer::TextReaderFindBarLayer(TextReaderModel& readerModel)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model(readerModel) {
  set_name("reader.find.layer");
  set_valign(Gtk::Align::END);
  set_hexpand(true);
  overlaysChanged = model.overlaysChanged.connect([this] { sync(); });
  findChanged = model.find().findChanged.connect([this] { sync(); });
  modelChanged = model.changed.connect([this] { sync(); });
  sync();
}

TalvoReaderFindBarValues TextReaderFindBarLayer::values() const {
  return {model.find().readerFind().query,     model.find().isFindSearching(), model.find().findShowsNotFound(),
          model.settings().displayedTheme(),   model.find().findTally(),       model.find().findWrapped(),
          model.find().lastFindWentBackwards()};
}

void TextReaderFindBarLayer::sync() {
  const bool wanted = model.overlays().isReaderFindVisible() && model.loading().document().has_value();
  // A changed focus generation retires the bar even while find stays visible. The move below
  // leaves shownBar null, so the same pass goes on to build its successor.
  if (shownBar && (!wanted || shownBar->focusGeneration() != model.find().readerFindFocusGeneration())) {
    remove(*shownBar);
    // The bar may be running the handler that closed it: it goes once that is over.
    runtime::postWhenIdle([retired = std::shared_ptr<TalvoReaderFindBar>(std::move(shownBar))] {});
  }
  if (!wanted) return;
  if (shownBar) {
    shownBar->update(values());
    return;
  }
  shownBar = std::make_unique<TalvoReaderFindBar>(values(), model.find().barActions(),
                                                  model.find().readerFindFocusGeneration());
  append(*shownBar);
}

} // namespace reader
