/*
 * Keeps the tab overview over the reader in step with the model. A change of the overlays runs
 * sync, which reads the wanted state afresh and then builds, updates or removes the overview to
 * match. The overview's own close callback only tells the model and removes nothing here.
 */
#include "reader/textreader/TextReaderWindowOverviewLayer.h"

#include "reader/textreader/TextReaderModel.h"
#include "runtime/MainLoop.h"
#include "tabs/TabOverviewView.h"

namespace reader {

TextReaderWindowOverviewLayer::TextReaderWindowOverviewLayer(TextReaderModel& readerModel) : model(readerModel) {
  set_name("reader.windowOverview");
  set_hexpand(true);
  set_vexpand(true);
  overlaysChanged = model.overlaysChanged.connect([this] { sync(); });
  // The model may already want the overview when this layer is built, and no signal would report
  // that.
  sync();
}

void TextReaderWindowOverviewLayer::sync() {
  const auto& provider = model.readerInputs().windowOverview;
  const bool wanted = model.overlays().isShowingWindowOverview() && provider;
  auto configuration = wanted ? provider() : std::nullopt;
  if (!configuration) {
    // Nothing over the reader: the pages take the clicks.
    set_visible(false);
    // Moving out of the pointer empties it at once, so the next opening builds a new overview.
    if (shown) {
      remove(*shown);
      // The overview may be running the handler that closed it.
      runtime::postWhenIdle([retired = std::shared_ptr<TabOverviewView>(std::move(shown))] {});
    }
    return;
  }
  set_visible(true);
  if (shown) {
    shown->update(std::move(*configuration));
    return;
  }
  shown =
      std::make_unique<TabOverviewView>(std::move(*configuration), [this] { model.overlays().closeWindowOverview(); });
  shown->set_hexpand(true);
  shown->set_vexpand(true);
  append(*shown);
}

} // namespace reader
