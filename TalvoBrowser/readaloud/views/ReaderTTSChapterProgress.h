#pragma once
// The chapter's progress bar in the read-aloud panel: track, fill and a time
// pill riding along. A press or drag previews the position under the pointer
// and seeks once, on release; Left and Right step by a twentieth.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "runtime/ScopedConnection.h"

namespace readaloud {

class ReaderTTSChapterProgress : public Gtk::Widget {
public:
  static constexpr double defaultLabelWidth = 100;
  static constexpr int barHeight = 44;
  static constexpr int pillHeight = 26;
  static constexpr double trackThickness = 3;
  static constexpr double keyStep = 0.05;

  explicit ReaderTTSChapterProgress(std::function<void(double)> seek, double labelWidth = defaultLabelWidth);
  ~ReaderTTSChapterProgress() override;

  void update(double progress, const std::string& progressText);

  // The drag as the gesture reports it, in the bar's own coordinates.
  void dragTo(double x);
  void endDragAt(double x);
  void step(int direction);

  std::optional<double> dragProgress() const { return drag; }
  double displayed() const;
  std::string pillText() const;

protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void refreshPill();

  std::function<void(double)> seek;
  double labelWidth;
  double progress = 0;
  std::string progressText;
  std::optional<double> drag;
  double dragStartX = 0;
  Gtk::Label pill;
  Glib::RefPtr<Gtk::GestureDrag> gesture;
  runtime::ScopedConnection languageConnection;
};

} // namespace readaloud
