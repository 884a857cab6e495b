#pragma once
// A script's code, read-only: it can be selected and copied, never changed.
// Monospaced and left to right even under a right-to-left language; the text
// is only replaced when it differs, so a selection survives redraws.
#include <gtkmm.h>

#include <string>

class UserScriptSourceTextView : public Gtk::ScrolledWindow {
public:
  explicit UserScriptSourceTextView(const std::string& code);

  void setCode(const std::string& code);
  std::string code() const;
  Gtk::TextView& textView() { return text; }

private:
  Gtk::TextView text;
};
