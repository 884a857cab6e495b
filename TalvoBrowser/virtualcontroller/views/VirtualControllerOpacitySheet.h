#pragma once
// The sheet that sets how dark the controls are: a slider that changes the
// opacity live, its percentage, the refusal line, Cancel (back to the state
// from before the sheet) and Done or Save. A modal window: Escape is Cancel;
// while an opacity is unsaved the close button does nothing. It keeps no
// state; the model decides everything.
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "runtime/ScopedConnection.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/settings/VirtualControllerProfileErrorSection.h"

class VirtualControllerOpacitySheet : public Gtk::Window {
public:
  static constexpr double sliderStep = 0.01;

  explicit VirtualControllerOpacitySheet(VirtualControllerSessionModel& model);

  // Reads the model again.
  void update();

  // The percentage shown for an opacity: its whole percent, never a point below it.
  static int percent(double opacity);

  VirtualControllerProfileErrorSection& errorSection() { return *error_; }

protected:
  bool on_close_request() override;

private:
  VirtualControllerSessionModel& model;
  bool updating = false;
  Gtk::HeaderBar header;
  Gtk::Label title;
  Gtk::Button cancel_;
  Gtk::Button done_;
  Gtk::Box body{Gtk::Orientation::VERTICAL};
  Gtk::Scale slider_;
  Gtk::Label percent_;
  Gtk::Label footer;
  std::unique_ptr<VirtualControllerProfileErrorSection> error_;
  Gtk::Label notice_;
  runtime::ScopedConnection modelConnection;
};

// Shows the sheet over a window while the model's showsOpacitySheet is set and
// closes it when the model clears it.
class VirtualControllerOpacitySheetPresenter {
public:
  VirtualControllerOpacitySheetPresenter(VirtualControllerSessionModel& model, std::function<Gtk::Window*()> parent);
  ~VirtualControllerOpacitySheetPresenter();
  VirtualControllerOpacitySheetPresenter(const VirtualControllerOpacitySheetPresenter&) = delete;
  VirtualControllerOpacitySheetPresenter& operator=(const VirtualControllerOpacitySheetPresenter&) = delete;

  VirtualControllerOpacitySheet* sheet() const { return sheet_.get(); }

private:
  void follow();

  VirtualControllerSessionModel& model;
  std::function<Gtk::Window*()> parent;
  std::unique_ptr<VirtualControllerOpacitySheet> sheet_;
  runtime::ScopedConnection modelConnection;
};
