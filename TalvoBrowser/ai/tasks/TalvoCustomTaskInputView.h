#pragma once
// The card in which the user writes a custom AI browsing task. Run hands the
// instruction, trimmed of white space at both ends, to `run`; it stays
// disabled while the instruction is blank. Return adds a line; Escape and
// Cancel dismiss. Each showing starts empty with the editor focused.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "ai/tasks/TalvoTaskCardView.h"
#include "runtime/ScopedConnection.h"

struct TalvoCustomTaskInputs {
  std::function<void(const std::string&)> run;
  std::function<void()> dismiss;
};

// The instruction as `run` receives it: Unicode white space and line breaks gone from both ends.
std::string trimmedTaskInstruction(std::string_view text);

class TalvoCustomTaskInputView : public TalvoTaskCardView {
public:
  static constexpr int editorMinimumHeight = 160;

  explicit TalvoCustomTaskInputView(TalvoCustomTaskInputs inputs);
  ~TalvoCustomTaskInputView() override;

  Gtk::TextView& editor() { return textView; }
  std::string prompt() const;

private:
  void promptChanged();
  void runTask();
  void applyTexts();

  TalvoCustomTaskInputs inputs;
  Gtk::Label hint;
  Gtk::Box editorFrame{Gtk::Orientation::VERTICAL};
  Gtk::TextView textView;
  Gtk::Button cancel, run;
  Gtk::Box footerSpacer;
  runtime::ScopedConnection languageConnection;
};
