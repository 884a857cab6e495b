#pragma once
// The near-transparent fill over the whole reader that takes a click outside
// an open panel. It draws one colour node: a drawing area would paint and
// upload a window-sized picture before the panel's first frame.
#include <gtkmm.h>

#include <functional>
#include <utility>

namespace reader {

// Black at opacity 0.001 over its whole area; a single click calls tapped.
class ReaderTapCatcher : public Gtk::Widget {
public:
  static constexpr double fillOpacity = 0.001;

  ReaderTapCatcher(const char* name, std::function<void()> tapped);
  void setTapped(std::function<void()> tapped) { action = std::move(tapped); }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  std::function<void()> action;
};

} // namespace reader
