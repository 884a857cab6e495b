// The editor (the whole script text; everything else comes from its metadata
// block) and the read-only source of a script waiting to be installed.
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "userscripts/views/TalvoScriptsParts.h"
#include "userscripts/views/TalvoScriptsView.h"
#include "userscripts/views/UserScriptSourceTextView.h"

using namespace scriptsparts;

namespace {

constexpr int sideMargin = 22;
constexpr int bottomMargin = 24;
constexpr int codePadding = 10;
constexpr int captionInset = 8;

// The text's own fallback stays English when the tables lack the key.
constexpr const char* invalidCodeKey = "desktop.scripts.invalidCode";
constexpr const char* invalidCodeFallback = "Enter script code before saving.";

// The lookup hands back the key itself when no table has it, so a result equal to the key means
// there is no translation.
std::string invalidCodeText() {
  auto text = AppLanguage::localized(invalidCodeKey);
  return text == invalidCodeKey ? std::string(invalidCodeFallback) : text;
}

Gtk::Label& caption(const std::string& text) {
  auto& made = label(text, {"ts-body", "ts-muted"});
  made.add_css_class("ts-note-bold");
  made.set_margin_start(captionInset);
  return made;
}

} // namespace

// Builds the widgets, keeps plain pointers to those that change later, and leaves their content to
// refreshEditorState(). GTK owns the widgets; the pointers do not keep them alive.
Gtk::Widget& TalvoScriptsView::editorScreen() {
  auto& column = box(Gtk::Orientation::VERTICAL, 16);
  column.set_margin_start(sideMargin);
  column.set_margin_end(sideMargin);
  column.set_margin_bottom(bottomMargin);
  column.set_vexpand(true);

  auto& nameColumn = box(Gtk::Orientation::VERTICAL, 8);
  nameColumn.append(caption(AppLanguage::localized("script.title")));
  // Starts empty and is a label, not an entry: the name comes from the script's metadata block and
  // can be changed only by editing the code.
  auto& name = lineLabel("", {"ts-value-field", "ts-card", "ts-text"});
  name.set_name("user-script-editor-name");
  setAccessibleLabel(name, AppLanguage::localized("script.title"));
  nameColumn.append(name);
  column.append(nameColumn);
  editorName = &name;

  auto& codeColumn = box(Gtk::Orientation::VERTICAL, 8);
  codeColumn.set_vexpand(true);
  codeColumn.append(caption(AppLanguage::localized("JavaScript")));
  auto& scroll = *Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll.add_css_class("ts-code-box");
  scroll.set_vexpand(true);
  scroll.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
  auto& text = *Gtk::make_managed<Gtk::TextView>();
  text.set_name("user-script-editor");
  text.add_css_class("ts-code");
  text.set_monospace(true);
  // Code reads from left to right even when the app runs in a right-to-left language.
  text.set_direction(Gtk::TextDirection::LTR);
  text.set_wrap_mode(Gtk::WrapMode::NONE);
  text.set_top_margin(codePadding);
  text.set_bottom_margin(codePadding);
  text.set_left_margin(codePadding);
  text.set_right_margin(codePadding);
  setAccessibleLabel(text, AppLanguage::localized("script.editor"));
  // The draft is put in before the handler is connected, so filling the editor does not count as
  // an edit by the user.
  text.get_buffer()->set_text(sheet_.state().editorDraft);
  // Tying the slot to this view disconnects it when the view is destroyed. The buffer is captured
  // as a plain pointer because it owns the signal; a counted reference here would keep the buffer
  // alive through its own handler.
  text.get_buffer()->signal_changed().connect(sigc::track_obj(
      [this, buffer = text.get_buffer().get()] {
        // The flag works in both directions: it stops text set by refreshEditorState() from coming
        // back as an edit, and stops a refresh during setEditorDraft() from writing into the
        // buffer while the user types.
        if (syncingEditor) return;
        syncingEditor = true;
        sheet_.setEditorDraft(buffer->get_text(buffer->begin(), buffer->end(), true));
        syncingEditor = false;
      },
      *this));
  scroll.set_child(text);
  codeColumn.append(scroll);
  column.append(codeColumn);
  editorText = &text;

  auto& validation = label(invalidCodeText(), {"ts-validation", "ts-danger"});
  validation.set_name("user-script-editor-validation");
  column.append(validation);
  editorValidation = &validation;

  auto& save = plate(AppLanguage::localized("common.save"), "ts-fill-accent", true, "user-script-editor-save",
                     [this] { sheet_.saveEditorDraft(); });
  editorSave = &save;
  // The cast gives null if the plate's child is not a label, which refreshEditorState() checks
  // for.
  editorSaveTitle = dynamic_cast<Gtk::Label*>(save.get_child());
  column.append(save);
  // Must come last: the refresh tests only editorText and then uses the name, validation and save
  // pointers without a check.
  refreshEditorState();
  return column;
}

void TalvoScriptsView::refreshEditorState() {
  // Whether the draft yields a record decides everything below: both save buttons, the shown name
  // and the validation text.
  const auto& record = sheet_.editorDraftRecord();
  saveButton.set_sensitive(record.has_value());
  // The header's save button exists apart from the editor screen, so it is updated even when no
  // editor has been built.
  if (!editorText) return;
  // Another way in (a script's Edit) put new text in the draft: show it.
  auto buffer = editorText->get_buffer();
  // Setting the text would move the cursor, so it happens only when the buffer really differs from
  // the draft.
  if (!syncingEditor && buffer->get_text(buffer->begin(), buffer->end(), true).raw() != sheet_.state().editorDraft) {
    syncingEditor = true;
    buffer->set_text(sheet_.state().editorDraft);
    syncingEditor = false;
  }
  editorName->set_text(record ? AppLanguage::localized(record->name) : AppLanguage::localized("script.new"));
  editorValidation->set_visible(!record);
  editorSave->set_sensitive(record.has_value());
  if (editorSaveTitle) {
    if (record)
      editorSaveTitle->add_css_class("ts-prominent");
    else
      editorSaveTitle->remove_css_class("ts-prominent");
  }
}

// Shows the code of the displayed script. If that script has gone in the meantime, the result is
// an empty column, so the caller still gets a valid widget.
Gtk::Widget& TalvoScriptsView::sourceScreen() {
  auto& column = box(Gtk::Orientation::VERTICAL, 12);
  column.set_margin_start(sideMargin);
  column.set_margin_end(sideMargin);
  column.set_margin_bottom(bottomMargin);
  column.set_vexpand(true);
  const auto script = sheet_.displayedScript();
  if (!script) return column;
  auto& name = label(AppLanguage::localized(script->name), {"ts-body", "ts-muted"});
  name.set_lines(2);
  name.set_ellipsize(Pango::EllipsizeMode::END);
  column.append(name);
  // The column takes ownership once the view is appended; sourceView only points to it.
  auto& source = *Gtk::make_managed<UserScriptSourceTextView>(script->code);
  column.append(source);
  sourceView = &source;
  return column;
}
