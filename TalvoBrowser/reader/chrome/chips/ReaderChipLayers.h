#pragma once
// The chrome's chip layers over the page, each filling the chrome's area and
// taking the pointer only on its own controls, so the page stays usable around
// them:
// - ReaderAutoPageChipLayer: the automatic-paging chip while no panel is open
//   and automatic paging runs; it opens the automatic-paging settings.
// - ReaderSpeechOverlay: while no panel is open and read-aloud runs, the start
//   chip at the bottom centre and the draggable floating read-aloud control
//   (open: the read-aloud panel; stop: ends the session).
// Each shows and hides itself by its rule when refresh() runs; the chrome calls
// it when the panel, automatic paging or the speech controller changes. The
// speech overlay also follows its controller's own changes.
#include <gtkmm.h>

#include <memory>

#include "reader/chrome/chips/ReaderChipButtons.h"
#include "reader/chrome/chips/ReaderChromeChipInputs.h"
#include "runtime/ScopedConnection.h"

namespace readaloud {
class TalvoReaderTTSFloatingControl;
}

namespace reader {

// A layer that only its children make hit-testable.
class ReaderChipLayer : public Gtk::Widget {
public:
  ReaderChipLayer();

protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  bool contains_vfunc(double x, double y) const override;
  // Places a child at its natural size, centred across, its bottom this far above the layer's bottom.
  static void placeAtBottomCentre(Gtk::Widget& child, int width, int height, double bottomDistance);
};

class ReaderAutoPageChipLayer : public ReaderChipLayer {
public:
  // Between the chip's hit area and the bottom of the layer.
  static constexpr double bottomPadding = 23;

  explicit ReaderAutoPageChipLayer(ReaderChromeChipInputs inputs);
  ~ReaderAutoPageChipLayer() override;

  void refresh();
  void setSafeAreaInsets(readaloud::ReaderTTSInsets insets);
  ReaderAutoPageChip& chip() { return chip_; }

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  ReaderChromeChipInputs inputs;
  ReaderAutoPageChip chip_;
};

class ReaderSpeechOverlay : public ReaderChipLayer {
public:
  static constexpr double startChipBottomPadding = 8;
  static constexpr readaloud::ReaderTTSSize pillSize = ReaderChromeChipRules::speechPillSize;

  explicit ReaderSpeechOverlay(ReaderChromeChipInputs inputs);
  ~ReaderSpeechOverlay() override;

  void refresh();
  void setSafeAreaInsets(readaloud::ReaderTTSInsets insets);
  ReaderStartFromPageChip& startChip() { return startChip_; }
  // None until a speech controller was there to drive.
  readaloud::TalvoReaderTTSFloatingControl* floatingControl() { return floating.get(); }

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void bind(readaloud::ReaderSpeechController* controller);
  readaloud::TalvoReaderTTSFloatingPlace place() const;

  ReaderChromeChipInputs inputs;
  ReaderStartFromPageChip startChip_;
  readaloud::ReaderSpeechController* boundController = nullptr;
  std::unique_ptr<readaloud::TalvoReaderTTSFloatingControl> floating;
  runtime::ScopedConnection controllerConnection;
};

} // namespace reader
