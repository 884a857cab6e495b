#pragma once
// The small draggable pill that stands for the read-aloud panel while a
// session runs with the panel closed: open the panel, pause or resume, stop.
// The widget fills the area it is placed in but only the pill takes the
// pointer; a drag moves the pill and never presses one of its buttons.
#include <gtkmm.h>

#include <functional>
#include <optional>

#include "app/icons/TalvoIcon.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/TalvoReaderTTSFloatingGeometry.h"
#include "runtime/ScopedConnection.h"

namespace readaloud {

struct TalvoReaderTTSFloatingControlInputs {
  ReaderSpeechController& controller;
  std::function<void()> open;
  std::function<void()> stop;
  ReaderTTSSize pillSize{132, 48};
  ReaderTTSInsets insets = {};
  TalvoReaderTTSFloatingPlace place = {};
  // Seconds on a monotonic clock; the main loop's when empty.
  std::function<double()> clock = {};
};

class TalvoReaderTTSFloatingControl : public Gtk::Widget {
public:
  static constexpr int buttonSize = 34;
  static constexpr int menuIconSize = 34;
  static constexpr int playIconSize = 28;
  static constexpr int stopIconSize = 22;

  explicit TalvoReaderTTSFloatingControl(TalvoReaderTTSFloatingControlInputs inputs);
  ~TalvoReaderTTSFloatingControl() override;

  // Redraws from the controller (play or pause, turning or still).
  void refresh();
  // Forgets where a drag put the pill.
  void resetPlace();
  // The safe-area insets of the area it is placed in changed.
  void setInsets(ReaderTTSInsets insets);
  // How near the bottom it may go and where it first sits changed.
  void setPlace(TalvoReaderTTSFloatingPlace place);

  // The pill's centre in the widget now.
  ReaderTTSPoint pillCenter() const;
  const TalvoReaderTTSFloatingDragState& dragState() const { return state; }
  // A drag's translation as the gesture reports it.
  void dragMoved(double dx, double dy);
  void dragEnded(double dx, double dy);
  bool isTurning() const { return turnTick != 0; }

protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  bool contains_vfunc(double x, double y) const override;

private:
  class TurningIcon;
  ReaderTTSArea area() const;
  double now() const;
  void performUnlessSuppressed(const std::function<void()>& action);
  void applyTexts();

  TalvoReaderTTSFloatingControlInputs inputs;
  TalvoReaderTTSFloatingDragState state;
  Gtk::Box pill{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Button menu, playPause, stopButton_;
  std::unique_ptr<TurningIcon> menuIcon;
  TalvoIcon playIcon{TalvoIconAsset::play, playIconSize};
  TalvoIcon stopIcon{TalvoIconAsset::close, stopIconSize};
  Gtk::Box leadingSpace, trailingSpace;
  Glib::RefPtr<Gtk::GestureDrag> drag;
  guint turnTick = 0;
  std::optional<bool> shownSpeaking;
  runtime::ScopedConnection controllerConnection, languageConnection, animationsConnection;
};

} // namespace readaloud
