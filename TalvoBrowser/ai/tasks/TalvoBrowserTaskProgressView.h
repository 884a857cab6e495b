#pragma once
// The card of a running AI browsing task: a spinner or the result's icon, the
// title, every step reached and the closing remark. While the task runs the
// header's close button, Escape and the footer's Cancel call `cancel`; once it
// has ended they call `dismiss`. A press on the backdrop does nothing. The
// view keeps no state: update() shows a new value.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "ai/tasks/TalvoBrowserTaskProgress.h"
#include "ai/tasks/TalvoTaskCardView.h"
#include "runtime/ScopedConnection.h"

struct TalvoBrowserTaskProgressInputs {
  std::function<void()> cancel;
  std::function<void()> dismiss;
};

class TalvoBrowserTaskProgressView : public TalvoTaskCardView {
public:
  TalvoBrowserTaskProgressView(TalvoBrowserTaskProgress progress, TalvoBrowserTaskProgressInputs inputs);
  ~TalvoBrowserTaskProgressView() override;

  void update(const TalvoBrowserTaskProgress& progress);
  const TalvoBrowserTaskProgress& progress() const { return shown; }

  // The texts of the steps and the detail as shown, in order.
  std::vector<std::string> shownSteps() const;

private:
  // The header button, Escape and the footer: cancel while running, dismiss after.
  void closeOrCancel();
  void applyTexts();

  TalvoBrowserTaskProgressInputs inputs;
  TalvoBrowserTaskProgress shown;
  Gtk::Spinner spinner;
  Gtk::Image resultIcon;
  Gtk::Box stepsBox{Gtk::Orientation::VERTICAL, 10};
  std::vector<std::unique_ptr<Gtk::Label>> stepLabels;
  Gtk::Label detail;
  Gtk::Box footerSpacer;
  Gtk::Button action;
  runtime::ScopedConnection languageConnection;
};
