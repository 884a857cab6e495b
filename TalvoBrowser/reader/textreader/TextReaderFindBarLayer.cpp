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
  findChanged = model.findChanged.connect([this] { sync(); });
  modelChanged = model.changed.connect([this] { sync(); });
  sync();
}

TextReaderFindBarLayer::~TextReaderFindBarLayer() {
  overlaysChanged.disconnect();
  findChanged.disconnect();
  modelChanged.disconnect();
}

TalvoReaderFindBarValues TextReaderFindBarLayer::values() const {
  return {model.readerFind().query,          model.isFindSearching(), model.findShowsNotFound(),
          model.settings().displayedTheme(), model.findTally(),       model.findWrapped(),
          model.lastFindWentBackwards()};
}

void TextReaderFindBarLayer::sync() {
  const bool wanted = model.isReaderFindVisible() && model.document().has_value();
  if (shownBar && (!wanted || shownBar->focusGeneration() != model.readerFindFocusGeneration())) {
    remove(*shownBar);
    // The bar may be running the handler that closed it: it goes once that is over.
    runtime::postWhenIdle([retired = std::shared_ptr<TalvoReaderFindBar>(std::move(shownBar))] {});
  }
  if (!wanted) return;
  if (shownBar) {
    shownBar->update(values());
    return;
  }
  TalvoReaderFindBarActions actions{
      .queryChanged = [this](const std::string& query) { model.setFindQuery(query); },
      .previous = [this] { model.stepFind(true); },
      .next = [this] { model.stepFind(false); },
      .close = [this] { model.closeFind(); },
      .focusOnAppearance =
          [this](const foundation::UUID& generation) { return model.findShouldFocusOnAppearance(generation); },
      .focusChanged = [this](bool focused,
                             const foundation::UUID& generation) { model.findFocusChanged(focused, generation); },
  };
  shownBar = std::make_unique<TalvoReaderFindBar>(values(), std::move(actions), model.readerFindFocusGeneration());
  append(*shownBar);
}

} // namespace reader
