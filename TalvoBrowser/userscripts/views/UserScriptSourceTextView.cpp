/*
 * Wraps one text view in a scrolling box and fills it through setCode, which the constructor calls
 * last. The text buffer holds the only copy of the code: code() reads it back, and setCode
 * compares with that before it writes.
 */
#include "userscripts/views/UserScriptSourceTextView.h"

namespace {

// Room between the box's edge and the code.
constexpr struct {
  int vertical = 16;
  int horizontal = 12;
} codeInsets;

} // namespace

UserScriptSourceTextView::UserScriptSourceTextView(const std::string& code) {
  set_name("user-script-source-code-scroller");
  set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
  set_vexpand(true);
  set_hexpand(true);
  text.set_name("user-script-source-code");
  text.set_editable(false);
  text.set_cursor_visible(false);
  text.set_monospace(true);
  // Long lines stay whole, so the automatic horizontal scrollbar is what makes their ends
  // reachable.
  text.set_wrap_mode(Gtk::WrapMode::NONE);
  text.set_justification(Gtk::Justification::LEFT);
  text.set_direction(Gtk::TextDirection::LTR);
  text.set_top_margin(codeInsets.vertical);
  text.set_bottom_margin(codeInsets.vertical);
  text.set_left_margin(codeInsets.horizontal);
  text.set_right_margin(codeInsets.horizontal);
  text.add_css_class("ts-code");
  add_css_class("ts-code-box");
  set_child(text);
  setCode(code);
}

void UserScriptSourceTextView::setCode(const std::string& code) {
  if (this->code() == code) return;
  text.get_buffer()->set_text(code);
}

std::string UserScriptSourceTextView::code() const {
  auto buffer = text.get_buffer();
  // The true includes hidden text, so setCode compares against the whole buffer.
  return buffer->get_text(buffer->begin(), buffer->end(), true).raw();
}
