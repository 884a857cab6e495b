#pragma once
// The operation guide's dimmed fill and its three divider lines, drawn as
// colour nodes: a drawing area would paint and upload a window-sized picture
// before the guide's first frame.
#include <gtkmm.h>

#include <functional>

namespace reader {

class ReaderOperationGuideBackdrop : public Gtk::Widget {
public:
  // Called with the new size on every allocation.
  explicit ReaderOperationGuideBackdrop(std::function<void(int width, int height)> resized);

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  std::function<void(int, int)> resized;
};

} // namespace reader
