#pragma once
// Shown while an export or an append runs: a spinner and a line of text over
// the dimmed window. No control, no action.
#include <gtkmm.h>

#include <memory>

#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"

class TalvoEPUBExportProgressView : public Gtk::Box {
public:
  TalvoEPUBExportProgressView();
  ~TalvoEPUBExportProgressView() override;

private:
  Gtk::Box card{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Spinner spinner;
  Gtk::Label text;
  std::unique_ptr<PanelLayer> panelLayer;
  runtime::ScopedConnection languageChanged;
};
