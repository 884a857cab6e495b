/*
 * Keeps changes made by the program apart from the person's edits, and holds a focus request until
 * the field can take it. setBoundText() raises updating around its change, which silences
 * textChanged. setFocusRequest() raises needsFocus, which focusIfNeeded() clears once the field is
 * mapped.
 */
#include "chrome/suggestions/TalvoAddressTextField.h"

#include "language/AppLanguage.h"

namespace {
constexpr double fieldFontPoints = 20;
}

// Records the first number as already handled: needsFocus starts true, so passing the same number
// again asks for nothing more.
TalvoAddressTextField::TalvoAddressTextField(std::int64_t focusRequest) : lastFocusRequest(focusRequest) {
  set_name("addressInput.textField");
  set_hexpand(true);
  set_size_request(0, -1);
  set_has_frame(false);
  set_input_purpose(Gtk::InputPurpose::URL);
  set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE);
  auto attributes = Pango::AttrList();
  // Pango counts font sizes in 1/1024 of a point, so 20 points become 20480.
  auto size = Pango::Attribute::create_attr_size(static_cast<int>(fieldFontPoints * PANGO_SCALE));
  attributes.insert(size);
  set_attributes(attributes);
  applyTexts();
  signal_changed().connect(sigc::track_obj(
      [this] {
        if (!updating && textChanged) textChanged(get_text());
      },
      *this));
  signal_activate().connect(sigc::track_obj(
      [this] {
        if (submit) submit();
      },
      *this));
  // At once, not on a later turn: the keys typed right after the command that
  // showed the field are already queued behind it.
  signal_map().connect(sigc::track_obj([this] { focusIfNeeded(); }, *this));
}

TalvoAddressTextField::~TalvoAddressTextField() = default;

void TalvoAddressTextField::applyTexts() {
  set_placeholder_text(AppLanguage::localized("toolbar.searchHint"));
  const auto label = AppLanguage::localized("toolbar.address");
  gtk_accessible_update_property(GTK_ACCESSIBLE(Gtk::Widget::gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

void TalvoAddressTextField::setBoundText(const std::string& text) {
  if (std::string(get_text()) == text) return;
  updating = true;
  set_text(text);
  updating = false;
}

void TalvoAddressTextField::setFocusRequest(std::int64_t request) {
  if (lastFocusRequest == request) return;
  lastFocusRequest = request;
  needsFocus = true;
  focusIfNeeded();
}

void TalvoAddressTextField::focusIfNeeded() {
  // An unmapped field keeps needsFocus set, and the map handler tries again.
  if (!needsFocus || !get_mapped()) return;
  needsFocus = false;
  grab_focus();
  select_region(0, -1);
}

bool TalvoAddressTextField::holdsFocus() const {
  auto* self = const_cast<GtkWidget*>(Gtk::Widget::gobj());
  auto* root = gtk_widget_get_root(self);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  // An entry's focus sits on its inner text widget, so comparing with self alone would miss it.
  return focus && (focus == self || gtk_widget_is_ancestor(focus, self));
}
