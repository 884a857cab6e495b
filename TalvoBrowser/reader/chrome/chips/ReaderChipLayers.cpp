/*
 * Places the two chips and the floating read-aloud control over the page, and shows or hides each
 * layer by ReaderChromeChipRules. refresh() drives this: it pulls the current values through the
 * getters in the inputs, and the speech overlay also rebinds there when the controller has
 * changed. Clicks leave through setPanel and startSpeech, while stop goes straight to the
 * controller. Insets are pushed in separately and cause a new allocation, which positions the
 * children by hand.
 */
#include "reader/chrome/chips/ReaderChipLayers.h"

#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/TalvoReaderTTSFloatingControl.h"
#include "runtime/MainLoop.h"

#include <cmath>

namespace reader {

ReaderChipLayer::ReaderChipLayer() {
  set_hexpand(true);
  set_vexpand(true);
}

void ReaderChipLayer::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                    int& naturalBaseline) const {
  // It takes the area it is given and asks for none.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

// GTK tries the children before it asks this, so the chips still take presses while the space
// around them falls through.
bool ReaderChipLayer::contains_vfunc(double, double) const { return false; }

void ReaderChipLayer::placeAtBottomCentre(Gtk::Widget& child, int width, int height, double bottomDistance) {
  if (!child.get_visible()) return;
  int minimum = 0, natural = 0, ignored = 0;
  child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  // The natural width is cut to the layer's, but never below the child's minimum. In a layer
  // narrower than that, x turns negative and the child overhangs both sides equally.
  const int childWidth = std::max(minimum, std::min(natural, width));
  int minimumHeight = 0, naturalHeight = 0;
  child.measure(Gtk::Orientation::VERTICAL, childWidth, minimumHeight, naturalHeight, ignored, ignored);
  const int x = (width - childWidth) / 2;
  const int y = static_cast<int>(std::lround(height - bottomDistance - naturalHeight));
  child.size_allocate(Gdk::Rectangle(x, y, childWidth, naturalHeight), -1);
}

// --- Automatic-paging chip ---

ReaderAutoPageChipLayer::ReaderAutoPageChipLayer(ReaderChromeChipInputs in) : inputs(std::move(in)) {
  set_name("reader.autoPage.chipLayer");
  chip_.signal_clicked().connect([this] {
    if (inputs.setPanel) inputs.setPanel(TalvoReaderPanel::autoPageSettings);
  });
  chip_.set_parent(*this);
  refresh();
}

// The chip is a member and outlives this body, so it has to leave its parent here.
ReaderAutoPageChipLayer::~ReaderAutoPageChipLayer() { chip_.unparent(); }

void ReaderAutoPageChipLayer::refresh() {
  const auto panel = inputs.panel ? inputs.panel() : std::nullopt;
  const bool autoPaging = inputs.isAutoPaging && inputs.isAutoPaging();
  set_visible(ReaderChromeChipRules::showsAutoPageChip(panel, autoPaging));
}

void ReaderAutoPageChipLayer::setSafeAreaInsets(readaloud::ReaderTTSInsets insets) {
  if (insets == inputs.safeAreaInsets) return;
  inputs.safeAreaInsets = insets;
  queue_allocate();
}

void ReaderAutoPageChipLayer::size_allocate_vfunc(int width, int height, int) {
  // Insets of 20 at the top and 34 at the bottom give a shift of -7 and a distance of 30. In a
  // layer 800 high, a chip 44 high then gets y = 800 - 30 - 44 = 726.
  placeAtBottomCentre(chip_, width, height,
                      bottomPadding - ReaderChromeChipRules::autoPageChipShift(inputs.safeAreaInsets));
}

// --- Read-aloud chip and floating control ---

ReaderSpeechOverlay::ReaderSpeechOverlay(ReaderChromeChipInputs in) : inputs(std::move(in)) {
  set_name("reader.tts.speechOverlay");
  // Without a way to start, the chip stays disabled.
  startChip_.set_sensitive(static_cast<bool>(inputs.startSpeech));
  startChip_.signal_clicked().connect([this] {
    if (inputs.startSpeech) inputs.startSpeech();
  });
  startChip_.set_parent(*this);
  refresh();
}

ReaderSpeechOverlay::~ReaderSpeechOverlay() {
  // Cut first, so that no controller change can call refresh() during teardown.
  controllerConnection.reset();
  if (floating) floating->unparent();
  startChip_.unparent();
}

void ReaderSpeechOverlay::setSafeAreaInsets(readaloud::ReaderTTSInsets insets) {
  if (insets == inputs.safeAreaInsets) return;
  inputs.safeAreaInsets = insets;
  if (floating) floating->setInsets(insets);
  queue_allocate();
}

readaloud::TalvoReaderTTSFloatingPlace ReaderSpeechOverlay::place() const {
  // A foot 30 high puts both distances at 36.
  return inputs.pageFoot ? ReaderChromeChipRules::speechPillPlace(inputs.pageFoot())
                         : readaloud::TalvoReaderTTSFloatingPlace{};
}

void ReaderSpeechOverlay::bind(readaloud::ReaderSpeechController* controller) {
  controllerConnection.reset();
  if (floating) {
    // It may be the one whose button brought us here: it goes once its handler has returned.
    floating->unparent();
    runtime::deleteWhenIdle(floating.release());
  }
  // Kept even when null, so refresh() rebinds only when the pointer really changes.
  boundController = controller;
  if (!controller) return;
  controllerConnection = controller->events().changed.connect([this] { refresh(); });
  floating = std::make_unique<readaloud::TalvoReaderTTSFloatingControl>(readaloud::TalvoReaderTTSFloatingControlInputs{
      .controller = *controller,
      .open =
          [this] {
            if (inputs.setPanel) inputs.setPanel(TalvoReaderPanel::tts);
          },
      .stop = [controller] { controller->stop(); },
      .pillSize = pillSize,
      .insets = inputs.safeAreaInsets,
      .place = place(),
  });
  floating->set_parent(*this);
}

void ReaderSpeechOverlay::refresh() {
  auto* controller = inputs.speechController ? inputs.speechController() : nullptr;
  if (controller != boundController) bind(controller);
  if (floating) floating->setPlace(place());
  const auto panel = inputs.panel ? inputs.panel() : std::nullopt;
  const bool shown = ReaderChromeChipRules::showsSpeechOverlay(panel, controller && controller->isActive());
  // get_visible() still tells the previous state here, so this has to run before set_visible()
  // below.
  if (!shown && get_visible() && floating) {
    // Shown again later, the pill starts from its first place.
    floating->resetPlace();
  }
  set_visible(shown);
}

// The start chip ignores the insets. The floating control spans the whole layer and gets them
// through setInsets().
void ReaderSpeechOverlay::size_allocate_vfunc(int width, int height, int) {
  placeAtBottomCentre(startChip_, width, height, startChipBottomPadding);
  if (floating) floating->size_allocate(Gdk::Rectangle(0, 0, width, height), -1);
}

} // namespace reader
