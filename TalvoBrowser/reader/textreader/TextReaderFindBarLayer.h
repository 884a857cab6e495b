#pragma once
// The find bar's place under the page: shows the screen's find bar while it
// is visible, builds a new bar for each focus generation (so each opening
// decides the focus again) and feeds it the screen's query and status.
#include <gtkmm.h>

#include <memory>

#include "reader/find/TalvoReaderFindBar.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class TextReaderModel;

class TextReaderFindBarLayer : public Gtk::Box {
public:
  explicit TextReaderFindBarLayer(TextReaderModel& model);

  // The bar on show; nullptr while find is closed.
  TalvoReaderFindBar* bar() { return shownBar.get(); }

private:
  void sync();
  TalvoReaderFindBarValues values() const;

  TextReaderModel& model;
  std::unique_ptr<TalvoReaderFindBar> shownBar;
  runtime::ScopedConnection overlaysChanged;
  runtime::ScopedConnection findChanged;
  runtime::ScopedConnection modelChanged;
};

} // namespace reader
