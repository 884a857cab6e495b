/*
 * Takes a free-text instruction from the user and hands it, trimmed, to the `run` closure. Each
 * edit of the buffer passes through promptChanged(), which enables Run only while the trimmed text
 * is not empty, and runTask() applies the same test again before it hands the text on. Cancel, the
 * close button, Escape and the closure given to the base class all lead to `dismiss`. The closures
 * are called through afterEvent().
 */
#include "ai/tasks/TalvoCustomTaskInputView.h"

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int contentPadding = 20;
constexpr int contentSpacing = 12;

} // namespace

// Returns a string of its own, so a caller may pass a temporary such as the result of prompt().
std::string trimmedTaskInstruction(std::string_view text) {
  return std::string(ostrel::text::trimmingWhiteSpace(text));
}

TalvoCustomTaskInputView::TalvoCustomTaskInputView(TalvoCustomTaskInputs in)
    : TalvoTaskCardView(TalvoTaskCard::customInput, "task.customInput", [this] { afterEvent(inputs.dismiss); }),
      inputs(std::move(in)) {
  auto& content = body();
  content.set_margin(contentPadding);
  content.set_spacing(contentSpacing);
  hint.add_css_class("ai-task-caption");
  hint.set_xalign(0);
  hint.set_wrap(true);
  content.append(hint);

  textView.set_name("task.customInput.editor");
  textView.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  // Tab moves the focus on to the buttons instead of typing a tab character.
  textView.set_accepts_tab(false);
  textView.set_vexpand(true);
  editorFrame.add_css_class("ai-task-editor");
  editorFrame.set_size_request(-1, editorMinimumHeight);
  editorFrame.append(textView);
  content.append(editorFrame);
  // The buffer is reference-counted and can outlive the view; tracking the view disconnects the
  // handler when it is destroyed.
  textView.get_buffer()->signal_changed().connect(sigc::track_obj([this] { promptChanged(); }, *this));

  auto& row = footer();
  cancel.set_name("task.customInput.cancel");
  run.set_name("task.run");
  footerSpacer.set_hexpand(true);
  row.append(cancel);
  row.append(footerSpacer);
  row.append(run);
  run.add_css_class("suggested-action");
  cancel.signal_clicked().connect([this] { afterEvent(inputs.dismiss); });
  run.signal_clicked().connect([this] { runTask(); });
  closeButton().signal_clicked().connect([this] { afterEvent(inputs.dismiss); });
  // Escape is Cancel's key here.
  dismissOnEscape(*this, [this] {
    if (get_mapped()) afterEvent(inputs.dismiss);
  });

  // Typing starts at once.
  signal_map().connect(
      [this] { Glib::signal_idle().connect_once(sigc::track_obj([this] { textView.grab_focus(); }, *this)); });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  // Sets the button's first state: the editor starts empty, so Run starts disabled.
  promptChanged();
}

TalvoCustomTaskInputView::~TalvoCustomTaskInputView() = default;

std::string TalvoCustomTaskInputView::prompt() const {
  auto buffer = textView.get_buffer();
  return buffer->get_text(buffer->begin(), buffer->end(), true);
}

void TalvoCustomTaskInputView::promptChanged() { run.set_sensitive(!trimmedTaskInstruction(prompt()).empty()); }

void TalvoCustomTaskInputView::runTask() {
  const auto instruction = trimmedTaskInstruction(prompt());
  if (instruction.empty() || !inputs.run) return;
  // The closure holds copies of `run` and the text, so it needs nothing from the view when it is
  // called. "  find a train \n" is passed on as "find a train".
  afterEvent([run = inputs.run, instruction] { run(instruction); });
}

void TalvoCustomTaskInputView::applyTexts() {
  titleLabel().set_text(AppLanguage::localized("task.custom"));
  setAccessibleLabel(closeButton(), AppLanguage::localized("common.close"));
  palvik::setTooltip(closeButton(), AppLanguage::localized("common.close"));
  hint.set_text(AppLanguage::localized("task.customHint"));
  // The editor has no label of its own, so the hint also serves as its accessible name.
  setAccessibleLabel(textView, AppLanguage::localized("task.customHint"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
  run.set_label(AppLanguage::localized("task.run"));
}
