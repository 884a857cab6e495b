#pragma once
// The menu of AI browsing tasks for the current page: the news-anchor task
// and a custom task. It only reports the choice; the window runs the tasks
// and hides the menu. A press on the backdrop, the close button and Escape
// dismiss it. An empty runNewsAnchor leaves its row disabled.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "ai/tasks/TalvoTaskCardView.h"
#include "runtime/ScopedConnection.h"

struct TalvoTaskMenuInputs {
  // The presenter's bottom inset; the centred card does not depend on it.
  double bottomPadding = 0;
  std::function<void()> runNewsAnchor;
  std::function<void()> showCustomTask;
  std::function<void()> dismiss;
};

class TalvoTaskMenuView : public TalvoTaskCardView {
public:
  explicit TalvoTaskMenuView(TalvoTaskMenuInputs inputs);
  ~TalvoTaskMenuView() override;

private:
  struct Row {
    Gtk::Button button;
    Gtk::Box labels{Gtk::Orientation::VERTICAL, 3};
    Gtk::Label title, description;
  };
  void setUpRow(Row& row, const std::string& name, std::function<void()> action);
  void applyTexts();

  TalvoTaskMenuInputs inputs;
  Row newsAnchor, custom;
  Gtk::Separator rowDivider;
  runtime::ScopedConnection languageConnection;
};
