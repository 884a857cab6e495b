#pragma once
// The window's tab and window overview over the reader, while the screen
// shows it: built from the window's configuration each time it opens, and
// closed through the screen.
#include <gtkmm.h>

#include <memory>

#include "runtime/ScopedConnection.h"

class TabOverviewView;

namespace reader {

class TextReaderModel;

class TextReaderWindowOverviewLayer : public Gtk::Box {
public:
  explicit TextReaderWindowOverviewLayer(TextReaderModel& model);

  TabOverviewView* overview() { return shown.get(); }

private:
  void sync();

  TextReaderModel& model;
  std::unique_ptr<TabOverviewView> shown;
  runtime::ScopedConnection overlaysChanged;
};

} // namespace reader
